// Fuzz entry for the save-information reader: the header checks over any bytes as a whole file,
// then every user word the checks allow is read inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "save/save_info_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SaveInfoHeader h;
  const char* what = nullptr;
  if (!SaveInfoHeaderParse(data, size, size, &h, &what)) {
    if (what == nullptr) std::abort();  // a refusal always says why
    return 0;
  }
  if (std::memchr(h.szText, 0, sizeof h.szText) == nullptr) std::abort();
  if (kSaveInfoPixelsAt + static_cast<uint64_t>(h.dwThumbBytes) > size) std::abort();
  for (int32_t i = -1; i <= 1024; ++i) {
    uint64_t at = 0;
    if (!SaveInfoUserWordAt(h, i, &at)) continue;
    if (i < 0 || i > 1023 || at + 4 > size) std::abort();
    uint32_t word;
    std::memcpy(&word, data + at, 4);
  }
  return 0;
}
