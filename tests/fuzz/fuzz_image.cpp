// Fuzz entry for the image decoders VEL runs on game files: TGA, BMP and .krx (its header and
// PNG stream). The first byte picks the decoder so one corpus reaches all three.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vel/render/render_control.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[3] = {"fuzz.tga", "fuzz.bmp", "fuzz.krx"};
  const char* name = kNames[data[0] % 3];
  int w = 0, h = 0;
  static std::vector<uint32_t> pixels(1 << 16);
  VelImageTestDecode(data + 1, size - 1, name, &w, &h, pixels.data(), pixels.size());
  return 0;
}
