// SSE2 pixel loops and their scalar references (see blend.h).
#include "vel/render/blend.h"

#include <emmintrin.h>

#include <algorithm>

namespace vel::render {

namespace {

// ---- scalar pieces ------------------------------------------------------------------------

inline uint32_t Ch(uint32_t p, int sh) { return (p >> sh) & 255u; }
inline uint32_t Pack(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Tints first, then multiplies by alpha, rounding after each step. PremultiplyRow rounds in the
// same order, so pixels handled by its vector loop and by its scalar tail agree. Alpha itself is
// never tinted.
inline uint32_t PremulRef(uint32_t p, uint32_t kr, uint32_t kg, uint32_t kb) {
  uint32_t a = p >> 24;
  return Pack(a, Mul255(Mul255(Ch(p, 16), kr), a), Mul255(Mul255(Ch(p, 8), kg), a), Mul255(Mul255(Ch(p, 0), kb), a));
}

// The source is premultiplied, so opacity scales all four channels alike, which keeps each colour
// at or below its alpha.
inline uint32_t ScaleRef(uint32_t p, uint32_t op) {
  if (op == 255) return p;
  return Pack(Mul255(Ch(p, 24), op), Mul255(Ch(p, 16), op), Mul255(Ch(p, 8), op), Mul255(Ch(p, 0), op));
}

// Blends a premultiplied source into d and keeps d's alpha. In multiply, sc + 255 - sa stays
// within 0..255 only because sc <= sa; a transparent source gives factor 255 and leaves d alone.
// Half-transparent black (sa 128, sc 0) gives factor 127, so dc 200 becomes 100.
inline uint32_t BlendPixelRef(int mode, uint32_t d, uint32_t s) {
  uint32_t sa = s >> 24;
  uint32_t out = d & 0xFF000000u;
  for (int sh = 0; sh <= 16; sh += 8) {
    uint32_t dc = Ch(d, sh), sc = Ch(s, sh), r;
    switch (mode) {
      case kBlendSubtract: r = dc > sc ? dc - sc : 0; break;
      case kBlendMultiply: r = Mul255(dc, sc + 255 - sa); break;
      default: r = sc + Mul255(dc, 255 - sc); break;  // screen
    }
    out |= r << sh;
  }
  return out;
}

// The weights add up to 256, so a grey pixel keeps its value: 255 * 256 + 128, shifted by 8, is
// 255 again.
inline uint32_t Luma(uint32_t p) { return (Ch(p, 16) * 77 + Ch(p, 8) * 150 + Ch(p, 0) * 29 + 128) >> 8; }
// Here 256, not 255, stands for one: k = 256 returns c unchanged, while k = 218 turns 255 into
// 217.
inline uint32_t Scale8(uint32_t c, uint32_t k) { return (c * k + 128) >> 8; }

constexpr uint32_t kSepiaG = 218, kSepiaB = 169;
constexpr uint32_t kNightR = 115, kNightG = 140, kNightB = 205;

// ---- SSE2 pieces ----------------------------------------------------------------------------

inline __m128i Mul255x8(__m128i a, __m128i b) {  // 16-bit lanes holding bytes
  // Divides by 255 with rounding and no wider lanes. The largest case still fits 16 unsigned bits:
  // 255 * 255 + 128 = 65153, plus 65153 >> 8 = 254, makes 65407, and the last shift gives 255.
  __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Broadcasts each pixel's alpha over its four 16-bit lanes.
inline __m128i AlphaLanes(__m128i x) {
  x = _mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 3));
  return _mm_shufflehi_epi16(x, _MM_SHUFFLE(3, 3, 3, 3));
}

// The alpha lanes of a multiplier set to 255 (so alpha passes a multiply unchanged).
inline __m128i KeepAlpha(__m128i m) {
  const __m128i amask = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  return _mm_or_si128(_mm_andnot_si128(amask, m), _mm_and_si128(amask, _mm_set1_epi16(255)));
}

}  // namespace

// ---- premultiply ------------------------------------------------------------------------------

bool PremultiplyRowRef(uint32_t* dst, const uint32_t* src, int n, uint32_t rgb) {
  uint32_t kr = Ch(rgb, 16), kg = Ch(rgb, 8), kb = Ch(rgb, 0);
  bool opaque = true;
  for (int i = 0; i < n; ++i) {
    // The result says whether every source alpha was 255; an empty row counts as opaque.
    opaque = opaque && (src[i] >> 24) == 255;
    dst[i] = PremulRef(src[i], kr, kg, kb);
  }
  return opaque;
}

bool PremultiplyRow(uint32_t* dst, const uint32_t* src, int n, uint32_t rgb) {
  const __m128i zero = _mm_setzero_si128();
  // Modulator lanes (B, G, R, A = 255) for two pixels.
  __m128i k = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(rgb | 0xFF000000u)), zero);
  const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // Gathers the AND of all source alphas: one pixel below 255 clears a bit for good, so a single
  // compare after the loop answers for all the blocks, including the transparent ones that skip
  // the arithmetic.
  __m128i all_alpha = alpha_mask;
  // Multiplying by 255 gives back the same byte, so a white tint can skip that step without
  // changing the result.
  bool white = (rgb & 0xFFFFFFu) == 0xFFFFFFu;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    all_alpha = _mm_and_si128(all_alpha, p);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(p, alpha_mask), zero)) == 0xFFFF) {
      // Four transparent pixels (most of a text picture) premultiply to 0.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), zero);
      continue;
    }
    __m128i lo = _mm_unpacklo_epi8(p, zero), hi = _mm_unpackhi_epi8(p, zero);
    if (!white) {
      lo = Mul255x8(lo, k);
      hi = Mul255x8(hi, k);
    }
    // Colour lanes times alpha; the alpha lane times 255 stays alpha.
    lo = Mul255x8(lo, KeepAlpha(AlphaLanes(lo)));
    hi = Mul255x8(hi, KeepAlpha(AlphaLanes(hi)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
  bool opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all_alpha, alpha_mask), alpha_mask)) == 0xFFFF;
  // The call stands left of && on purpose: the other way round, a row already known not to be
  // opaque would leave its last one to three pixels unwritten.
  if (i < n) opaque = PremultiplyRowRef(dst + i, src + i, n - i, rgb) && opaque;
  return opaque;
}

// ---- blend modes --------------------------------------------------------------------------------

void BlendRowRef(int mode, uint32_t* dst, const uint32_t* src, int n, uint32_t opacity) {
  for (int i = 0; i < n; ++i) dst[i] = BlendPixelRef(mode, dst[i], ScaleRef(src[i], opacity));
}

// Takes four pixels at a time, two per register of 16-bit lanes, and leaves the remainder to
// BlendRowRef. Both paths must use the same formulas and rounding, or the last pixels of a row
// would differ from the rest.
void BlendRow(int mode, uint32_t* dst, const uint32_t* src, int n, uint32_t opacity) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i op = _mm_set1_epi16(static_cast<short>(opacity));
  const __m128i rgb_mask = _mm_set1_epi32(0x00FFFFFF);
  const __m128i alpha_mask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i c255 = _mm_set1_epi16(255);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    if (opacity != 255) {
      slo = Mul255x8(slo, op);
      shi = Mul255x8(shi, op);
    }
    __m128i r;
    if (mode == kBlendSubtract) {
      // Clearing the source alpha makes the saturating subtraction take 0 from the destination
      // alpha, while colours stop at 0 instead of wrapping.
      r = _mm_subs_epu8(d, _mm_and_si128(_mm_packus_epi16(slo, shi), rgb_mask));
    } else {
      __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
      __m128i rlo, rhi;
      if (mode == kBlendMultiply) {
        // d * (s + 255 - sa)
        rlo = Mul255x8(dlo, _mm_sub_epi16(_mm_add_epi16(slo, c255), AlphaLanes(slo)));
        rhi = Mul255x8(dhi, _mm_sub_epi16(_mm_add_epi16(shi, c255), AlphaLanes(shi)));
      } else {
        // s + d * (255 - s)
        rlo = _mm_add_epi16(slo, Mul255x8(dlo, _mm_sub_epi16(c255, slo)));
        rhi = _mm_add_epi16(shi, Mul255x8(dhi, _mm_sub_epi16(c255, shi)));
      }
      // The alpha lanes went through the colour formula too, so their result is dropped and d's
      // own alpha put back.
      r = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(rlo, rhi), rgb_mask), _mm_and_si128(d, alpha_mask));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), r);
  }
  if (i < n) BlendRowRef(mode, dst + i, src + i, n - i, opacity);
}

// ---- colour filters -------------------------------------------------------------------------------

void FilterRowRef(uint32_t filters, uint32_t* px, int n) {
  for (int i = 0; i < n; ++i) {
    uint32_t p = px[i], a = p >> 24, r = Ch(p, 16), g = Ch(p, 8), b = Ch(p, 0);
    if (filters & (1u << 1)) r = g = b = Luma(Pack(a, r, g, b));
    if (filters & (1u << 2)) {
      uint32_t y = Luma(Pack(a, r, g, b));
      r = y;
      g = Scale8(y, kSepiaG);
      b = Scale8(y, kSepiaB);
    }
    if (filters & (1u << 3)) {
      r = 255 - r;
      g = 255 - g;
      b = 255 - b;
    }
    if (filters & (1u << 4)) {
      r = Scale8(r, kNightR);
      g = Scale8(g, kNightG);
      b = Scale8(b, kNightB);
    }
    px[i] = Pack(a, r, g, b);
  }
}

namespace {

// Luma of two pixels (16-bit lanes B,G,R,A each) broadcast over their B,G,R lanes, alpha kept.
inline __m128i LumaLanes(__m128i x) {
  const __m128i w = _mm_setr_epi16(29, 150, 77, 0, 29, 150, 77, 0);
  __m128i m = _mm_madd_epi16(x, w);  // (29b + 150g), (77r) per pixel in 32-bit halves
  // Swaps the two 32-bit halves of each pixel and adds them, so both halves hold the full weighted
  // sum.
  m = _mm_add_epi32(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
  m = _mm_srli_epi32(_mm_add_epi32(m, _mm_set1_epi32(128)), 8);  // luma in both halves
  __m128i y = _mm_packs_epi32(m, m);                               // y0 y0 y1 y1 (twice)
  y = _mm_unpacklo_epi16(y, y);                                    // y0 x4, y1 x4
  const __m128i amask = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
  return _mm_or_si128(_mm_andnot_si128(amask, y), _mm_and_si128(amask, x));
}

// k may be as large as 256: 255 * 256 + 128 = 65408 still fits an unsigned 16-bit lane, and such a
// lane passes through unchanged.
inline __m128i Scale8x8(__m128i x, __m128i k) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(x, k), _mm_set1_epi16(128)), 8);
}

}  // namespace

void FilterRow(uint32_t filters, uint32_t* px, int n) {
  // Only bits 1 to 4 select a filter; with none of them set the row is left untouched.
  if ((filters & 0x1Eu) == 0) return;
  const __m128i zero = _mm_setzero_si128();
  // Lanes run B, G, R, A. Red keeps the luma and alpha must not change, so both get the neutral
  // factor 256.
  const __m128i sepia = _mm_setr_epi16(kSepiaB, kSepiaG, 256, 256, kSepiaB, kSepiaG, 256, 256);
  const __m128i night = _mm_setr_epi16(kNightB, kNightG, kNightR, 256, kNightB, kNightG, kNightR, 256);
  const __m128i neg = _mm_setr_epi16(255, 255, 255, 0, 255, 255, 255, 0);
  // With neg this computes 255 - x in the colour lanes and 0 + x in the alpha lane, without a
  // separate mask.
  const __m128i negsign = _mm_setr_epi16(-1, -1, -1, 1, -1, -1, -1, 1);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
    __m128i h[2] = {_mm_unpacklo_epi8(p, zero), _mm_unpackhi_epi8(p, zero)};
    for (__m128i& x : h) {
      if (filters & (1u << 1)) x = LumaLanes(x);
      if (filters & (1u << 2)) x = Scale8x8(LumaLanes(x), sepia);
      if (filters & (1u << 3)) x = _mm_add_epi16(neg, _mm_mullo_epi16(x, negsign));
      if (filters & (1u << 4)) x = Scale8x8(x, night);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), _mm_packus_epi16(h[0], h[1]));
  }
  if (i < n) FilterRowRef(filters, px + i, n - i);
}

// Replaces each block of 4 * level pixels square by its average, in place. Blocks at the right and
// bottom edges are cut to the image: at level 1 a width of 10 gives blocks of 4, 4 and 2. Each
// block is summed completely before it is filled, so no average sees pixels already replaced.
void MosaicImage(uint32_t* px, int w, int h, int level) {
  if (level < 1 || w <= 0 || h <= 0) return;
  int bs = 4 * level;
  for (int by = 0; by < h; by += bs) {
    int bh = std::min(bs, h - by);
    for (int bx = 0; bx < w; bx += bs) {
      int bw = std::min(bs, w - bx);
      // 64 bits are needed because a colour sum grows by up to 255 * 255 = 65025 per pixel and
      // would pass 32 bits at about 66,000 pixels.
      uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
      for (int y = by; y < by + bh; ++y)
        for (int x = bx; x < bx + bw; ++x) {
          uint32_t p = px[static_cast<size_t>(y) * w + x], a = p >> 24;
          sa += a;
          // Weighting by alpha keeps the hidden colour of transparent pixels out of the average:
          // one opaque red and one transparent pixel give alpha 128 with red still 255.
          sr += Ch(p, 16) * a;
          sg += Ch(p, 8) * a;
          sb += Ch(p, 0) * a;
        }
      uint64_t cnt = static_cast<uint64_t>(bw) * bh;
      uint32_t v = 0;
      // A fully transparent block has no weight to divide by and becomes 0. Otherwise alpha is
      // averaged over the pixel count and colours over the alpha sum, with half the divisor added
      // to round to nearest.
      if (sa != 0) {
        v = Pack(static_cast<uint32_t>((sa + cnt / 2) / cnt), static_cast<uint32_t>((sr + sa / 2) / sa),
                 static_cast<uint32_t>((sg + sa / 2) / sa), static_cast<uint32_t>((sb + sa / 2) / sa));
      }
      for (int y = by; y < by + bh; ++y) std::fill(px + static_cast<size_t>(y) * w + bx, px + static_cast<size_t>(y) * w + bx + bw, v);
    }
  }
}

}  // namespace vel::render
