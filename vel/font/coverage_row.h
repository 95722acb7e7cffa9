// Glyph coverage onto straight ARGB pixels: per pixel the edge colour at its coverage goes down
// first, the fill colour at its coverage over it, each a straight-alpha OVER. An SSE2 version
// and the scalar reference; the two give identical bytes.
#pragma once

#include <cstdint>

namespace vel::font {

// Straight-alpha OVER of colour rgb (0xRRGGBB) at coverage a onto d: the exact rule both the
// glyph rows and the single-pixel paths use.
inline void Over(uint32_t* d, uint32_t rgb, uint32_t a) {
  if (a == 0) return;
  uint32_t da = *d >> 24;
  if (a == 255 || da == 0) {
    *d = a << 24 | (rgb & 0xFFFFFF);
    return;
  }
  if (da == 255) {
    uint32_t out = 0xFF000000u;
    for (int sh = 0; sh <= 16; sh += 8) {
      uint32_t cs = rgb >> sh & 0xFF, cd = *d >> sh & 0xFF;
      uint32_t t = cs * a + cd * (255 - a) + 128;
      out |= ((t + (t >> 8)) >> 8) << sh;
    }
    *d = out;
    return;
  }
  uint32_t ws = a * 255, wd = da * (255 - a), den = ws + wd;
  uint32_t out = ((den + 127) / 255) << 24;
  for (int sh = 0; sh <= 16; sh += 8) {
    uint32_t cs = rgb >> sh & 0xFF, cd = *d >> sh & 0xFF;
    out |= ((cs * ws + cd * wd + den / 2) / den) << sh;
  }
  *d = out;
}

// edge may be null (no edge effect). Colours are 0xRRGGBB.
void CoverageRow(uint32_t* d, const uint8_t* fill, const uint8_t* edge, int n, uint32_t rgb, uint32_t edge_rgb);
void CoverageRowRef(uint32_t* d, const uint8_t* fill, const uint8_t* edge, int n, uint32_t rgb, uint32_t edge_rgb);

}  // namespace vel::font
