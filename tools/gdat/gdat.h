// gdat: builds graphic.dat (the named sprite presets) from a readable list, and prints one back.
//
// A list holds one record per line; a word starting with '#' starts a comment:
//   name [file=F] [anime=A] [step=N] [mode=N] [x=N] [y=N] [scale=N] [colour=AARRGGBB]
//        [centre=X,Y] [flags=N]
// Each key given sets its flag (mode 0x2000, anime 0x4000, centre 0x8000, x or y 0x20000,
// colour 0x80000, scale 0x100000); flags= adds any bits. file= and step= set no flag. Text is
// UTF-8, stored as CP932; names and files are upper-cased as File.dat's names are, since the
// engine compares the exact bytes. A value may be quoted ("a b").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/graphic_data.h"

namespace gdat {

// Parses a list. false with "line N: why" in *error.
bool ParseList(const std::string& text, std::vector<GraphicRecord>* out, std::string* error);
// The file image: header, bucket table (records grouped by their name's first byte, in list
// order within a bucket), records; scrambled from byte 16 when asked. false with *error when a
// name cannot be stored (empty, or its first byte 0xFF, which no look-up reaches).
bool Build(const std::vector<GraphicRecord>& records, bool scramble, std::vector<uint8_t>* out, std::string* error);
// One line per record in list syntax (so a dump can be built again), after a header line.
// false with *error for a file the engine would not load.
bool Dump(const std::vector<uint8_t>& file, std::string* text, std::string* error);

}  // namespace gdat
