/*
 * Draws a small speaker mark into an ARGB pixel buffer and saves it as a PNG through libpng's
 * simplified API. The buffer starts fully transparent, and only the pixels of the mark are set.
 */
#include "tools/demo_assets/demo_backlog.h"

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace demo_assets {

namespace {

constexpr int kMark = 20;

bool WritePng(const std::string& path, const std::vector<uint32_t>& px, int w, int h, std::string* error) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(w);
  img.height = static_cast<png_uint_32>(h);
  img.format = PNG_FORMAT_BGRA;
  if (!png_image_write_to_file(&img, path.c_str(), 0, px.data(), 0, nullptr)) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

bool WriteBacklogPictures(const std::string& dir, std::string* error) {
  std::vector<uint32_t> px(static_cast<size_t>(kMark) * kMark, 0u);
  const uint32_t colour = 0xFFFFE080u;
  // The speaker: a box and a cone.
  for (int y = 7; y < 13; ++y)
    for (int x = 2; x < 6; ++x) px[static_cast<size_t>(y) * kMark + x] = colour;
  // Each column grows by one pixel at both ends: x = 6 covers rows 6 to 13, x = 9 rows 3 to 16.
  for (int x = 6; x < 10; ++x)
    for (int y = 7 - (x - 5); y < 13 + (x - 5); ++y) px[static_cast<size_t>(y) * kMark + x] = colour;
  // Two arcs of sound.
  for (int y = 0; y < kMark; ++y)
    for (int x = 10; x < kMark; ++x) {
      const double d = std::hypot(x + 0.5 - 8, y + 0.5 - 10);
      // Keeps two rings, at radius 5 and 8.5 around (8, 10), and cuts them to a wedge of about 44
      // degrees above and below the horizontal.
      if (x > 10 && (std::fabs(d - 5) < 0.8 || std::fabs(d - 8.5) < 0.8) && std::fabs(y + 0.5 - 10) < d * 0.7)
        px[static_cast<size_t>(y) * kMark + x] = colour;
    }
  return WritePng(dir + "/hist_mark.png", px, kMark, kMark, error);
}

}  // namespace demo_assets
