// The demo's mouse cursor, drawn by program.
#pragma once

#include <string>

namespace demo_assets {

// Writes syswin_cursor.tga into dir: a 32 x 32 32-bit TGA, a warm-coloured arrow with a dark
// outline on a transparent ground, its tip at the top-left pixel (1, 1). false with *error.
bool WriteSyswinCursor(const std::string& dir, std::string* error);

}  // namespace demo_assets
