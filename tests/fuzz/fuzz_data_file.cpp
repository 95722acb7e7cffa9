// Fuzz entry for data files: the block open_file builds from any bytes. Its pool is whole
// entries, each wholly inside it, and nothing is left allocated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/library/data_file_state.h"
#include <vel/vel.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int before = VelGetAllocCount();
  DataFileBlock b;
  if (!AdvDataFileBuild(data, size, &b)) std::abort();  // a fuzz input is far below the limits
  if (b.dwPoolOffset % 4 != 0 || b.dwPoolOffset > b.dwEnd) std::abort();
  if ((b.dwEnd != 0) != (b.lpData != nullptr)) std::abort();
  // The pool is entries packed one after another, each wholly inside it.
  const uint64_t pool = b.dwEnd - b.dwPoolOffset;
  uint64_t at = 0;
  while (at < pool) {
    if (at + 2 > pool) std::abort();
    const uint8_t* e = b.lpData + b.dwPoolOffset + at;
    const uint64_t len = static_cast<uint64_t>(e[0] | e[1] << 8);
    if (len > 512 || at + 2 + len > pool) std::abort();
    at += 2 + len;
  }
  VelMemoryFree(b.lpData);
  if (VelGetAllocCount() != before) std::abort();
  return 0;
}
