// Fuzz entry for the .pac reader: the central directory, local headers and inflation of
// every entry, on an archive held in memory. Memory follows what the bytes can inflate to.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/alloc_watch.h"
#include "vel/file/file_control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_alloc::Arm();
  VelFilePacProbe(data, size);
  fuzz_alloc::CheckAtMost(4 * size + 2 * (1032 * size + 1024) + (1u << 20), "fuzz_pac", size);
  return 0;
}
