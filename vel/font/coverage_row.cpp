// Glyph coverage rows (see coverage_row.h). Text is drawn into transparent sprites, so most
// pixels take one of the cases without a division (nothing, a plain write, or OVER onto an
// opaque pixel); four pixels go at once and only lanes onto partly transparent pixels are
// finished by the scalar rule.
#include "vel/font/coverage_row.h"
#include "vel/font/font_control.h"

#include <emmintrin.h>

#include <cstring>

namespace vel::font {

namespace {

inline uint32_t Load4(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Four coverage bytes as 32-bit lanes.
inline __m128i Lanes(uint32_t cov) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(cov)), zero), zero);
}

inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// OVER on four pixels; lanes onto a partly transparent pixel at a partial coverage are left
// for the scalar rule and flagged in the returned mask bits (bit k = pixel k).
inline __m128i Over4(__m128i d, __m128i c16, __m128i c32, __m128i a, int* general) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ff = _mm_set1_epi32(255);
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i da = _mm_srli_epi32(d, 24);
  const __m128i a0 = _mm_cmpeq_epi32(a, zero), a255 = _mm_cmpeq_epi32(a, ff);
  const __m128i da0 = _mm_cmpeq_epi32(da, zero), da255 = _mm_cmpeq_epi32(da, ff);
  const __m128i set = _mm_or_si128(_mm_slli_epi32(a, 24), c32);
  // Onto opaque: (c * a + d * (255 - a) + 128) per colour channel, rounded as Mul255 does.
  const __m128i a3 = _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(a, 8)), _mm_slli_epi32(a, 16));
  const __m128i alo = _mm_unpacklo_epi8(a3, zero), ahi = _mm_unpackhi_epi8(a3, zero);
  const __m128i dlo = _mm_unpacklo_epi8(d, zero), dhi = _mm_unpackhi_epi8(d, zero);
  const __m128i k128 = _mm_set1_epi16(128);
  __m128i tlo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c16, alo), _mm_mullo_epi16(dlo, _mm_sub_epi16(c255, alo))), k128);
  __m128i thi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c16, ahi), _mm_mullo_epi16(dhi, _mm_sub_epi16(c255, ahi))), k128);
  tlo = _mm_srli_epi16(_mm_add_epi16(tlo, _mm_srli_epi16(tlo, 8)), 8);
  thi = _mm_srli_epi16(_mm_add_epi16(thi, _mm_srli_epi16(thi, 8)), 8);
  const __m128i onto_opaque = _mm_or_si128(_mm_packus_epi16(tlo, thi), _mm_set1_epi32(static_cast<int>(0xFF000000u)));
  __m128i r = Select(_mm_or_si128(a255, da0), set, onto_opaque);
  r = Select(a0, d, r);
  const __m128i easy = _mm_or_si128(_mm_or_si128(a0, a255), _mm_or_si128(da0, da255));
  *general = ~_mm_movemask_ps(_mm_castsi128_ps(easy)) & 15;
  return r;
}

}  // namespace

void CoverageRowRef(uint32_t* d, const uint8_t* fill, const uint8_t* edge, int n, uint32_t rgb, uint32_t edge_rgb) {
  for (int i = 0; i < n; ++i) {
    uint32_t fa = fill[i];
    if (fa == 255) {
      d[i] = 0xFF000000u | (rgb & 0xFFFFFF);
      continue;
    }
    if (edge != nullptr) Over(d + i, edge_rgb, edge[i]);
    Over(d + i, rgb, fa);
  }
}

void CoverageRow(uint32_t* d, const uint8_t* fill, const uint8_t* edge, int n, uint32_t rgb, uint32_t edge_rgb) {
  rgb &= 0xFFFFFF;
  edge_rgb &= 0xFFFFFF;
  const __m128i zero = _mm_setzero_si128();
  const __m128i c32 = _mm_set1_epi32(static_cast<int>(rgb)), e32 = _mm_set1_epi32(static_cast<int>(edge_rgb));
  const __m128i c16 = _mm_unpacklo_epi8(c32, zero), e16 = _mm_unpacklo_epi8(e32, zero);
  const __m128i solid = _mm_set1_epi32(static_cast<int>(0xFF000000u | rgb));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const uint32_t f4 = Load4(fill + i), e4 = edge ? Load4(edge + i) : 0;
    if ((f4 | e4) == 0) continue;
    if (f4 == 0xFFFFFFFFu) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), solid);
      continue;
    }
    alignas(16) uint32_t was[4], now[4];
    __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    int general = 0;
    if (e4 != 0) {
      _mm_store_si128(reinterpret_cast<__m128i*>(was), px);
      px = Over4(px, e16, e32, Lanes(e4), &general);
      if (general) {
        _mm_store_si128(reinterpret_cast<__m128i*>(now), px);
        for (int k = 0; k < 4; ++k)
          if (general >> k & 1) {
            now[k] = was[k];
            Over(now + k, edge_rgb, edge[i + k]);
          }
        px = _mm_load_si128(reinterpret_cast<const __m128i*>(now));
      }
    }
    if (f4 != 0) {
      _mm_store_si128(reinterpret_cast<__m128i*>(was), px);
      px = Over4(px, c16, c32, Lanes(f4), &general);
      if (general) {
        _mm_store_si128(reinterpret_cast<__m128i*>(now), px);
        for (int k = 0; k < 4; ++k)
          if (general >> k & 1) {
            now[k] = was[k];
            Over(now + k, rgb, fill[i + k]);
          }
        px = _mm_load_si128(reinterpret_cast<const __m128i*>(now));
      }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), px);
  }
  if (i < n) CoverageRowRef(d + i, fill + i, edge ? edge + i : nullptr, n - i, rgb, edge_rgb);
}

}  // namespace vel::font

VEL_API void VelFontTestCoverageRow(int impl, uint32_t* d, const uint8_t* fill, const uint8_t* edge, int n,
                                    uint32_t rgb, uint32_t edge_rgb) {
  if (d == nullptr || fill == nullptr || n <= 0) return;
  if (impl == 0)
    vel::font::CoverageRowRef(d, fill, edge, n, rgb, edge_rgb);
  else
    vel::font::CoverageRow(d, fill, edge, n, rgb, edge_rgb);
}
