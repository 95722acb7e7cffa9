// Four premultiplied pixels back to straight colour on SSE2, exact to the table rule
// colour = a ? min(255, (pm * 255 + a/2) / a) : 0, alpha kept. Header-only so the tests can
// check it against that rule for every (alpha, pm) pair.
#pragma once

#include <emmintrin.h>

namespace vel::filter {

// pm: four pixels of B, G, R, A bytes. colour = trunc(pm * (255/a) + (floor(a/2) + 0.5)/a) in
// floats: (pm*255 + a/2 + 0.5)/a lies at least 0.5/a >= 1/510 from an integer, far beyond the
// float error (below 2^-11 for values up to 256, with 1/a within 2^-20), so the truncation is
// the integer quotient; values of 256 and more stay above 255. a = 0 gets zero factors and so
// colour 0; saturating packs give the min(255).
inline __m128i UnpremultiplyPixels4(__m128i pm) {
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i a = _mm_srli_epi32(pm, 24);
  const __m128 clear = _mm_castsi128_ps(_mm_cmpeq_epi32(a, _mm_setzero_si128()));
  // 1/a: the estimate and one Newton step, within 2^-20 of it.
  const __m128 af = _mm_cvtepi32_ps(_mm_or_si128(a, _mm_castps_si128(clear)));  // a = 0 -> -1, cleared below
  const __m128 r0 = _mm_rcp_ps(af);
  const __m128 r = _mm_andnot_ps(clear, _mm_mul_ps(r0, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(af, r0))));
  const __m128 k = _mm_mul_ps(r, _mm_set1_ps(255.0f));
  const __m128 c = _mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(_mm_srli_epi32(a, 1)), _mm_set1_ps(0.5f)), r);
  const auto colour = [&](__m128i v) { return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(v), k), c)); };
  const __m128i qb = colour(_mm_and_si128(pm, byte));
  const __m128i qg = colour(_mm_and_si128(_mm_srli_epi32(pm, 8), byte));
  const __m128i qr = colour(_mm_and_si128(_mm_srli_epi32(pm, 16), byte));
  // [b0..b3 r0..r3] and [g0..g3 a0..a3] -> pixel order.
  const __m128i br = _mm_packs_epi32(qb, qr), ga = _mm_packs_epi32(qg, a);
  const __m128i bg = _mm_unpacklo_epi16(br, ga), ra = _mm_unpackhi_epi16(br, ga);
  return _mm_packus_epi16(_mm_unpacklo_epi32(bg, ra), _mm_unpackhi_epi32(bg, ra));
}

}  // namespace vel::filter
