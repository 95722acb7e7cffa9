// Fuzz entry for .mix lists: the record reader over any bytes, then every name it gave is
// checked to be a C string inside its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio/voice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VoiceMixList list;
  VoiceMixParse(data, size, &list);
  for (const auto& name : list.szName)
    if (memchr(name, 0, sizeof name) == nullptr) std::abort();
  return 0;
}
