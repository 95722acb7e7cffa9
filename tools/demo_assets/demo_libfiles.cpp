/*
 * Draws the gallery's thumbnails and a blank plate, and writes them as PNGs together with a
 * caption file. WriteGalleryFiles gets its scenes from Thumb, which paints into a Sheet; WritePng
 * encodes a Sheet in memory through Png, and pictures and captions alike reach the disk through
 * WriteFile. The files are written in a fixed order up to the first failure, and those already
 * written stay.
 */
#include "tools/demo_assets/demo_libfiles.h"

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>


namespace demo_assets {

namespace {

constexpr int kThumbW = 256, kThumbH = 144;

struct Sheet {
  int w, h, n;
  std::vector<uint32_t> px;  // straight ARGB, n cells stacked downwards
  Sheet(int w_, int h_, int n_) : w(w_), h(h_), n(n_), px(static_cast<size_t>(w_) * h_ * n_, 0u) {}
  // Does no range check of its own, so callers must keep x and y inside the cell.
  uint32_t& At(int cell, int x, int y) { return px[(static_cast<size_t>(cell) * h + y) * w + x]; }
  // x1 and y1 are exclusive. Clipping to the cell keeps a box from running into the next row or
  // the next cell.
  void Box(int cell, int x0, int y0, int x1, int y1, uint32_t argb) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (x >= 0 && x < w && y >= 0 && y < h) At(cell, x, y) = argb;
  }
};

// Clamping lets Shade and others pass sums outside 0 to 255 without a channel spilling into its
// neighbour. The result is opaque.
uint32_t Rgb(int r, int g, int b) {
  auto c = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// Adds d to each colour channel; the alpha passed in is dropped and becomes 0xFF.
uint32_t Shade(uint32_t argb, int d) {
  return Rgb(static_cast<int>((argb >> 16) & 0xFF) + d, static_cast<int>((argb >> 8) & 0xFF) + d,
             static_cast<int>(argb & 0xFF) + d);
}

bool WriteFile(const std::string& path, const void* data, size_t size, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(data, 1, size, f) == size;
  // Closing flushes the buffer, so an error such as a full disk may first show here.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

bool Png(const Sheet& s, std::vector<uint8_t>* out) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(s.w);
  // The cells are stacked, so the picture is n cells high.
  img.height = static_cast<png_uint_32>(s.h * s.n);
  img.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // With no buffer, libpng only reports the size needed; the second call does the writing.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, s.px.data(), 0, nullptr)) return false;
  out->resize(size);
  if (!png_image_write_to_memory(&img, out->data(), &size, 0, s.px.data(), 0, nullptr)) return false;
  // size now holds the bytes really written, so any surplus is cut off.
  out->resize(size);
  return true;
}

bool WritePng(const std::string& path, const Sheet& s, std::string* error) {
  std::vector<uint8_t> png;
  if (!Png(s, &png)) {
    *error = "PNG encoding failed for " + path;
    return false;
  }
  return WriteFile(path, png.data(), png.size(), error);
}

// A scene in miniature: a sky gradient, the ground, and a sun, a lamp or stars.
Sheet Thumb(uint32_t sky_top, uint32_t sky_low, uint32_t ground, int kind) {
  Sheet s(kThumbW, kThumbH, 1);
  // Blends channel by channel: t = 0 gives a, t = 1 would give b.
  auto mix = [](uint32_t a, uint32_t b, double t) {
    auto ch = [&](int sh) {
      return static_cast<int>(((a >> sh) & 0xFF) * (1 - t) + ((b >> sh) & 0xFF) * t);
    };
    return Rgb(ch(16), ch(8), ch(0));
  };
  // The horizon is at row 100. Above it the sky blends downwards, row 50 being half and half;
  // below it the ground loses one level every two rows, 21 by row 143.
  for (int y = 0; y < kThumbH; ++y)
    for (int x = 0; x < kThumbW; ++x)
      s.At(0, x, y) = y < 100 ? mix(sky_top, sky_low, y / 100.0) : Shade(ground, -(y - 100) / 2);
  // The remainder test scatters the stars by position alone, so each run gives the same sky.
  for (int y = 0; y < kThumbH; ++y)
    for (int x = 0; x < kThumbW; ++x) {
      const double d = std::hypot(x - 190.0, y - 40.0);
      if (kind == 0 && d < 16) s.At(0, x, y) = Rgb(255, 244, 200);               // the sun
      if (kind == 1 && d < 10) s.At(0, x, y) = Rgb(255, 210, 120);               // a lamp
      if (kind == 2 && (x * 37 + y * 91) % 211 == 0 && y < 90) s.At(0, x, y) = Rgb(250, 250, 255);  // stars
    }
  // The rim comes last so that it covers sky, ground and stars at the edges.
  s.Box(0, 0, 0, kThumbW, 3, 0xFFE0E4F0u);
  s.Box(0, 0, kThumbH - 3, kThumbW, kThumbH, 0xFFE0E4F0u);
  s.Box(0, 0, 0, 3, kThumbH, 0xFFE0E4F0u);
  s.Box(0, kThumbW - 3, 0, kThumbW, kThumbH, 0xFFE0E4F0u);
  return s;
}

}  // namespace

bool WriteGalleryFiles(const std::string& dir, std::string* error) {
  Sheet locked(kThumbW, kThumbH, 1);
  locked.Box(0, 0, 0, kThumbW, kThumbH, 0xFF606470u);
  // Leaves 3 px of the lighter fill as a rim, as wide as the one on the thumbnails.
  locked.Box(0, 3, 3, kThumbW - 3, kThumbH - 3, 0xFF30343Cu);
  // The captions: one string per picture, in the gallery's order (CP932).
  const std::string dat =
      "// The gallery's captions, one per picture: the hill road, the cafe, the night sky.\r\n"
      "\"\x8B\x75\x82\xCC\x93\xB9\", \"\x8B\x69\x92\x83\x93\x58\", \"\x96\xE9\x8B\xF3\"\r\n";
  return WritePng(dir + "/gal_day.png", Thumb(0xFF5A8CD0u, 0xFFB8D4F0u, 0xFF5A9048u, 0), error) &&
         WritePng(dir + "/gal_cafe.png", Thumb(0xFF6A4030u, 0xFFB08050u, 0xFF704830u, 1), error) &&
         WritePng(dir + "/gal_night.png", Thumb(0xFF0A1030u, 0xFF283870u, 0xFF202838u, 2), error) &&
         WritePng(dir + "/gal_locked.png", locked, error) && WriteFile(dir + "/gallery.dat", dat.data(), dat.size(), error);
}

}  // namespace demo_assets
