// Fuzz entry for the script's ini reader: any bytes, a few sections and keys. It reads nothing
// outside the bytes (the sanitizers tell), writes a bounded NUL-terminated value or nothing,
// and finds nothing in a section it says is missing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kSections[] = {"sec", "Sound", "", "a b"};
  static const char* const kKeys[] = {"Volume", "olum", "", "k"};
  for (const char* section : kSections) {
    for (const char* key : kKeys) {
      char out[16];
      std::memset(out, 'X', sizeof out);
      bool found = false;
      const int r = platform::IniScriptScan(data, size, section, key, out, sizeof out, &found);
      if (r != 0 && r != 1) std::abort();
      if (r == 0 && found) std::abort();
      if (found && std::memchr(out, 0, sizeof out) == nullptr) std::abort();
      if (!found && out[0] != 'X') std::abort();
    }
  }
  return 0;
}
