// The demo's glossary: six terms for the links in its lines.
#pragma once

#include <string>

namespace demo_assets {

// tips.csv: term, reading, text, second text per line, CP932 with CR LF line ends.
bool WriteTipsCsv(const std::string& dir, std::string* error);

}  // namespace demo_assets
