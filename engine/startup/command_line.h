// Start-up options on the command line: each '/' followed by MOVIESKIP, DIB, VS, NA or DX.
#pragma once

#include <cstdint>
#include <string>

struct CommandLineOptions {
  uint8_t bMovieSkip;
  uint32_t dwRenderFlags;  // in: the flags so far; out: with DIB/NA/DX applied in order
  uint32_t dwVsync;        // the config word "VS" clears
};

// Applies every option of line to opts. Options are prefixes, case-sensitive, tried in the
// order above; after a match the search goes on behind the matched word, else behind the '/'.
void AdvCommandLineApply(const char* line, CommandLineOptions* opts);
// The program's arguments joined by blanks (argv[0] left out).
std::string AdvCommandLineJoin(int argc, char** argv);
