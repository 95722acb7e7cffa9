// Glyph coverage onto straight ARGB pixels: per pixel the edge colour at its coverage goes down
// first, the fill colour at its coverage over it, each a straight-alpha OVER. An SSE2 version
// and the scalar reference; the two give identical bytes.
#pragma once

#include <cstdint>

namespace vel::font {

// edge may be null (no edge effect). Colours are 0xRRGGBB.
void CoverageRow(uint32_t* d, const uint8_t* fill, const uint8_t* edge, int n, uint32_t rgb, uint32_t edge_rgb);
void CoverageRowRef(uint32_t* d, const uint8_t* fill, const uint8_t* edge, int n, uint32_t rgb, uint32_t edge_rgb);

}  // namespace vel::font
