// The blurs' AVX2 loops. Only functions marked for AVX2 live here (no lambdas: they would
// not carry the target), and only UseAvx2() callers reach them.
#include "vel/filter/blur_avx2.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<bool> g_avx2_on{true};
}  // namespace

VEL_API void VelFilterAvx2Enable(int on) { g_avx2_on.store(on != 0, std::memory_order_relaxed); }

namespace vel::filter {

bool Avx2Enabled() { return g_avx2_on.load(std::memory_order_relaxed); }

namespace {

#define VEL_AVX2 __attribute__((target("avx2")))

VEL_AVX2 inline __m256i Div16(__m256i s, Div16Params d, __m256i mul, __m128i shift) {
  return d.identity ? s : _mm256_srl_epi16(_mm256_mulhi_epu16(s, mul), shift);
}
VEL_AVX2 inline __m128i Div16(__m128i s, Div16Params d, __m128i mul, __m128i shift) {
  return d.identity ? s : _mm_srl_epi16(_mm_mulhi_epu16(s, mul), shift);
}

// c * a per 16-bit channel, the alpha lane times 255, rounded by div255: two pixels per half.
VEL_AVX2 inline __m256i Premultiply16(__m256i c) {
  const __m256i rgb = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
  const __m256i a255 = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
  __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF);
  a = _mm256_or_si256(_mm256_and_si256(a, rgb), a255);
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(c, a), _mm256_set1_epi16(127));
  return _mm256_srli_epi16(_mm256_mulhi_epu16(t, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}

}  // namespace

VEL_AVX2 int PremultiplyRowAvx2(const uint32_t* src, uint8_t* dst, int n) {
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i lo = Premultiply16(_mm256_unpacklo_epi8(p, zero));
    const __m256i hi = Premultiply16(_mm256_unpackhi_epi8(p, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + size_t(i) * 4), _mm256_packus_epi16(lo, hi));
  }
  return i;
}

// As BoxRow16: the window's sum moves by the differences of entering and leaving pixels, spread
// as prefix sums; each 128-bit half takes four pixels, the upper half starting from the lower
// half's last sum.
VEL_AVX2 void BoxRow16Avx2(const uint8_t* p, int cols, int a, Div16Params dx, uint16_t half, uint8_t* out) {
  const __m128i z = _mm_setzero_si128();
  const __m256i z8 = _mm256_setzero_si256();
  const __m256i mul = _mm256_set1_epi16(static_cast<short>(dx.mul));
  const __m128i mul4 = _mm_set1_epi16(static_cast<short>(dx.mul));
  const __m128i shift = _mm_cvtsi32_si128(dx.shift);
  __m128i acc = z;
  for (int i = 1; i <= 2 * a + 1; ++i) {
    int v;
    std::memcpy(&v, p + size_t(i) * 4, 4);
    acc = _mm_add_epi16(acc, _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), z));
  }
  // The window's sum for pixel x, with the rounding's n/2, in every quarter.
  __m128i s4 = _mm_add_epi16(_mm_unpacklo_epi64(acc, acc), _mm_set1_epi16(static_cast<short>(half)));
  __m256i s = _mm256_broadcastsi128_si256(s4);
  const uint8_t* enter = p + size_t(2 * a + 2) * 4;
  const uint8_t* leave = p + 4;
  const int cols4 = (cols + 3) & ~3;
  int x = 0;
  for (; x + 8 <= cols4; x += 8) {
    const __m256i ve = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(enter + size_t(x) * 4));
    const __m256i vl = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(leave + size_t(x) * 4));
    const __m256i d01 = _mm256_sub_epi16(_mm256_unpacklo_epi8(ve, z8), _mm256_unpacklo_epi8(vl, z8));  // x, x+1 | x+4, x+5
    const __m256i d23 = _mm256_sub_epi16(_mm256_unpackhi_epi8(ve, z8), _mm256_unpackhi_epi8(vl, z8));  // x+2, x+3 | x+6, x+7
    const __m256i t01 = _mm256_add_epi16(d01, _mm256_shuffle_epi32(d01, 0x4E));
    const __m256i t23 = _mm256_add_epi16(d23, _mm256_shuffle_epi32(d23, 0x4E));
    const __m256i total = _mm256_add_epi16(t01, t23);  // each half's four differences
    const __m256i base = _mm256_add_epi16(s, _mm256_permute2x128_si256(total, total, 0x08));
    const __m256i s01 = _mm256_add_epi16(base, _mm256_slli_si256(d01, 8));
    const __m256i s23 = _mm256_add_epi16(base, _mm256_add_epi16(t01, _mm256_slli_si256(d23, 8)));
    const __m256i next = _mm256_add_epi16(base, total);
    s = _mm256_permute2x128_si256(next, next, 0x11);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(x) * 4),
                        _mm256_packus_epi16(Div16(s01, dx, mul, shift), Div16(s23, dx, mul, shift)));
  }
  if (x < cols4) {
    s4 = _mm256_castsi256_si128(s);
    const __m128i ve = _mm_loadu_si128(reinterpret_cast<const __m128i*>(enter + size_t(x) * 4));
    const __m128i vl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leave + size_t(x) * 4));
    const __m128i d01 = _mm_sub_epi16(_mm_unpacklo_epi8(ve, z), _mm_unpacklo_epi8(vl, z));
    const __m128i d23 = _mm_sub_epi16(_mm_unpackhi_epi8(ve, z), _mm_unpackhi_epi8(vl, z));
    const __m128i t01 = _mm_add_epi16(d01, _mm_shuffle_epi32(d01, 0x4E));
    const __m128i s01 = _mm_add_epi16(s4, _mm_slli_si128(d01, 8));
    const __m128i s23 = _mm_add_epi16(_mm_add_epi16(s4, t01), _mm_slli_si128(d23, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4),
                     _mm_packus_epi16(Div16(s01, dx, mul4, shift), Div16(s23, dx, mul4, shift)));
  }
}

// The sums keep BoxColumns16's layout: per 16 bytes of row, the words of its first eight bytes,
// then of its last eight. A 256-bit step takes two such groups: the packed result comes out as
// pixels 0-1, 4-5, 2-3, 6-7 and one permute puts it in order.
VEL_AVX2 size_t BoxColumns16Avx2(uint16_t* sum, size_t stride, const uint8_t* enter, const uint8_t* leave,
                                 Div16Params dy, uint32_t* out, int cols) {
  const __m256i mul = _mm256_set1_epi16(static_cast<short>(dy.mul));
  const __m128i shift = _mm_cvtsi32_si128(dy.shift);
  size_t j = 0;
  for (; j + 32 <= stride && j / 4 + 8 <= size_t(cols); j += 32) {
    __m256i* g0 = reinterpret_cast<__m256i*>(sum + j);
    __m256i* g1 = reinterpret_cast<__m256i*>(sum + j + 16);
    const __m256i s0 = _mm256_loadu_si256(g0), s1 = _mm256_loadu_si256(g1);
    const __m256i pm =
        _mm256_permute4x64_epi64(_mm256_packus_epi16(Div16(s0, dy, mul, shift), Div16(s1, dy, mul, shift)), 0xD8);
    // Opaque pixels are their own straight colour, clear ones 0: whole groups of either (most of
    // a backdrop, the space around a figure) skip the division.
    const __m256i alpha = _mm256_and_si256(pm, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
    __m256i px = pm;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(static_cast<int>(0xFF000000u)))) != -1)
      px = _mm256_testz_si256(alpha, alpha) ? _mm256_setzero_si256() : UnpremultiplyPixels8(pm);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j / 4), px);
    if (!enter) continue;
    const __m256i e0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(enter + j)));
    const __m256i e1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(enter + j + 16)));
    const __m256i l0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(leave + j)));
    const __m256i l1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(leave + j + 16)));
    _mm256_storeu_si256(g0, _mm256_sub_epi16(_mm256_add_epi16(s0, e0), l0));
    _mm256_storeu_si256(g1, _mm256_sub_epi16(_mm256_add_epi16(s1, e1), l1));
  }
  return j;
}

VEL_AVX2 int UnpremultiplyRowAvx2(const uint8_t* pm, uint32_t* out, int n) {
  int x = 0;
  for (; x + 8 <= n; x += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        UnpremultiplyPixels8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pm + size_t(x) * 4))));
  return x;
}

// As GaussRow: the taps in 32-bit sums, each symmetric pair added first and multiplied once.
VEL_AVX2 size_t GaussRowAvx2(const uint8_t* centre, const uint8_t* const* lo, const uint8_t* const* hi,
                             const uint16_t* w, int r, uint8_t* out, size_t n) {
  const __m256i round = _mm256_set1_epi32(32768);
  size_t j = 0;
  for (; j + 16 <= n; j += 16) {
    // Words of bytes 0-7 | 8-15; the products' low halves hold bytes 0-3 | 8-11, the high 4-7 | 12-15.
    __m256i acc_lo = round, acc_hi = round;
    for (int i = 0; i <= r; ++i) {
      __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>((i ? lo[i] : centre) + j)));
      if (i) v = _mm256_add_epi16(v, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hi[i] + j))));
      const __m256i k = _mm256_set1_epi16(static_cast<short>(w[i]));
      const __m256i pl = _mm256_mullo_epi16(v, k), ph = _mm256_mulhi_epu16(v, k);
      acc_lo = _mm256_add_epi32(acc_lo, _mm256_unpacklo_epi16(pl, ph));
      acc_hi = _mm256_add_epi32(acc_hi, _mm256_unpackhi_epi16(pl, ph));
    }
    const __m256i q = _mm256_packs_epi32(_mm256_srli_epi32(acc_lo, 16), _mm256_srli_epi32(acc_hi, 16));
    const __m256i b = _mm256_permute4x64_epi64(_mm256_packus_epi16(q, q), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j), _mm256_castsi256_si128(b));
  }
  return j;
}

}  // namespace vel::filter
