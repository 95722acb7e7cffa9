// Pixel loops the compositor runs itself (pixman does OVER and ADD): premultiplying with the
// colour modulator, subtract / multiply / screen, and the colour filters and mosaic. Each has
// an SSE2 version and a scalar reference; the two give identical bytes.
#pragma once

#include <cstdint>

namespace vel::render {

// round(a * b / 255) for bytes, the rounding pixman uses.
inline uint32_t Mul255(uint32_t a, uint32_t b) {
  uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

enum BlendMode : int { kBlendSubtract = 3, kBlendMultiply = 4, kBlendScreen = 5 };

// Straight ARGB -> premultiplied ARGB with the RGB of `rgb` multiplied in (alpha kept).
// Returns true when every pixel is opaque.
bool PremultiplyRow(uint32_t* dst, const uint32_t* src, int n, uint32_t rgb);
bool PremultiplyRowRef(uint32_t* dst, const uint32_t* src, int n, uint32_t rgb);

// dst (opaque) combined with premultiplied src scaled by opacity (0..255); dst alpha kept.
void BlendRow(int mode, uint32_t* dst, const uint32_t* src, int n, uint32_t opacity);
void BlendRowRef(int mode, uint32_t* dst, const uint32_t* src, int n, uint32_t opacity);

// Colour options on straight pixels, in place, in the fixed order grey, sepia, negative, night
// (bit n of `filters` = option n). Alpha is kept.
void FilterRow(uint32_t filters, uint32_t* px, int n);
void FilterRowRef(uint32_t filters, uint32_t* px, int n);

// Mosaic of level 1..8 on straight pixels: blocks of 4 x level pixels take their
// alpha-weighted mean colour and mean alpha.
void MosaicImage(uint32_t* px, int w, int h, int level);

}  // namespace vel::render
