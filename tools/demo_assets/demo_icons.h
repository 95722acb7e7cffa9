// The demo's message-window mode icons, drawn by program: one strip of animation cells each.
#pragma once

#include <string>

namespace demo_assets {

constexpr int kIconCell = 24;   // each cell is 24 x 24
constexpr int kIconCells = 8;   // one row of 8 cells

// Writes icon_wait.png, icon_skip.png and icon_auto.png (192 x 24 strips) into dir; the build
// converts each to a .krx with its cell grid. false with *error.
bool WriteIconSheets(const std::string& dir, std::string* error);

}  // namespace demo_assets
