// The demo game's pictures, drawn by program so the repository holds no image files.
#pragma once

#include <string>

namespace demo_assets {

// Writes bg_title.png, bg_day.png, bg_cafe.png and bg_night.png (1280x720), rule_wipe.png (a
// grey mask rule) and rule001.png (a dissolve rule, both 1280x720), window.png (the message
// window frame, 992x196), chara_a.krx and chara_b.krx (400x600 with alpha, placed by their
// origin) and their expressions chara_a_smile.krx and chara_b_surprised.krx (difference images)
// into dir. false with *error.
bool WritePictures(const std::string& dir, std::string* error);

}  // namespace demo_assets
