/*
 * Draws two heart-shaped voice buttons and a captioned title button, each as three cells stacked
 * downwards, and writes them as .krx files. One curve test shapes the hearts at both sizes, and
 * its result picks the rim or fill colour. The finished pixels go through one writer, which
 * encodes them as a PNG, puts the header in front and saves the file. That writer assumes exactly
 * three cells, so a sheet with another count needs changes there too.
 */
#include "tools/demo_assets/demo_favs.h"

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

constexpr int kHeart = 24;

// The heart curve (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0 in a size x size box: 2 inside, 1 on the
// rim, 0 outside.
int HeartAt(int x, int y, int size) {
  // Measures from the pixel's centre, with the box's half width equal to 1.25 curve units. v is
  // flipped because rows grow downwards, and the 0.2 moves the heart down by 0.08 of the box size.
  const double u = (x + 0.5 - size / 2.0) / (size * 0.4);
  const double v = (size / 2.0 - (y + 0.5)) / (size * 0.4) + 0.2;
  const double f = std::pow(u * u + v * v - 1, 3) - u * u * v * v * v;
  // f is negative inside and nears 0 at the edge, so the thin band above -0.08 becomes the rim. At
  // size 24, pixel (12, 12) gives about -0.93 and so 2, while the corner (0, 0) is positive and
  // gives 0.
  return f > 0 ? 0 : f > -0.08 ? 1 : 2;
}

bool PngInMemory(const std::vector<uint32_t>& px, int w, int h, std::vector<uint8_t>* out) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(w);
  img.height = static_cast<png_uint_32>(h);
  img.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, px.data(), 0, nullptr)) size = 0;
  out->resize(size);
  const bool ok = size != 0 && png_image_write_to_memory(&img, out->data(), &size, 0, px.data(), 0, nullptr);
  // libpng sets size to the bytes really written, so the buffer is cut to that length. If the size
  // query failed, it ends up empty.
  out->resize(size);
  return ok;
}

// A 5 x 7 pixel font for the caption's letters, rows top-down, bit 4 left (the title buttons'
// look).
struct Glyph {
  char c;
  uint8_t rows[7];
};
// A letter without an entry here is drawn as a gap, with no error, so a new caption may need new
// glyphs.
constexpr Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
};

// The title's Favourites button, 240 x 64: cells normal, hover (lighter), pressed (darker, the
// marks 2 pixels down), each a rounded rose plate with a heart and "FAVOURITES".
std::vector<uint32_t> FavouritesButton(int w, int h) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h * 3, 0u);
  auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  auto rgb = [&](int r, int g, int b) { return 0xFF000000u | clamp(r) << 16 | clamp(g) << 8 | clamp(b); };
  const int shade[3] = {0, 40, -40};
  for (int cell = 0; cell < 3; ++cell) {
    uint32_t* c = px.data() + static_cast<size_t>(cell) * w * h;
    // Clips to the current cell, so the shadow and the shifted marks cannot run into the next one.
    auto put = [&](int x, int y, uint32_t v) {
      if (x >= 0 && x < w && y >= 0 && y < h) c[static_cast<size_t>(y) * w + x] = v;
    };
    const double radius = h * 0.35;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // dx and dy are the distances beyond a rectangle inset by radius, and are 0 inside it, so
        // only the corners get rounded. With h = 64 the radius is 22.4; pixel (0, 0) has dx = dy =
        // 21.9, so d is about 31 and it stays transparent.
        const double dx = std::max({radius - x - 0.5, 0.0, x + 0.5 - (w - radius)});
        const double dy = std::max({radius - y - 0.5, 0.0, y + 0.5 - (h - radius)});
        const double d = std::sqrt(dx * dx + dy * dy);
        if (d > radius) continue;
        const bool rim = d > radius - 3 || x < 3 || y < 3 || x >= w - 3 || y >= h - 3;
        // The gradient runs from +10 in the top row to -9 in the bottom one. A hover rim pixel in
        // the top row gets 60 + 40 + 10 = 110, so its red is 240.
        const int k = (rim ? 60 : 0) + shade[cell] + static_cast<int>(20 * (0.5 - static_cast<double>(y) / h));
        put(x, y, rgb(130 + k, 60 + k, 90 + k));
      }
    const int o = cell == 2 ? 2 : 0;
    // The 28-pixel heart starts at row 18, which leaves 18 rows above and below it in the 64-pixel
    // cell.
    for (int y = 0; y < 28; ++y)
      for (int x = 0; x < 28; ++x)
        if (int k = HeartAt(x, y, 28)) put(12 + x + o, 18 + y + o, k == 1 ? 0xFFC02050u : 0xFFFFD0DCu);
    const char* caption = "FAVOURITES";
    // The first pass draws the shadow one pixel right and down, and the second puts the letters
    // over it; in the other order the shadow would darken them.
    for (int pass = 0; pass < 2; ++pass) {
      const int off = pass == 0 ? 1 : 0;
      const uint32_t ink = pass == 0 ? 0xC0000000u : rgb(250, 250, 240);
      int pen = 50 + o;
      // A letter takes 18 pixels: five font columns and one blank, each 3 wide. The tenth starts
      // at 212 and ends at 226, inside the 240-pixel cell.
      for (const char* t = caption; *t; ++t, pen += 18)
        for (const Glyph& g : kGlyphs) {
          if (g.c != *t) continue;
          // Each set bit becomes a 3 x 3 block, with d counting its nine pixels: d % 3 is the
          // column and d / 3 the row.
          for (int row = 0; row < 7; ++row)
            for (int bit = 0; bit < 5; ++bit)
              if (g.rows[row] >> (4 - bit) & 1)
                for (int d = 0; d < 9; ++d) put(pen + bit * 3 + d % 3 + off, 22 + o + row * 3 + d / 3 + off, ink);
        }
    }
  }
  return px;
}

// A .krx of three cells stacked downwards, placed at (x, y).
bool WriteButtonKrx(const std::string& path, const std::vector<uint32_t>& px, int w, int h, int x, int y,
                    std::string* error) {
  std::vector<uint8_t> png;
  if (!PngInMemory(px, w, h * 3, &png)) {
    *error = "PNG encoding failed for " + path;
    return false;
  }
  vel::krx::Header head = vel::krx::DefaultHeader();
  head.width = static_cast<uint16_t>(w);
  // The picture holds the whole stack, so the 240 x 64 title button is stored as 240 x 192.
  head.height = static_cast<uint16_t>(h * 3);
  head.origin_x = static_cast<uint16_t>(x);
  head.origin_y = static_cast<uint16_t>(y);
  head.cell_w = static_cast<uint16_t>(w);
  head.cell_h = static_cast<uint16_t>(h);
  head.cell_count = 3;
  platform::ByteWriter out;
  vel::krx::HeaderLayout(out, head);
  out.Bytes(png.data(), png.size());
  const std::vector<uint8_t> bytes = out.Take();
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

// A voice button's heart, 24 x 24 cells: normal, hover (lighter, a white rim), pressed (darker,
// 1 pixel down).
std::vector<uint32_t> HeartButton(uint32_t fill, uint32_t rim) {
  std::vector<uint32_t> px(static_cast<size_t>(kHeart) * kHeart * 3, 0u);
  auto shade = [](uint32_t argb, int d) {
    auto ch = [&](int sh) {
      const int v = static_cast<int>((argb >> sh) & 0xFF) + d;
      return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v) << sh;
    };
    return (argb & 0xFF000000u) | ch(16) | ch(8) | ch(0);
  };
  for (int cell = 0; cell < 3; ++cell) {
    const int o = cell == 2 ? 1 : 0;
    // For example, the fill 0xFFFF7090 turns into 0xFFFF98B8 on hover, its red held at 255, and
    // 0xFFD74868 when pressed.
    const uint32_t f = cell == 1 ? shade(fill, 40) : cell == 2 ? shade(fill, -40) : fill;
    const uint32_t r = cell == 1 ? 0xFFFFFFFFu : rim;
    // The pressed cell is the last in the buffer, so without the y + o limit its shifted bottom
    // row would index past the end.
    for (int y = 0; y + o < kHeart; ++y)
      for (int x = 0; x < kHeart; ++x)
        if (const int k = HeartAt(x, y, kHeart))
          px[(static_cast<size_t>(cell) * kHeart + y + o) * kHeart + x] = k == 1 ? r : f;
  }
  return px;
}

}  // namespace

bool WriteFavouritePictures(const std::string& dir, std::string* error) {
  // Aki's soft pink, Ren's pale blue.
  return WriteButtonKrx(dir + "/IC01.krx", HeartButton(0xFFFF7090u, 0xFFC02050u), kHeart, kHeart, 0, 0, error) &&
         WriteButtonKrx(dir + "/IC99.krx", HeartButton(0xFF70B0FFu, 0xFF2050C0u), kHeart, kHeart, 0, 0, error) &&
         // At the title's bottom left, across from the settings button.
         WriteButtonKrx(dir + "/btn_favs.krx", FavouritesButton(240, 64), 240, 64, 40, 640, error);
}

}  // namespace demo_assets
