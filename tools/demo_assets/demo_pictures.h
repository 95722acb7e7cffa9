// The demo game's pictures, drawn by program so the repository holds no image files.
#pragma once

#include <string>

namespace demo_assets {

// Writes bg_title.png and bg_night.png (1280x720), rule_wipe.png (a 1280x720 grey mask rule),
// chara_a.krx (400x600 with alpha, placed by its origin) and
// chara_a_smile.krx (a difference image over chara_a) into dir. false with *error.
bool WritePictures(const std::string& dir, std::string* error);

}  // namespace demo_assets
