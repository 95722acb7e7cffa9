// VelSpriteCopy: a new sprite from a rect of another, scaled. Copies share nothing with their
// source, so a decoded picture can stand many times at once (particles, sheet rows).
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "vel/core/internal.h"
#include "vel/render/blend.h"
#include "vel/render/sprite.h"

namespace {

// Upper bound for a requested side and for every measure ScaleMeasure returns.
constexpr int kCopyMax = 8192;

// Straight from premultiplied, rounded; alpha 0 gives 0.
uint32_t Unpremultiply(uint32_t p) {
  // With alpha 128, a stored channel of 64 gives (64 * 255 + 64) / 128 = 128. The min with 255
  // matters when a channel exceeds its alpha: without it the result would spill into the next
  // channel's bits.
  uint32_t a = p >> 24;
  if (a == 0) return 0;
  if (a == 255) return p;
  auto ch = [&](int shift) {
    uint32_t c = (p >> shift) & 0xFF;
    return std::min<uint32_t>(255, (c * 255 + a / 2) / a) << shift;
  };
  return a << 24 | ch(16) | ch(8) | ch(0);
}

// Floored scale of a cell measure, at least 1.
int ScaleMeasure(int v, int dst, int src) {
  if (src <= 0) return 1;
  // The product is taken in 64 bits so it cannot overflow before the division. A cell 33 wide, in
  // a rect of 100 scaled to 50, gives 16. Zero or negative measures come out as 1.
  int64_t r = static_cast<int64_t>(v) * dst / src;
  return static_cast<int>(std::clamp<int64_t>(r, 1, kCopyMax));
}

void ScalePixels(const vel::render::Sprite& s, const VelRect& r, int dw, int dh, uint32_t* out) {
  const int sw = r.right - r.left, sh = r.bottom - r.top;
  // At equal size the rows are copied bit for bit, which also keeps the colour stored under alpha
  // 0. The path below would turn such pixels into plain 0.
  if (sw == dw && sh == dh) {
    for (int y = 0; y < sh; ++y)
      std::memcpy(out + static_cast<size_t>(y) * dw,
                  s.pixels.data() + static_cast<size_t>(r.top + y) * s.nImageW + r.left, static_cast<size_t>(sw) * 4);
    return;
  }
  // Filtering runs on premultiplied pixels, so the hidden colour of transparent neighbours does
  // not bleed into the edges.
  std::vector<uint32_t> pre(static_cast<size_t>(sw) * sh);
  for (int y = 0; y < sh; ++y)
    vel::render::PremultiplyRow(pre.data() + static_cast<size_t>(y) * sw,
                                s.pixels.data() + static_cast<size_t>(r.top + y) * s.nImageW + r.left, sw, 0xFFFFFF);
  // Both images only wrap the buffers given here, so pre must outlive src, and the result lands
  // directly in out.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, pre.data(), sw * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, dw, dh, out, dw * 4);
  if (src != nullptr && dst != nullptr) {
    pixman_transform_t t;
    // Pixman's transform maps destination to source, hence source over destination: 100 pixels
    // shrunk to 50 give a factor of 2.
    pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(sw) / dw),
                                pixman_double_to_fixed(static_cast<double>(sh) / dh));
    pixman_image_set_transform(src, &t);
    pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);  // edges do not fade into nothing
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 0, dw, dh);
  }
  if (src) pixman_image_unref(src);
  if (dst) pixman_image_unref(dst);
  for (size_t i = 0, n = static_cast<size_t>(dw) * dh; i < n; ++i) out[i] = Unpremultiply(out[i]);
}

}  // namespace

VEL_API VelHandle VelSpriteCopy(VelHandle render, VelHandle src, const VelRect* rect, int dst_w, int dst_h,
                                int priority) {
  if (VelRenderGetActive() == 0 || render != VelRenderGetActive()) return 0;
  VEL_RESOLVE(s, vel::render::Sprites(), src, 0);
  if (dst_w <= 0 || dst_h <= 0 || dst_w > kCopyMax || dst_h > kCopyMax) return 0;
  // No rect means the whole image, not the source's current rcSource.
  const VelRect r = rect ? *rect : VelRect{0, 0, s->nImageW, s->nImageH};
  // A rect that is empty or reaches outside the image is refused, not clipped. ScalePixels indexes
  // the source rows without checks and relies on this.
  if (r.left < 0 || r.top < 0 || r.right > s->nImageW || r.bottom > s->nImageH || r.left >= r.right ||
      r.top >= r.bottom)
    return 0;
  const bool info = s->nKind == VEL_SPRITE_INFO || s->pixels.empty();
  auto copy = vel::render::SpriteMake(info ? VEL_SPRITE_INFO : VEL_SPRITE_IMAGE, dst_w, dst_h, !info);
  if (!copy) return 0;
  const int sw = r.right - r.left, sh = r.bottom - r.top;
  // The cell and stride scale by the same ratio as the rect, so a sheet stays a sheet: 100-wide
  // cells in a 300-wide rect copied to 150 become 50 wide.
  const int disp_w = ScaleMeasure(s->DisplayW(), dst_w, sw), disp_h = ScaleMeasure(s->DisplayH(), dst_h, sh);
  // The copy begins at its own first cell, and the min keeps the rect inside the new image when
  // the source cell was larger than the copied rect.
  copy->rcSource = VelRect{0, 0, std::min(disp_w, dst_w), std::min(disp_h, dst_h)};
  copy->bStrideSet = true;
  copy->nStrideW = ScaleMeasure(s->StrideW(), dst_w, sw);
  copy->nStrideH = ScaleMeasure(s->StrideH(), dst_h, sh);
  if (!info) ScalePixels(*s, r, dst_w, dst_h, copy->pixels.data());
  return vel::render::SpriteAdd(std::move(copy), priority);
}
