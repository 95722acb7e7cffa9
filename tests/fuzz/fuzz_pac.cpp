// Fuzz entry for the .pac reader: the central directory, local headers and inflation of
// every entry, on an archive held in memory.
#include <cstddef>
#include <cstdint>

#include "vel/file/file_control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VelFilePacProbe(data, size);
  return 0;
}
