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

// A right-pointing triangle (start) centred at (cx, cy).
void Triangle(Cells& c, int cell, int cx, int cy, int offset) {
  const int s = c.h / 4;
  cx += offset;
  cy += offset;
  for (int y = -s; y <= s; ++y)
    for (int x = -s; x <= s; ++x)
      if (x >= -s / 2 && (x + s / 2) <= (s - std::abs(y)) * 3 / 2) c.At(cell, cx + x, cy + y) = Rgb(250, 250, 240);
}

// A cross (quit) centred at (cx, cy).
void Cross(Cells& c, int cell, int cx, int cy, int offset) {
  const int s = c.h / 4;
  cx += offset;
  cy += offset;
  for (int y = -s; y <= s; ++y)
    for (int x = -s; x <= s; ++x)
      if (std::abs(std::abs(x) - std::abs(y)) <= 2) c.At(cell, cx + x, cy + y) = Rgb(250, 240, 240);
}

// A 5 x 7 pixel font for the button captions (the letters they use), rows top-down, bit 4 left.
struct Glyph {
  char c;
  uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}}, {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}}, {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
};

// Draws text at (x, y), each font pixel `scale` screen pixels, with a one-pixel dark shadow.
void Caption(Cells& c, int cell, const char* text, int x, int y, int scale, uint32_t colour) {
  for (int pass = 0; pass < 2; ++pass) {
    const int off = pass == 0 ? 1 : 0;
    const uint32_t col = pass == 0 ? 0xC0000000u : colour;
    int pen = x;
    for (const char* t = text; *t; ++t, pen += 6 * scale) {
      for (const Glyph& g : kGlyphs) {
        if (g.c != *t) continue;
        for (int row = 0; row < 7; ++row)
          for (int bit = 0; bit < 5; ++bit)
            if (g.rows[row] >> (4 - bit) & 1)
              for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) {
                  const int px = pen + bit * scale + dx + off, py = y + row * scale + dy + off;
                  if (px >= 0 && px < c.w && py >= 0 && py < c.h) c.At(cell, px, py) = col;
                }
      }
    }
  }
}

int CaptionWidth(const char* text, int scale) { return static_cast<int>(std::strlen(text)) * 6 * scale - scale; }

// An arrow pointing down into a tray (load).
void Tray(Cells& c, int cell, int cx, int cy, int offset) {
  const int s = c.h / 4;
  cx += offset;
  cy += offset;
  for (int y = -s; y <= s; ++y)
    for (int x = -s; x <= s; ++x) {
      const bool stem = std::abs(x) <= 3 && y < 2;
      const bool head = y >= 0 && y <= s * 2 / 3 && std::abs(x) <= s * 2 / 3 - y;
      const bool tray = y >= s - 3 && y <= s && std::abs(x) <= s;
      if (stem || head || tray) c.At(cell, cx + x, cy + y) = Rgb(250, 250, 240);
    }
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
  // Cells: normal, hover (lighter), pressed (darker, the mark shifted down by 2). The mark sits
  // in the left part, the caption beside it.
  Cells start(240, 64, 3), load(240, 64, 3), quit(240, 64, 3), extra(240, 64, 3);
  const int shade[3] = {0, 40, -40};
  const uint32_t ink = Rgb(250, 250, 240);
  for (int i = 0; i < 3; ++i) {
    const int o = i == 2 ? 2 : 0;
    Plate(start, i, 50, 110, 80, shade[i]);
    Triangle(start, i, 50, 32, o);
    Caption(start, i, "START", 96 + o, 18 + o, 4, ink);
    Plate(load, i, 60, 80, 130, shade[i]);
    Tray(load, i, 50, 32, o);
    Caption(load, i, "LOAD", 96 + o, 18 + o, 4, ink);
    Plate(quit, i, 120, 60, 60, shade[i]);
    Cross(quit, i, 50, 32, o);
    Caption(quit, i, "QUIT", 96 + o, 18 + o, 4, ink);
    Plate(extra, i, 110, 70, 120, shade[i]);
    Triangle(extra, i, 50, 32, o);
    Caption(extra, i, "EXTRA", 96 + o, 18 + o, 4, ink);
  }
  // The message window's mode buttons: rows normal, hover, pressed, then the same three lit
  // (a mode shows its button's row as its value x 3).
  Cells autob(80, 28, 6), skipb(80, 28, 6);
  const int mode_shade[6] = {0, 40, -30, 70, 100, 40};
  for (int i = 0; i < 6; ++i) {
    const int o = i % 3 == 2 ? 1 : 0;
    const uint32_t text = i >= 3 ? Rgb(255, 236, 140) : ink;
    Plate(autob, i, 40, 60, 110, mode_shade[i]);
    Caption(autob, i, "AUTO", (80 - CaptionWidth("AUTO", 2)) / 2 + o, 7 + o, 2, text);
    Plate(skipb, i, 40, 60, 110, mode_shade[i]);
    Caption(skipb, i, "SKIP", (80 - CaptionWidth("SKIP", 2)) / 2 + o, 7 + o, 2, text);
  }
  Cells choice(640, 64, 2);
  Plate(choice, 0, 40, 50, 90, 0);
  Plate(choice, 1, 40, 50, 90, 50);
  // The title's buttons stand centred under each other on a 1280 x 720 screen; the mode buttons
  // sit at the bottom right of the message window, left of the mode icons.
  return Write(dir + "/btn_start.krx", start, 520, 400, error) && Write(dir + "/btn_load.krx", load, 520, 480, error) &&
         Write(dir + "/btn_quit.krx", quit, 520, 560, error) && Write(dir + "/btn_extra.krx", extra, 520, 640, error) && Write(dir + "/btn_auto.krx", autob, 904, 676, error) &&
         Write(dir + "/btn_skip.krx", skipb, 992, 676, error) && Write(dir + "/choice.krx", choice, 0, 0, error);
}

}  // namespace demo_assets
