/*
 * Draws three looping icons as strips of eight cells and saves each as a PNG. Wait, Skip and Auto
 * each build a Strip out of round dots placed by Strip::Dot, and WritePng encodes the result. The
 * files are written in turn and the first failure ends the run, leaving those before it on disk.
 */
#include "tools/demo_assets/demo_icons.h"

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace demo_assets {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Strip {
  std::vector<uint32_t> px = std::vector<uint32_t>(static_cast<size_t>(kIconCell) * kIconCells * kIconCell, 0u);
  void Dot(int cell, double cx, double cy, double r, uint32_t rgb, double alpha) {
    for (int y = 0; y < kIconCell; ++y)
      for (int x = 0; x < kIconCell; ++x) {
        const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
        // Softens the edge over one pixel: with r = 2.2 the cover is full up to distance 1.7 and
        // gone at 2.7.
        const double cover = std::fmin(1.0, std::fmax(0.0, r - d + 0.5)) * alpha;
        if (cover <= 0) continue;
        uint32_t& p = px[static_cast<size_t>(y) * kIconCell * kIconCells + cell * kIconCell + x];
        // Overlapping dots keep the larger alpha but take the last dot's colour, which does not
        // show while a strip uses a single colour.
        const double a = std::fmax((p >> 24) / 255.0, cover);
        p = static_cast<uint32_t>(std::lround(a * 255)) << 24 | rgb;
      }
  }
};

// A ring of eight dots, the bright one going round: the click wait.
Strip Wait() {
  Strip s;
  for (int c = 0; c < kIconCells; ++c)
    for (int i = 0; i < 8; ++i) {
      const double t = i * kPi / 4;
      // Counts the cells since dot i was the bright one; adding 8 keeps the remainder from going
      // negative. For c = 0, i = 7 it gives 1, an alpha of 0.8.
      const int age = (c - i + 8) % 8;
      s.Dot(c, 12 + 8 * std::cos(t), 12 + 8 * std::sin(t), 2.2, 0xFFFFFF, age == 0 ? 1.0 : 0.9 - age * 0.1);
    }
  return s;
}

// Two chevrons sliding right: skip.
Strip Skip() {
  Strip s;
  for (int c = 0; c < kIconCells; ++c)
    for (int k = 0; k < 2; ++k)
      for (int j = -4; j <= 4; ++j) {
        // The slide restarts every four cells, so it runs twice per strip. The rightmost tip is 5
        // + 7 + 3 + 4 = 19, inside the 24 px cell.
        const double x = 5 + k * 7 + (c % 4) + (4 - std::abs(j));
        s.Dot(c, x, 12 + j * 1.5, 1.3, 0xFFD070, 1.0);
      }
  return s;
}

// A dot pulsing under a bar: auto.
Strip Auto() {
  Strip s;
  for (int c = 0; c < kIconCells; ++c) {
    // One full sine over eight cells, so the pulse loops: the radius is 5.5 in cell 2 and 3 in
    // cell 6.
    const double r = 3 + 2.5 * (0.5 + 0.5 * std::sin(c * kPi / 4));
    s.Dot(c, 12, 14, r, 0x80E0FF, 1.0);
    for (int x = 4; x <= 20; x += 2) s.Dot(c, x, 4, 1.0, 0x80E0FF, 0.8);
  }
  return s;
}

bool WritePng(const std::string& path, const Strip& s, std::string* error) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = kIconCell * kIconCells;
  img.height = kIconCell;
  img.format = PNG_FORMAT_BGRA;  // ARGB words are B,G,R,A bytes in memory
  if (!png_image_write_to_file(&img, path.c_str(), 0, s.px.data(), 0, nullptr)) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

bool WriteIconSheets(const std::string& dir, std::string* error) {
  return WritePng(dir + "/icon_wait.png", Wait(), error) && WritePng(dir + "/icon_skip.png", Skip(), error) &&
         WritePng(dir + "/icon_auto.png", Auto(), error);
}

}  // namespace demo_assets
