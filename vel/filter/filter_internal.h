// Shared pieces of the pixel operations: resolving a sprite to its pixels and clipping boxes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "vel/render/sprite.h"

namespace vel::filter {

using render::Sprite;

// Pixels the operations may touch: image sprites with pixels (not info-only, not movies, whose
// frames belong to the decoder).
inline bool Usable(const Sprite& s) {
  return !s.pixels.empty() && s.nKind != VEL_SPRITE_INFO && s.nKind != VEL_SPRITE_MOVIE;
}

// A box of source pixels [x0, x1) x [y0, y1) that lands at (x + ox, y + oy) in the destination,
// clipped to both images. Empty when x0 >= x1 or y0 >= y1.
struct Clip {
  int64_t x0, y0, x1, y1, ox, oy;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

inline Clip ClipBoxes(int64_t dx, int64_t dy, int64_t w, int64_t h, int64_t sx, int64_t sy,
                      int64_t src_w, int64_t src_h, int64_t dst_w, int64_t dst_h) {
  Clip c{sx, sy, sx + std::max<int64_t>(w, 0), sy + std::max<int64_t>(h, 0), dx - sx, dy - sy};
  c.x0 = std::max<int64_t>({c.x0, 0, -c.ox});
  c.y0 = std::max<int64_t>({c.y0, 0, -c.oy});
  c.x1 = std::min<int64_t>({c.x1, src_w, dst_w - c.ox});
  c.y1 = std::min<int64_t>({c.y1, src_h, dst_h - c.oy});
  return c;
}

// A box of one image, clipped to it.
inline Clip ClipBox(int64_t x, int64_t y, int64_t w, int64_t h, int64_t img_w, int64_t img_h) {
  return ClipBoxes(x, y, w, h, x, y, img_w, img_h, img_w, img_h);
}

inline uint32_t Div255(uint32_t x) { return (x + 127) / 255; }

// Premultiply and back, exact to the rules in filter.h, by table.
struct AlphaTables {
  uint8_t premul[256][256];    // [alpha][colour] = div255(colour * alpha)
  uint8_t unpremul[256][256];  // [alpha][pm] = alpha ? min(255, (pm*255 + alpha/2) / alpha) : 0
};
const AlphaTables& Tables();

inline uint32_t Premultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  const uint8_t* t = Tables().premul[a];
  return a << 24 | uint32_t(t[p >> 16 & 0xFF]) << 16 | uint32_t(t[p >> 8 & 0xFF]) << 8 | t[p & 0xFF];
}
inline uint32_t Unpremultiply(uint32_t p) {
  const uint32_t a = p >> 24;
  const uint8_t* t = Tables().unpremul[a];
  return a << 24 | uint32_t(t[p >> 16 & 0xFF]) << 16 | uint32_t(t[p >> 8 & 0xFF]) << 8 | t[p & 0xFF];
}

// Blurs of src's whole image (w x h, straight) into dst (pitch dw) from (0, 0), clipped to
// dw x dh. dst may be src: src is read whole before dst is written.
void BoxBlurInto(const uint32_t* src, int w, int h, int a, int b, int passes, uint32_t* dst, int dw, int dh);
void GaussianBlurInto(const uint32_t* src, int w, int h, int r, uint32_t* dst, int dw, int dh);

}  // namespace vel::filter
