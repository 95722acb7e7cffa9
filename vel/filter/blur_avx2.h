// The blurs' inner loops eight pixels at a time on AVX2, chosen at run time; the SSE2 loops
// stay for other machines and for the tails. Every function here gives the bytes its SSE2 twin
// gives.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include <vel/api.h>

// On by default; off, the blurs keep to their SSE2 loops (the tests check both).
VEL_API void VelFilterAvx2Enable(int on);

namespace vel::filter {

inline bool Avx2Available() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
bool Avx2Enabled();
inline bool UseAvx2() { return Avx2Enabled() && Avx2Available(); }

// floor(s / n) on 16-bit lanes as mulhi(s, mul) >> shift, or s itself (n = 1).
struct Div16Params {
  uint16_t mul;
  int shift;
  bool identity;
};

// n straight pixels -> premultiplied bytes, eight at a time; the number done (a multiple of 8).
int PremultiplyRowAvx2(const uint32_t* src, uint8_t* dst, int n);

// BoxRow16 of blur.cpp: the row blurred across, `cols` pixels rounded up to 4 written.
void BoxRow16Avx2(const uint8_t* p, int cols, int a, Div16Params dx, uint16_t half, uint8_t* out);

// The first groups of BoxColumns16 of blur.cpp, eight pixels a step while whole ones fit; the
// byte offset reached, from which the SSE2 loop goes on.
size_t BoxColumns16Avx2(uint16_t* sum, size_t stride, const uint8_t* enter, const uint8_t* leave, Div16Params dy,
                        uint32_t* out, int cols);

// The first bytes of GaussRow of blur.cpp, sixteen a step; the byte offset reached.
size_t GaussRowAvx2(const uint8_t* centre, const uint8_t* const* lo, const uint8_t* const* hi, const uint16_t* w,
                    int r, uint8_t* out, size_t n);

// n premultiplied pixels (bytes) back to straight ones, eight at a time; the number done.
int UnpremultiplyRowAvx2(const uint8_t* pm, uint32_t* out, int n);

// Eight premultiplied pixels back to straight colour, as UnpremultiplyPixels4 does four.
__attribute__((target("avx2"))) inline __m256i UnpremultiplyPixels8(__m256i pm) {
  const __m256i byte = _mm256_set1_epi32(0xFF);
  const __m256i a = _mm256_srli_epi32(pm, 24);
  const __m256 clear = _mm256_castsi256_ps(_mm256_cmpeq_epi32(a, _mm256_setzero_si256()));
  const __m256 af = _mm256_cvtepi32_ps(_mm256_or_si256(a, _mm256_castps_si256(clear)));
  const __m256 r0 = _mm256_rcp_ps(af);
  const __m256 r =
      _mm256_andnot_ps(clear, _mm256_mul_ps(r0, _mm256_sub_ps(_mm256_set1_ps(2.0f), _mm256_mul_ps(af, r0))));
  const __m256 k = _mm256_mul_ps(r, _mm256_set1_ps(255.0f));
  const __m256 c = _mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(a, 1)), _mm256_set1_ps(0.5f)), r);
  const __m256i qb = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(pm, byte)), k), c));
  const __m256i qg = _mm256_cvttps_epi32(
      _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(pm, 8), byte)), k), c));
  const __m256i qr = _mm256_cvttps_epi32(
      _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(pm, 16), byte)), k), c));
  // Per 128-bit half, as on SSE2: [b r] and [g a] words -> pixel order.
  const __m256i br = _mm256_packs_epi32(qb, qr), ga = _mm256_packs_epi32(qg, a);
  const __m256i bg = _mm256_unpacklo_epi16(br, ga), ra = _mm256_unpackhi_epi16(br, ga);
  return _mm256_packus_epi16(_mm256_unpacklo_epi32(bg, ra), _mm256_unpackhi_epi32(bg, ra));
}

}  // namespace vel::filter
