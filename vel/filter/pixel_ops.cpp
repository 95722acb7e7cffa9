// Pixel operations that work pixel by pixel: source-over mixing, channel copies, alpha masks,
// alpha copies, deletes by alpha and single pixels.
#include <vel/filter.h>

#include <cstring>

#include "vel/core/handle_table.h"
#include "vel/filter/filter_internal.h"

using vel::filter::Clip;
using vel::filter::ClipBox;
using vel::filter::ClipBoxes;
using vel::filter::Div255;
using vel::render::Sprite;
using vel::render::Sprites;

namespace vel::filter {

// The first call builds both tables; the language makes that initialisation run once even when
// threads race. They are never freed, so the reference stays valid until the process ends. Both
// directions round to nearest, yet a round trip can lose a step: premul[128][200] = (25600 + 127)
// / 255 = 100, and unpremul[128][100] = (25500 + 64) / 128 = 199.
const AlphaTables& Tables() {
  static const AlphaTables* tables = [] {
    auto* t = new AlphaTables;
    for (uint32_t a = 0; a < 256; ++a)
      for (uint32_t v = 0; v < 256; ++v) {
        t->premul[a][v] = static_cast<uint8_t>(Div255(v * a));
        // Alpha 0 is tested first because it would be the divisor. The min matters where a
        // premultiplied value exceeds its alpha: a = 100, v = 200 gives 510, which the cast to a
        // byte would wrap.
        t->unpremul[a][v] = a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (v * 255 + a / 2) / a));
      }
    return t;
  }();
  return *tables;
}

}  // namespace vel::filter

namespace {

// The source rows of a clipped box, copied aside when src and dst are one sprite so that
// overlapping boxes read the old pixels. Row y of the box starts at Row(y).
class SourceBox {
 public:
  // The box must not be empty when `same` is set, since an empty copy_ is what tells Row() to read
  // the sprite directly; callers return on an empty clip first. The sprite is held by reference
  // and has to outlive this object.
  SourceBox(const Sprite& s, bool same, const Clip& c) : s_(s), c_(c) {
    if (!same) return;
    const int64_t w = c.x1 - c.x0;
    copy_.resize(static_cast<size_t>(w * (c.y1 - c.y0)));
    for (int64_t y = c.y0; y < c.y1; ++y)
      std::memcpy(copy_.data() + (y - c.y0) * w, s.pixels.data() + y * s.nImageW + c.x0, w * 4);
  }
  // y is a source row in [c.y0, c.y1), not an index from 0, while the pointer already stands at
  // column c.x0, so callers count x from 0.
  const uint32_t* Row(int64_t y) const {
    if (copy_.empty()) return s_.pixels.data() + y * s_.nImageW + c_.x0;
    return copy_.data() + (y - c_.y0) * (c_.x1 - c_.x0);
  }

 private:
  const Sprite& s_;
  Clip c_;
  std::vector<uint32_t> copy_;
};

// Source-over on straight colours. A and B are the two pixels' shares of the result, scaled by 255
// * 255, and S is their sum. White at alpha 128 over opaque black: A = 32640, B = 32385, S =
// 65025, so alpha is 255 and each colour (255 * 32640 + 32512) / 65025 = 128.
inline uint32_t Mix(uint32_t d, uint32_t s) {
  const uint32_t sa = s >> 24;
  if (sa == 255) return s;
  if (sa == 0) return d;
  const uint32_t da = d >> 24;
  // With sa = 0 already returned, S is at least 255 and can divide. The largest numerator below,
  // 255 * 65025 + 32512, fits in 32 bits.
  const uint32_t A = sa * 255, B = da * (255 - sa), S = A + B;
  uint32_t out = vel::filter::Div255(S) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t sc = s >> shift & 0xFF, dc = d >> shift & 0xFF;
    out |= ((sc * A + dc * B + S / 2) / S) << shift;
  }
  return out;
}

}  // namespace

VEL_API int VelMixSpriteToSprite(VelHandle dst, int dx, int dy, int w, int h, VelHandle src, int sx, int sy) {
  VEL_RESOLVE(d, Sprites(), dst, 0);
  VEL_RESOLVE(s, Sprites(), src, 0);
  if (!vel::filter::Usable(*d) || !vel::filter::Usable(*s)) return 0;
  // The clip stays in source coordinates. With dx = -5, sx = 0 and w = 10, ox is -5 and x0 becomes
  // 5, so source columns 5 to 9 land on destination columns 0 to 4.
  const Clip c = ClipBoxes(dx, dy, w, h, sx, sy, s->nImageW, s->nImageH, d->nImageW, d->nImageH);
  if (c.Empty()) return 1;
  const SourceBox box(*s, d == s, c);
  for (int64_t y = c.y0; y < c.y1; ++y) {
    const uint32_t* in = box.Row(y);
    uint32_t* out = d->pixels.data() + (y + c.oy) * d->nImageW + c.x0 + c.ox;
    for (int64_t x = 0; x < c.x1 - c.x0; ++x) out[x] = Mix(out[x], in[x]);
  }
  d->Touch();
  return 1;
}

VEL_API int VelCopySpriteToSpriteChannel(VelHandle dst, int dx, int dy, int dch, VelHandle src, int sx, int sy, int w, int h, int sch) {
  VEL_RESOLVE(d, Sprites(), dst, 0);
  VEL_RESOLVE(s, Sprites(), src, 0);
  if (!vel::filter::Usable(*d) || !vel::filter::Usable(*s)) return 0;
  // Channel 0 is the low byte and 3 the alpha. Checking here also keeps the shifts below within 32
  // bits.
  if (dch < 0 || dch > 3 || sch < 0 || sch > 3) return 0;
  const Clip c = ClipBoxes(dx, dy, w, h, sx, sy, s->nImageW, s->nImageH, d->nImageW, d->nImageH);
  if (c.Empty()) return 1;
  const SourceBox box(*s, d == s, c);
  const int ds = dch * 8, ss = sch * 8;
  // For dch = 2 this is 0xFF00FFFF: the other three bytes survive, and colours are not rescaled
  // when the alpha is replaced.
  const uint32_t keep = ~(0xFFu << ds);
  for (int64_t y = c.y0; y < c.y1; ++y) {
    const uint32_t* in = box.Row(y);
    uint32_t* out = d->pixels.data() + (y + c.oy) * d->nImageW + c.x0 + c.ox;
    for (int64_t x = 0; x < c.x1 - c.x0; ++x) out[x] = (out[x] & keep) | (in[x] >> ss & 0xFF) << ds;
  }
  d->Touch();
  return 1;
}

// The low byte of each mask pixel scales the alpha already there instead of replacing it, so
// applying a mask twice fades twice: 200 under 128 becomes 100, then 50. Colour stays even where
// alpha reaches 0. The mask's rows are mask_w pixels apart, without padding.
VEL_API int VelSpriteMaskAlpha(VelHandle dst, int dx, int dy, int w, int h, const uint32_t* mask, int mask_w, int mask_h, int sx, int sy) {
  VEL_RESOLVE(d, Sprites(), dst, 0);
  if (!vel::filter::Usable(*d) || mask == nullptr || mask_w <= 0 || mask_h <= 0) return 0;
  const Clip c = ClipBoxes(dx, dy, w, h, sx, sy, mask_w, mask_h, d->nImageW, d->nImageH);
  if (c.Empty()) return 1;
  for (int64_t y = c.y0; y < c.y1; ++y) {
    const uint32_t* m = mask + y * mask_w + c.x0;
    uint32_t* out = d->pixels.data() + (y + c.oy) * d->nImageW + c.x0 + c.ox;
    for (int64_t x = 0; x < c.x1 - c.x0; ++x) {
      const uint32_t a = Div255((out[x] >> 24) * (m[x] & 0xFF));
      out[x] = (out[x] & 0xFFFFFFu) | a << 24;
    }
  }
  d->Touch();
  return 1;
}

// Overwrites the area common to both sprites, aligned at their top left corners, with the source's
// colour and its alpha scaled by alpha / 255. At 255 the pixels are copied exactly, as Div255(a *
// 255) = a.
VEL_API int VelAlphaCopyFilter(VelHandle dst, VelHandle src, int alpha) {
  VEL_RESOLVE(d, Sprites(), dst, 0);
  VEL_RESOLVE(s, Sprites(), src, 0);
  if (!vel::filter::Usable(*d) || !vel::filter::Usable(*s)) return 0;
  const uint32_t k = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
  const int w = std::min(d->nImageW, s->nImageW), h = std::min(d->nImageH, s->nImageH);
  // Pixel (x, y) reads only (x, y): the same sprite needs no copy.
  for (int y = 0; y < h; ++y) {
    const uint32_t* in = s->pixels.data() + static_cast<size_t>(y) * s->nImageW;
    uint32_t* out = d->pixels.data() + static_cast<size_t>(y) * d->nImageW;
    for (int x = 0; x < w; ++x) out[x] = (in[x] & 0xFFFFFFu) | Div255((in[x] >> 24) * k) << 24;
  }
  d->Touch();
  return 1;
}

namespace {

// `clear` gets a pixel's alpha, 0 to 255; where it holds, the whole pixel becomes 0, colour
// included. ClipBox leaves ox and oy at 0, so the clip's coordinates index the sprite directly.
template <class Test>
int DeleteBy(VelHandle dst, int dx, int dy, int w, int h, Test clear) {
  std::shared_ptr<Sprite> d = Sprites().Get(dst);
  if (d == nullptr || !vel::filter::Usable(*d)) return 0;
  const Clip c = ClipBox(dx, dy, w, h, d->nImageW, d->nImageH);
  if (c.Empty()) return 1;
  for (int64_t y = c.y0; y < c.y1; ++y) {
    uint32_t* row = d->pixels.data() + y * d->nImageW;
    for (int64_t x = c.x0; x < c.x1; ++x)
      if (clear(row[x] >> 24)) row[x] = 0;
  }
  d->Touch();
  return 1;
}

}  // namespace

// Alpha does not change here; what goes is colour left under zero alpha, such as 0x00FF8040, which
// VelGetPixel or a channel copy would still read.
VEL_API int VelSpriteDeleteNoAlpha(VelHandle dst, int dx, int dy, int w, int h) {
  return DeleteBy(dst, dx, dy, w, h, [](uint32_t a) { return a == 0; });
}

// Only fully opaque pixels survive; even alpha 254 is cleared, which leaves hard edges.
VEL_API int VelSpriteDeleteNoAlpha255(VelHandle dst, int dx, int dy, int w, int h) {
  return DeleteBy(dst, dx, dy, w, h, [](uint32_t a) { return a != 255; });
}

// A result of 0 is ambiguous: it is also the value of a pixel that is wholly zero.
VEL_API uint32_t VelGetPixel(VelHandle sprite, int x, int y) {
  VEL_RESOLVE(s, Sprites(), sprite, 0);
  if (!vel::filter::Usable(*s) || x < 0 || y < 0 || x >= s->nImageW || y >= s->nImageH) return 0;
  return s->pixels[static_cast<size_t>(y) * s->nImageW + x];
}

VEL_API int VelSetPixel(VelHandle sprite, int x, int y, uint32_t argb) {
  VEL_RESOLVE(s, Sprites(), sprite, 0);
  if (!vel::filter::Usable(*s)) return 0;
  // A point outside the image counts as clipped away and succeeds, like an empty box in the
  // operations above; only an unusable sprite fails.
  if (x < 0 || y < 0 || x >= s->nImageW || y >= s->nImageH) return 1;
  s->pixels[static_cast<size_t>(y) * s->nImageW + x] = argb;
  s->Touch();
  return 1;
}
