// Fuzz entry for movies: the bytes opened through VEL's own input layer (no other file or URL
// can be opened), probed, up to 64 packets decoded and the pictures converted, with the
// largest single allocation bounded.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/alloc_watch.h"
#include "vel/video/video_control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  fuzz_alloc::Arm();
  VelHeadlessVideoDecodeBytes(data, static_cast<uint32_t>(size), 64);
  fuzz_alloc::CheckAtMost(256u << 20, "video", size);
  return 0;
}
