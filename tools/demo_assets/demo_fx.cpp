/*
 * Draws two particle sheets in memory as grids of square cells and saves each as a header followed
 * by a PNG of the whole grid. WriteFxSheets fills a Sheet through Blob, one blob to a cell, and
 * Write encodes the pixels and puts header and PNG on disk. The sheets are written one after the
 * other, so a failure on the second leaves the first file in place.
 */
#include "tools/demo_assets/demo_fx.h"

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

constexpr int kCell = 32;

struct Sheet {
  int w, h;
  std::vector<uint32_t> px;  // straight ARGB
  Sheet(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, 0u) {}
};

// A soft round blob centred in cell (cx, cy) of the sheet: radius r, colour rgb, alpha peak a,
// squashed by sy (petals are ovals) and turned by angle.
void Blob(Sheet& s, int cx, int cy, double r, double sy, double angle, uint32_t rgb, double a) {
  const double ox = cx * kCell + kCell / 2.0, oy = cy * kCell + kCell / 2.0;
  const double c = std::cos(angle), si = std::sin(angle);
  for (int y = cy * kCell; y < (cy + 1) * kCell; ++y)
    for (int x = cx * kCell; x < (cx + 1) * kCell; ++x) {
      const double dx = x + 0.5 - ox, dy = y + 0.5 - oy;
      // Turns the offset into the blob's own axes and scales it so that the rim lies at distance
      // 1; r and sy must therefore not be zero.
      const double u = (dx * c + dy * si) / r, v = (-dx * si + dy * c) / (r * sy);
      const double d = std::sqrt(u * u + v * v);
      if (d >= 1.0) continue;
      // Alpha stays at a for the inner two thirds and then falls evenly to zero: at d = 0.8 it is
      // 0.6 of a.
      const double alpha = a * std::min(1.0, (1.0 - d) * 3.0);
      // Overwrites instead of blending, and rgb must have its top byte clear because the alpha is
      // ORed in there.
      s.px[static_cast<size_t>(y) * s.w + x] = static_cast<uint32_t>(std::lround(alpha * 255)) << 24 | rgb;
    }
}

bool Write(const std::string& path, const Sheet& s, std::string* error) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(s.w);
  img.height = static_cast<png_uint_32>(s.h);
  img.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  std::vector<uint8_t> png;
  if (png_image_write_to_memory(&img, nullptr, &size, 0, s.px.data(), 0, nullptr)) {
    png.resize(size);
    if (!png_image_write_to_memory(&img, png.data(), &size, 0, s.px.data(), 0, nullptr)) png.clear();
  }
  if (png.empty()) {
    *error = "PNG encoding failed for " + path;
    return false;
  }
  png.resize(size);
  vel::krx::Header h = vel::krx::DefaultHeader();
  h.width = static_cast<uint16_t>(s.w);
  h.height = static_cast<uint16_t>(s.h);
  h.cell_w = kCell;
  h.cell_h = kCell;
  // The petals' 256 x 64 sheet gives 8 * 2 = 16 cells.
  h.cell_count = static_cast<uint16_t>((s.w / kCell) * (s.h / kCell));
  platform::ByteWriter w;
  vel::krx::HeaderLayout(w, h);
  w.Bytes(png.data(), png.size());
  const std::vector<uint8_t> bytes = w.Take();
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may only reach the disk on closing, so a failed fclose counts as a failed
  // write.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

}  // namespace

bool WriteFxSheets(const std::string& dir, std::string* error) {
  // Flakes: large and bright near, small and dim far.
  Sheet snow(3 * kCell, kCell);
  Blob(snow, 0, 0, 9, 1, 0, 0xFFFFFF, 1.0);
  Blob(snow, 1, 0, 6, 1, 0, 0xF0F4FF, 0.85);
  Blob(snow, 2, 0, 3.5, 1, 0, 0xE0E8FF, 0.7);
  // Petals: an oval turning a full half turn over eight cells, two tints.
  Sheet petals(8 * kCell, 2 * kCell);
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 8; ++i) {
      // Steps of 22.5 degrees: a ninth cell would stand at 180 degrees, where an oval looks as it
      // does in the first, so the turn loops.
      const double turn = i * 3.14159265358979 / 8;
      const double squash = 0.25 + 0.3 * std::fabs(std::cos(turn * 2));
      Blob(petals, i, row, 12, squash, turn, row == 0 ? 0xFFB7C9 : 0xF8A0B8, 0.95);
    }
  return Write(dir + "/snow.krx", snow, error) && Write(dir + "/petals.krx", petals, error);
}

}  // namespace demo_assets
