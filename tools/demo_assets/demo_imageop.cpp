/*
 * Builds an uncompressed grey TGA in memory, an 18-byte header and then one byte per pixel, and
 * writes it out in one go.
 */
#include "tools/demo_assets/demo_imageop.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <vector>

namespace demo_assets {

bool WriteVignette(const std::string& dir, std::string* error) {
  constexpr int W = 1280, H = 720;
  std::vector<uint8_t> file(18, 0);
  file[2] = 3;  // uncompressed grey
  // Sizes are stored low byte first: 1280 is 0x0500, so 0x00 and then 0x05.
  file[12] = W & 0xFF;
  file[13] = W >> 8;
  file[14] = H & 0xFF;
  file[15] = H >> 8;
  file[16] = 8;
  // Distance from the centre in units of the half diagonal; the same picture either way up.
  const double half = std::hypot(W / 2.0, H / 2.0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const double d = std::hypot(x + 0.5 - W / 2.0, y + 0.5 - H / 2.0) / half;
      double t = std::fmin(1.0, std::fmax(0.0, (d - 0.45) / 0.5));
      // Eases both ends of the ramp so that no ring shows where it starts (d = 0.45) or ends (d =
      // 0.95).
      t = t * t * (3 - 2 * t);
      file.push_back(static_cast<uint8_t>(std::lround(255 * (1 - t))));
    }
  const std::string path = dir + "/vignette.tga";
  std::ofstream o(path, std::ios::binary);
  o.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  // Flushing brings out late write errors; a failed open is caught here too.
  if (!o.flush()) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace demo_assets
