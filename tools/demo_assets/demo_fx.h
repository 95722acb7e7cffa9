// The demo's particle pictures: snow.krx (three flake cells, near to far) and petals.krx (two
// rows of eight petal cells turning).
#pragma once

#include <string>

namespace demo_assets {

bool WriteFxSheets(const std::string& dir, std::string* error);

}  // namespace demo_assets
