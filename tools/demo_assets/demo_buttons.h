// The demo's button pictures: the title's Start and Quit buttons (cells normal, hover,
// pressed) and the choice plate (cells normal, hover), as .krx files with a cell grid.
#pragma once

#include <string>

namespace demo_assets {

// Writes btn_start.krx, btn_quit.krx and choice.krx into dir. false with *error.
bool WriteButtons(const std::string& dir, std::string* error);

}  // namespace demo_assets
