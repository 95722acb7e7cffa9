#include "tools/demo_assets/demo_favs.h"

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace demo_assets {

bool WriteFavouritePictures(const std::string& dir, std::string* error) {
  constexpr int kSize = 24;
  std::vector<uint32_t> px(static_cast<size_t>(kSize) * kSize, 0u);
  // The heart curve (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, a soft pink with a darker rim.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double u = (x + 0.5 - kSize / 2.0) / (kSize * 0.4);
      const double v = (kSize / 2.0 - (y + 0.5)) / (kSize * 0.4) + 0.2;
      const double f = std::pow(u * u + v * v - 1, 3) - u * u * v * v * v;
      if (f <= 0) px[static_cast<size_t>(y) * kSize + x] = f > -0.08 ? 0xFFC02050u : 0xFFFF7090u;
    }
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = kSize;
  img.height = kSize;
  img.format = PNG_FORMAT_BGRA;
  const std::string path = dir + "/IC99.png";
  if (!png_image_write_to_file(&img, path.c_str(), 0, px.data(), 0, nullptr)) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace demo_assets
