// The favourites' pictures: the hearts the backlog shows as the voice buttons of voiced lines,
// one per speaker. The backlog names a line's button after its voice: VOnn_… gives ICnn, any
// other voice IC99, so Aki (VO01_MIO…) has IC01 and Ren, the hero (VO_SORAHIKOKU…), IC99.
#pragma once

#include <string>

namespace demo_assets {

// Writes IC01.krx (a pink heart), IC99.krx (a blue one), 24 x 24, and the title's Favourites
// button btn_favs.krx, each with cells normal, hover and pressed, into dir. false with *error.
bool WriteFavouritePictures(const std::string& dir, std::string* error);

}  // namespace demo_assets
