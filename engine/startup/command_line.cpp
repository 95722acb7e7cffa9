/*
 * Scans a command line for slash options and edits the caller's option values in place; a second
 * function builds such a line from argv.
 */
#include "engine/startup/command_line.h"

#include <cstring>

void AdvCommandLineApply(const char* line, CommandLineOptions* opts) {
  struct Option { const char* word; int action; };
  static const Option kOptions[] = {{"MOVIESKIP", 0}, {"DIB", 1}, {"VS", 2}, {"NA", 3}, {"DX", 4}};
  const char* p = std::strchr(line, '/');
  while (p != nullptr) {
    const char* q = p + 1;
    for (const Option& o : kOptions) {
      size_t n = std::strlen(o.word);
      if (std::strncmp(q, o.word, n) != 0) continue;
      switch (o.action) {
        case 0: opts->bMovieSkip = 1; break;
        case 1: opts->dwRenderFlags &= ~0x8u; break;
        case 2: opts->dwVsync = 0; break;
        case 3: opts->dwRenderFlags &= ~0x1u; break;
        case 4: opts->dwRenderFlags |= 0x8u; break;
      }
      q += n;
      break;
    }
    // "/DIB/DX" clears bit 0x8 and then sets it again, so the later option wins. In "/NADX" only
    // NA counts, since no slash precedes DX.
    p = std::strchr(q, '/');
  }
}

std::string AdvCommandLineJoin(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line.push_back(' ');
    line += argv[i];
  }
  return line;
}
