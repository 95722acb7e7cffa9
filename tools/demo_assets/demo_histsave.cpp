/*
 * Paints a small button in memory, a translucent plate with an opaque rim and an arrow on top, and
 * saves it as a PNG. Each shape simply overwrites the pixels under it, so the drawing order
 * decides what shows.
 */
#include "tools/demo_assets/demo_histsave.h"

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace demo_assets {

namespace {

constexpr int kW = 40, kH = 20;

}  // namespace

bool WriteHistsavePictures(const std::string& dir, std::string* error) {
  std::vector<uint32_t> px(static_cast<size_t>(kW) * kH, 0xE0304878u);
  const uint32_t edge = 0xFFA0C8FFu, arrow = 0xFFFFFFFFu;
  for (int x = 0; x < kW; ++x) px[x] = px[static_cast<size_t>(kH - 1) * kW + x] = edge;
  for (int y = 0; y < kH; ++y) px[static_cast<size_t>(y) * kW] = px[static_cast<size_t>(y) * kW + kW - 1] = edge;
  // A bent arrow: a shaft from the right, turning up into a head at the left.
  for (int x = 14; x < 32; ++x)
    for (int y = 9; y < 12; ++y) px[static_cast<size_t>(y) * kW + x] = arrow;
  // The head opens by one row up and down per column: x = 6 covers row 10 alone, x = 13 rows 3 to
  // 17. The row test keeps it off the rim.
  for (int x = 6; x < 14; ++x)
    for (int y = 10 - (x - 6); y <= 10 + (x - 6); ++y)
      if (y >= 2 && y < kH - 2) px[static_cast<size_t>(y) * kW + x] = arrow;
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = kW;
  img.height = kH;
  img.format = PNG_FORMAT_BGRA;
  const std::string path = dir + "/hist_jump.png";
  if (!png_image_write_to_file(&img, path.c_str(), 0, px.data(), 0, nullptr)) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace demo_assets
