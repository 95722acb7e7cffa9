// The demo's flashback mask, drawn by program.
#pragma once

#include <string>

namespace demo_assets {

// Writes vignette.tga into dir: a 1280 x 720 8-bit grey TGA, white in the middle, falling
// smoothly to black in the corners. false with *error.
bool WriteVignette(const std::string& dir, std::string* error);

}  // namespace demo_assets
