// The demo's button pictures: the title's Start, Load and Quit buttons (cells normal, hover,
// pressed), the message window's Auto and Skip buttons (the same three cells, then three lit
// ones) and the choice plate (cells normal, hover), as .krx files with a cell grid.
#pragma once

#include <string>

namespace demo_assets {

// Writes btn_start.krx, btn_load.krx, btn_quit.krx, btn_auto.krx, btn_skip.krx and choice.krx
// into dir. false with *error.
bool WriteButtons(const std::string& dir, std::string* error);

}  // namespace demo_assets
