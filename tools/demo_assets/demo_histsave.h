// The history saves' picture: the backlog's jump button.
#pragma once

#include <string>

namespace demo_assets {

// Writes hist_jump.png (40 x 20: a plate with an arrow pointing back) into dir. false with *error.
bool WriteHistsavePictures(const std::string& dir, std::string* error);

}  // namespace demo_assets
