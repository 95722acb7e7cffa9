#include "tools/demo_assets/demo_buttons.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/byte_io.h"
#include "vel/image/krx_format.h"

namespace demo_assets {

namespace {

struct Cells {
  int w, h, n;
  std::vector<uint32_t> px;  // straight ARGB, n cells stacked
  Cells(int w_, int h_, int n_) : w(w_), h(h_), n(n_), px(static_cast<size_t>(w_) * h_ * n_, 0u) {}
  uint32_t& At(int cell, int x, int y) { return px[(static_cast<size_t>(cell) * h + y) * w + x]; }
};

uint32_t Rgb(int r, int g, int b) {
  return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
}

// A rounded plate with a lighter rim; `shade` lightens (hover) or darkens (pressed) it.
void Plate(Cells& c, int cell, int r, int g, int b, int shade) {
  const double radius = c.h * 0.35;
  auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      double dx = std::max({radius - x - 0.5, 0.0, x + 0.5 - (c.w - radius)});
      double dy = std::max({radius - y - 0.5, 0.0, y + 0.5 - (c.h - radius)});
      double d = std::sqrt(dx * dx + dy * dy);
      if (d > radius) continue;
      bool rim = d > radius - 3 || x < 3 || y < 3 || x >= c.w - 3 || y >= c.h - 3;
      int k = rim ? 60 : 0;
      double t = static_cast<double>(y) / c.h;
      int v = static_cast<int>(20 * (0.5 - t));  // a soft vertical gradient
      c.At(cell, x, y) = Rgb(clamp(r + shade + k + v), clamp(g + shade + k + v), clamp(b + shade + k + v));
    }
}

// A right-pointing triangle (start) in the plate's centre.
void Triangle(Cells& c, int cell, int offset) {
  const int cx = c.w / 2 + offset, cy = c.h / 2 + offset, s = c.h / 4;
  for (int y = -s; y <= s; ++y)
    for (int x = -s; x <= s; ++x)
      if (x >= -s / 2 && (x + s / 2) <= (s - std::abs(y)) * 3 / 2) c.At(cell, cx + x, cy + y) = Rgb(250, 250, 240);
}

// A cross (quit) in the plate's centre.
void Cross(Cells& c, int cell, int offset) {
  const int cx = c.w / 2 + offset, cy = c.h / 2 + offset, s = c.h / 4;
  for (int y = -s; y <= s; ++y)
    for (int x = -s; x <= s; ++x)
      if (std::abs(std::abs(x) - std::abs(y)) <= 2) c.At(cell, cx + x, cy + y) = Rgb(250, 240, 240);
}

bool Write(const std::string& path, const Cells& c, int origin_x, int origin_y, std::string* error) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(c.w);
  img.height = static_cast<png_uint_32>(c.h * c.n);
  img.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  std::vector<uint8_t> png;
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, c.px.data(), 0, nullptr)) size = 0;
  png.resize(size);
  if (size == 0 || !png_image_write_to_memory(&img, png.data(), &size, 0, c.px.data(), 0, nullptr)) {
    *error = "PNG encoding failed for " + path;
    return false;
  }
  png.resize(size);
  vel::krx::Header h = vel::krx::DefaultHeader();
  h.width = static_cast<uint16_t>(c.w);
  h.height = static_cast<uint16_t>(c.h * c.n);
  h.origin_x = static_cast<uint16_t>(origin_x);
  h.origin_y = static_cast<uint16_t>(origin_y);
  h.cell_w = static_cast<uint16_t>(c.w);
  h.cell_h = static_cast<uint16_t>(c.h);
  h.cell_count = static_cast<uint16_t>(c.n);
  platform::ByteWriter w;
  vel::krx::HeaderLayout(w, h);
  w.Bytes(png.data(), png.size());
  std::vector<uint8_t> bytes = w.Take();
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

}  // namespace

bool WriteButtons(const std::string& dir, std::string* error) {
  // Cells: normal, hover (lighter), pressed (darker, the mark shifted down by 2).
  Cells start(240, 64, 3), quit(240, 64, 3);
  const int shade[3] = {0, 40, -40};
  for (int i = 0; i < 3; ++i) {
    Plate(start, i, 50, 110, 80, shade[i]);
    Triangle(start, i, i == 2 ? 2 : 0);
    Plate(quit, i, 120, 60, 60, shade[i]);
    Cross(quit, i, i == 2 ? 2 : 0);
  }
  Cells choice(640, 64, 2);
  Plate(choice, 0, 40, 50, 90, 0);
  Plate(choice, 1, 40, 50, 90, 50);
  // The title's buttons stand centred under each other on a 1280 x 720 screen.
  return Write(dir + "/btn_start.krx", start, 520, 420, error) && Write(dir + "/btn_quit.krx", quit, 520, 510, error) &&
         Write(dir + "/choice.krx", choice, 0, 0, error);
}

}  // namespace demo_assets
