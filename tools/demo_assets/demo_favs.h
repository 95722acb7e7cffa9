// The favourites' pictures: the heart the backlog shows as the voice button of voiced lines.
#pragma once

#include <string>

namespace demo_assets {

// Writes IC99.png (24 x 24: a heart) into dir. false with *error.
bool WriteFavouritePictures(const std::string& dir, std::string* error);

}  // namespace demo_assets
