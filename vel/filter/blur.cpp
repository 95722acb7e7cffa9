// Box and Gaussian blurs over premultiplied colour: SSE2 inner loops (on AVX2 where the CPU
// has it, blur_avx2.cpp), row bands on the band pool. Each pass premultiplies
// rows as it reads them and turns its result back to straight colour as it writes it.
#include <vel/filter.h>

#include <emmintrin.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "vel/core/handle_table.h"
#include "vel/filter/blur_avx2.h"
#include "vel/filter/filter_internal.h"
#include "vel/filter/unpremultiply_sse2.h"
#include "vel/render/band_pool.h"

using vel::render::Sprite;
using vel::render::Sprites;

namespace vel::filter {

namespace {

constexpr int kMaxPasses = 16;
constexpr int kMaxGaussRadius = 128;
constexpr int kBandRows = 24;

template <class Fn>
void ForBands(int h, Fn fn) {
  const int bands = (h + kBandRows - 1) / kBandRows;
  render::ParallelFor(bands, [&](int i) { fn(i * kBandRows, std::min(h, (i + 1) * kBandRows)); });
}

// n straight pixels -> premultiplied bytes: div255(c * a) = mulhi(c * a + 127, 0x8081) >> 7;
// the alpha lane multiplies by 255 and so keeps its value.
void PremultiplyRow(const uint32_t* src, uint8_t* dst, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i rgb = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  const __m128i a255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i k127 = _mm_set1_epi16(127), k8081 = _mm_set1_epi16(static_cast<short>(0x8081));
  int i = UseAvx2() ? PremultiplyRowAvx2(src, dst, n) : 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i out[2];
    for (int half = 0; half < 2; ++half) {
      const __m128i c = half ? _mm_unpackhi_epi8(p, zero) : _mm_unpacklo_epi8(p, zero);
      __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
      a = _mm_or_si128(_mm_and_si128(a, rgb), a255);
      const __m128i t = _mm_add_epi16(_mm_mullo_epi16(c, a), k127);
      out[half] = _mm_srli_epi16(_mm_mulhi_epu16(t, k8081), 7);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + size_t(i) * 4), _mm_packus_epi16(out[0], out[1]));
  }
  for (; i < n; ++i) {
    const uint32_t p = Premultiply(src[i]);
    std::memcpy(dst + size_t(i) * 4, &p, 4);
  }
}

// Four premultiplied channel words (B, G, R, A) -> one straight pixel:
// colour = a ? min(255, (pm*255 + a/2) / a) : 0. The float division is exact here (its
// quotient is below 2^16 and the remainder step is at least 1/a).
inline uint32_t Unpremultiply4(__m128i q) {
  const __m128i a = _mm_shuffle_epi32(q, 0xFF);
  const __m128i keep = _mm_set_epi32(0, -1, -1, -1);
  // The alpha lane divides (a*255 + 127) by 255, which gives a back.
  const __m128i half = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(a, 1), keep), _mm_set_epi32(127, 0, 0, 0));
  const __m128i div = _mm_or_si128(_mm_and_si128(a, keep), _mm_set_epi32(255, 0, 0, 0));
  const __m128 num = _mm_cvtepi32_ps(_mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(q, 8), q), half));
  __m128i r = _mm_cvttps_epi32(_mm_div_ps(num, _mm_cvtepi32_ps(div)));
  // a = 0: 0/0 gives the integer-indefinite value; clear it.
  r = _mm_andnot_si128(_mm_cmpeq_epi32(div, _mm_setzero_si128()), r);
  r = _mm_packs_epi32(r, r);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
}

inline __m128i Widen(const uint8_t* p) {
  int v;
  std::memcpy(&v, p, 4);
  const __m128i z = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), z), z);
}

// floor((x + n/2) / n) on four lanes, exact for x + n/2 < 2^24.
struct Divider {
  __m128 inv, nf;
  __m128i half;
  explicit Divider(int n)
      : inv(_mm_set1_ps(1.0f / static_cast<float>(n))), nf(_mm_set1_ps(static_cast<float>(n))), half(_mm_set1_epi32(n / 2)) {}
  __m128i operator()(__m128i x) const {
    const __m128 xf = _mm_cvtepi32_ps(_mm_add_epi32(x, half));
    __m128i q = _mm_cvttps_epi32(_mm_mul_ps(xf, inv));
    // The estimate is off by at most one: fix it from the exact remainder.
    const __m128 r = _mm_sub_ps(xf, _mm_mul_ps(_mm_cvtepi32_ps(q), nf));
    q = _mm_add_epi32(q, _mm_castps_si128(_mm_and_ps(_mm_cmpge_ps(r, nf), _mm_castsi128_ps(_mm_set1_epi32(1)))));
    q = _mm_sub_epi32(q, _mm_castps_si128(_mm_and_ps(_mm_cmplt_ps(r, _mm_setzero_ps()), _mm_castsi128_ps(_mm_set1_epi32(1)))));
    return q;
  }
};

inline uint32_t Narrow(__m128i q) {
  q = _mm_packs_epi32(q, q);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(q, q)));
}

// Whole-picture scratch kept by each calling thread between calls: a fresh 3.7 MB buffer per
// blur costs more in page faults than the blur itself.
struct Scratch {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> pixels[2];
  uint8_t* Bytes(size_t n) {
    if (bytes.size() < n) bytes.resize(n);
    return bytes.data();
  }
  uint32_t* Pixels(int i, size_t n) {
    if (pixels[i].size() < n) pixels[i].resize(n);
    return pixels[i].data();
  }
};
Scratch& ThreadScratch() {
  thread_local Scratch s;
  return s;
}

struct Lanes {
  __m128i v;
};

// Where a pass's straight result goes: `out` (pitch w) for its first `ow` pixels of its first
// `oh` rows.
struct Target {
  uint32_t* px;
  int pitch, ow, oh;
};

// One box pass with 32-bit sums (any radius): straight `in` (w x h) -> `tmp` (premultiplied,
// rows blurred) -> target.
void BoxPassWide(const uint32_t* in, uint8_t* tmp, int w, int h, int a, int b, const Target& t) {
  const size_t stride = size_t(w) * 4;
  const Divider dx(2 * a + 1), dy(2 * b + 1);
  ForBands(h, [&](int y0, int y1) {
    std::unique_ptr<uint8_t[]> row(new uint8_t[stride]);
    for (int y = y0; y < y1; ++y) {
      PremultiplyRow(in + size_t(y) * w, row.get(), w);
      const uint8_t* p = row.get();
      __m128i s = _mm_setzero_si128();
      for (int k = -a; k <= a; ++k) s = _mm_add_epi32(s, Widen(p + size_t(std::clamp(k, 0, w - 1)) * 4));
      uint32_t* out = reinterpret_cast<uint32_t*>(tmp + y * stride);
      for (int x = 0; x < w; ++x) {
        const uint32_t v = Narrow(dx(s));
        std::memcpy(out + x, &v, 4);
        s = _mm_add_epi32(s, Widen(p + size_t(std::min(x + a + 1, w - 1)) * 4));
        s = _mm_sub_epi32(s, Widen(p + size_t(std::max(x - a, 0)) * 4));
      }
    }
  });
  ForBands(std::min(h, t.oh), [&](int y0, int y1) {
    std::vector<Lanes> lanes(w);
    __m128i* sum = &lanes[0].v;
    static_assert(sizeof(Lanes) == sizeof(__m128i));
    for (int x = 0; x < w; ++x) sum[x] = _mm_setzero_si128();
    for (int i = y0 - b; i <= y0 + b; ++i) {
      const uint8_t* r = tmp + size_t(std::clamp(i, 0, h - 1)) * stride;
      for (int x = 0; x < w; ++x) sum[x] = _mm_add_epi32(sum[x], Widen(r + size_t(x) * 4));
    }
    const int ow = std::min(w, t.ow);
    for (int y = y0; y < y1; ++y) {
      uint32_t* out = t.px + size_t(y) * t.pitch;
      const uint8_t* add = tmp + size_t(std::min(y + b + 1, h - 1)) * stride;
      const uint8_t* sub = tmp + size_t(std::max(y - b, 0)) * stride;
      for (int x = 0; x < w; ++x) {
        if (x < ow) out[x] = Unpremultiply4(dy(sum[x]));
        sum[x] = _mm_sub_epi32(_mm_add_epi32(sum[x], Widen(add + size_t(x) * 4)), Widen(sub + size_t(x) * 4));
      }
    }
  });
}

// floor(s / n) for 16-bit sums s that already carry the n/2 of the rounding, as
// mulhi(s, m) >> shift, when such an m exists (every n up to 201 and most above) and
// 255 n + n/2 fits 16 bits; n = 1 is the sum itself.
struct Divider16 {
  bool ok = false, identity = false;
  __m128i m{};
  uint16_t mul = 0;
  int shift = 0;
  uint16_t half = 0;
  explicit Divider16(int n) {
    half = static_cast<uint16_t>(n / 2);
    if (n == 1) {
      ok = identity = true;
      return;
    }
    const uint64_t top = 255ull * n + n / 2;
    if (top > 65535) return;
    for (int k = 16; k < 32; ++k) {
      const uint64_t mm = ((1ull << k) + n - 1) / n;
      if (mm >= 65536) break;
      // x * (m n - 2^k) < 2^k for every x up to top keeps the quotient exact.
      if ((mm * n - (1ull << k)) * top < (1ull << k)) {
        ok = true;
        mul = static_cast<uint16_t>(mm);
        m = _mm_set1_epi16(static_cast<short>(mm));
        shift = k - 16;
        return;
      }
    }
  }
  __m128i operator()(__m128i s) const {
    if (identity) return s;
    return _mm_srl_epi16(_mm_mulhi_epu16(s, m), _mm_cvtsi32_si128(shift));
  }
  Div16Params Params() const { return {mul, shift, identity}; }
};

// What one band of the 16-bit box pass works in, kept by each thread between calls.
struct BandScratch {
  std::vector<uint8_t> padded;  // one premultiplied row with its clamped edges
  std::vector<uint8_t> ring;    // the last rows blurred across
  std::vector<uint16_t> sum;    // the column sums
};
BandScratch& ThreadBandScratch() {
  thread_local BandScratch s;
  return s;
}

// One row across: p holds the premultiplied row after a + 1 copies of its first pixel and
// before a + 4 of its last, so the window never needs clamping. out gets `cols` pixels rounded
// up to 4. Four pixels a step: the window's running sum moves by the four differences
// (entering minus leaving pixel), spread in the register as prefix sums.
void BoxRow16(const uint8_t* p, int cols, int a, const Divider16 dx, uint8_t* out) {
  const __m128i z = _mm_setzero_si128();
  __m128i acc = z;
  for (int i = 1; i <= 2 * a + 1; ++i) {
    int v;
    std::memcpy(&v, p + size_t(i) * 4, 4);
    acc = _mm_add_epi16(acc, _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), z));
  }
  // The window's sum for pixel x, with the rounding's n/2, in both halves.
  __m128i s = _mm_add_epi16(_mm_unpacklo_epi64(acc, acc), _mm_set1_epi16(static_cast<short>(dx.half)));
  const uint8_t* enter = p + size_t(2 * a + 2) * 4;
  const uint8_t* leave = p + 4;
  for (int x = 0; x < cols; x += 4) {
    const __m128i ve = _mm_loadu_si128(reinterpret_cast<const __m128i*>(enter + size_t(x) * 4));
    const __m128i vl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leave + size_t(x) * 4));
    const __m128i d01 = _mm_sub_epi16(_mm_unpacklo_epi8(ve, z), _mm_unpacklo_epi8(vl, z));
    const __m128i d23 = _mm_sub_epi16(_mm_unpackhi_epi8(ve, z), _mm_unpackhi_epi8(vl, z));
    const __m128i t01 = _mm_add_epi16(d01, _mm_shuffle_epi32(d01, 0x4E));
    const __m128i t23 = _mm_add_epi16(d23, _mm_shuffle_epi32(d23, 0x4E));
    const __m128i s01 = _mm_add_epi16(s, _mm_slli_si128(d01, 8));  // sums for x, x + 1
    const __m128i u = _mm_add_epi16(s, t01);
    const __m128i s23 = _mm_add_epi16(u, _mm_slli_si128(d23, 8));  // x + 2, x + 3
    s = _mm_add_epi16(u, t23);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4), _mm_packus_epi16(dx(s01), dx(s23)));
  }
}

// One output row down the columns: the column sums (with the rounding's n/2) to straight
// pixels, then the sums moved one row on (enter row in, leave row out) unless enter is null.
void BoxColumns16(uint16_t* sum, size_t stride, const uint8_t* enter, const uint8_t* leave, const Divider16 dy,
                  uint32_t* out, int cols, bool avx2) {
  const __m128i z = _mm_setzero_si128();
  for (size_t j = avx2 ? BoxColumns16Avx2(sum, stride, enter, leave, dy.Params(), out, cols) : 0; j < stride; j += 16) {
    __m128i* lo = reinterpret_cast<__m128i*>(sum + j);
    __m128i* hi = reinterpret_cast<__m128i*>(sum + j + 8);
    const __m128i slo = _mm_loadu_si128(lo), shi = _mm_loadu_si128(hi);
    const __m128i px = UnpremultiplyPixels4(_mm_packus_epi16(dy(slo), dy(shi)));
    const int x = static_cast<int>(j / 4);
    if (x + 4 <= cols) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), px);
    } else {
      alignas(16) uint32_t last[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(last), px);
      std::memcpy(out + x, last, size_t(cols - x) * 4);
    }
    if (!enter) continue;
    const __m128i ve = _mm_loadu_si128(reinterpret_cast<const __m128i*>(enter + j));
    const __m128i vl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(leave + j));
    _mm_storeu_si128(lo, _mm_sub_epi16(_mm_add_epi16(slo, _mm_unpacklo_epi8(ve, z)), _mm_unpacklo_epi8(vl, z)));
    _mm_storeu_si128(hi, _mm_sub_epi16(_mm_add_epi16(shi, _mm_unpackhi_epi8(ve, z)), _mm_unpackhi_epi8(vl, z)));
  }
}

// One box pass with 16-bit sums (radii whose windows fit them), across then down in one sweep
// per band: each band keeps only the rows its column window spans, so nothing leaves the
// cache between the two directions. in and t.px must not overlap.
void BoxPass16(const uint32_t* in, int w, int h, int a, int b, const Divider16& dx, const Divider16& dy,
               const Target& t) {
  const int oh = std::min(h, t.oh), cols = std::min(w, t.ow);
  if (oh <= 0 || cols <= 0) return;
  const int cols4 = (cols + 3) & ~3;
  const size_t stride = size_t(cols4) * 4;
  const int ring_rows = std::min(2 * b + 2, h);
  // Bands are few and tall: each starts by blurring the 2b rows above and below it again.
  const int threads = render::PoolThreads();
  int band_rows = oh;
  if (threads > 1) band_rows = std::max({kBandRows, 4 * b, (oh + 2 * threads - 1) / (2 * threads)});
  const int bands = (oh + band_rows - 1) / band_rows;
  const bool avx2 = UseAvx2();
  render::ParallelFor(bands, [&](int band) {
    const int y0 = band * band_rows, y1 = std::min(oh, y0 + band_rows);
    BandScratch& s = ThreadBandScratch();
    s.padded.resize((size_t(w) + 2 * a + 5) * 4);
    s.ring.resize(stride * ring_rows);
    s.sum.resize(stride);
    uint8_t* const pad = s.padded.data();
    uint8_t* const body = pad + size_t(a + 1) * 4;
    auto row = [&](int r) { return s.ring.data() + stride * size_t(r % ring_rows); };
    auto blur_row = [&](int r) {
      PremultiplyRow(in + size_t(r) * w, body, w);
      for (int k = 0; k <= a; ++k) std::memcpy(pad + size_t(k) * 4, body, 4);
      for (int k = 0; k < a + 4; ++k) std::memcpy(body + size_t(w + k) * 4, body + size_t(w - 1) * 4, 4);
      if (avx2) BoxRow16Avx2(pad, cols, a, dx.Params(), dx.half, row(r));
      else BoxRow16(pad, cols, a, dx, row(r));
    };
    // The column window of y0: rows y0 - b .. y0 + b, clamped, with the rounding's n/2.
    for (int r = std::max(0, y0 - b); r <= std::min(h - 1, y0 + b); ++r) blur_row(r);
    uint16_t* const sum = s.sum.data();
    std::fill(sum, sum + stride, dy.half);
    const __m128i z = _mm_setzero_si128();
    for (int i = y0 - b; i <= y0 + b; ++i) {
      const uint8_t* r = row(std::clamp(i, 0, h - 1));
      for (size_t j = 0; j < stride; j += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + j));
        __m128i* lo = reinterpret_cast<__m128i*>(sum + j);
        __m128i* hi = reinterpret_cast<__m128i*>(sum + j + 8);
        _mm_storeu_si128(lo, _mm_add_epi16(_mm_loadu_si128(lo), _mm_unpacklo_epi8(v, z)));
        _mm_storeu_si128(hi, _mm_add_epi16(_mm_loadu_si128(hi), _mm_unpackhi_epi8(v, z)));
      }
    }
    for (int y = y0; y < y1; ++y) {
      const bool more = y + 1 < y1;
      if (more && y + b + 1 <= h - 1) blur_row(y + b + 1);
      BoxColumns16(sum, stride, more ? row(std::min(y + b + 1, h - 1)) : nullptr, row(std::max(y - b, 0)), dy,
                   t.px + size_t(y) * t.pitch, cols, avx2);
    }
  });
}

void BoxPass(const uint32_t* in, Scratch& s, int w, int h, int a, int b, const Target& t) {
  const Divider16 dx(2 * a + 1), dy(2 * b + 1);
  if (dx.ok && dy.ok) BoxPass16(in, w, h, a, b, dx, dy, t);
  else BoxPassWide(in, s.Bytes(size_t(w) * h * 4 + 16), w, h, a, b, t);
}

// 2r + 1 weights summing to 65536 (the rounding remainder on the centre); w[i] is tap i - r.
std::vector<uint32_t> GaussWeights(int r) {
  const double sigma = r / 2.0;
  std::vector<double> g(2 * r + 1);
  double total = 0;
  for (int i = -r; i <= r; ++i) total += g[i + r] = std::exp(-double(i) * i / (2 * sigma * sigma));
  std::vector<uint32_t> w(2 * r + 1);
  int64_t sum = 0;
  for (int i = 0; i <= 2 * r; ++i) sum += w[i] = static_cast<uint32_t>(std::lround(65536.0 * g[i] / total));
  w[r] = static_cast<uint32_t>(int64_t(w[r]) + 65536 - sum);
  return w;
}

// out[j] = (centre[j] * w[0] + sum over i of (lo[i][j] + hi[i][j]) * w[i] + 32768) >> 16 for
// n bytes; the pairs share a weight (the kernel is symmetric), so one multiply serves two taps.
void GaussRow(const uint8_t* centre, const uint8_t* const* lo, const uint8_t* const* hi, const uint16_t* w, int r,
              uint8_t* out, size_t n, bool avx2) {
  const __m128i z = _mm_setzero_si128(), round = _mm_set1_epi32(32768);
  size_t j = avx2 ? GaussRowAvx2(centre, lo, hi, w, r, out, n) : 0;
  for (; j + 8 <= n; j += 8) {
    __m128i acc_lo = round, acc_hi = round;
    auto tap = [&](__m128i v, uint16_t weight) {
      const __m128i k = _mm_set1_epi16(static_cast<short>(weight));
      const __m128i pl = _mm_mullo_epi16(v, k), ph = _mm_mulhi_epu16(v, k);
      acc_lo = _mm_add_epi32(acc_lo, _mm_unpacklo_epi16(pl, ph));
      acc_hi = _mm_add_epi32(acc_hi, _mm_unpackhi_epi16(pl, ph));
    };
    tap(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(centre + j)), z), w[0]);
    for (int i = 1; i <= r; ++i) {
      const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lo[i] + j)), z);
      const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(hi[i] + j)), z);
      tap(_mm_add_epi16(a, b), w[i]);
    }
    const __m128i q = _mm_packs_epi32(_mm_srli_epi32(acc_lo, 16), _mm_srli_epi32(acc_hi, 16));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + j), _mm_packus_epi16(q, q));
  }
  for (; j < n; ++j) {
    uint32_t acc = 32768 + uint32_t(centre[j]) * w[0];
    for (int i = 1; i <= r; ++i) acc += (uint32_t(lo[i][j]) + hi[i][j]) * w[i];
    out[j] = static_cast<uint8_t>(acc >> 16);
  }
}

void GaussImage(const uint32_t* in, int w, int h, int r, const Target& t) {
  const std::vector<uint32_t> full = GaussWeights(r);
  std::vector<uint16_t> wt(r + 1);
  for (int i = 0; i <= r; ++i) wt[i] = static_cast<uint16_t>(full[r + i]);
  const size_t stride = size_t(w) * 4;
  const bool avx2 = UseAvx2();
  uint8_t* const tmp_bytes = ThreadScratch().Bytes(stride * h);
  struct {
    uint8_t* p;
    uint8_t* get() const { return p; }
  } tmp{tmp_bytes};
  ForBands(h, [&](int y0, int y1) {
    std::unique_ptr<uint8_t[]> pad(new uint8_t[(size_t(w) + 2 * r) * 4 + 8]);
    std::vector<const uint8_t*> lo(r + 1), hi(r + 1);
    for (int i = 0; i <= r; ++i) {
      lo[i] = pad.get() + size_t(r - i) * 4;
      hi[i] = pad.get() + size_t(r + i) * 4;
    }
    for (int y = y0; y < y1; ++y) {
      uint8_t* body = pad.get() + size_t(r) * 4;
      PremultiplyRow(in + size_t(y) * w, body, w);
      for (int k = 0; k < r; ++k) {
        std::memcpy(pad.get() + size_t(k) * 4, body, 4);
        std::memcpy(body + stride + size_t(k) * 4, body + stride - 4, 4);
      }
      GaussRow(body, lo.data(), hi.data(), wt.data(), r, tmp.get() + y * stride, stride, avx2);
    }
  });
  ForBands(std::min(h, t.oh), [&](int y0, int y1) {
    std::vector<const uint8_t*> lo(r + 1), hi(r + 1);
    std::unique_ptr<uint8_t[]> row(new uint8_t[stride]);
    const int ow = std::min(w, t.ow);
    for (int y = y0; y < y1; ++y) {
      for (int i = 0; i <= r; ++i) {
        lo[i] = tmp.get() + size_t(std::max(y - i, 0)) * stride;
        hi[i] = tmp.get() + size_t(std::min(y + i, h - 1)) * stride;
      }
      GaussRow(lo[0], lo.data(), hi.data(), wt.data(), r, row.get(), stride, avx2);
      uint32_t* out = t.px + size_t(y) * t.pitch;
      for (int x = avx2 ? UnpremultiplyRowAvx2(row.get(), out, ow) : 0; x < ow; ++x)
        out[x] = Unpremultiply4(Widen(row.get() + size_t(x) * 4));
    }
  });
}

}  // namespace

// The last pass writes straight into the target sprite (from (0, 0), clipped).
// A pass reads rows below the ones it writes, so its input and output never share memory:
// passes take turns between two scratch pictures, and one pass over src = dst reads a copy.
void BoxBlurInto(const uint32_t* src, int w, int h, int a, int b, int passes, uint32_t* dst, int dw, int dh) {
  Scratch& s = ThreadScratch();
  const size_t n = size_t(w) * h;
  const uint32_t* in = src;
  if (passes == 1 && src == dst) {
    uint32_t* copy = s.Pixels(0, n);
    std::memcpy(copy, src, n * 4);
    in = copy;
  }
  for (int p = 0; p < passes; ++p) {
    const bool last = p + 1 == passes;
    uint32_t* out = last ? dst : s.Pixels(in == s.pixels[0].data() ? 1 : 0, n);
    BoxPass(in, s, w, h, a, b, last ? Target{dst, dw, dw, dh} : Target{out, w, w, h});
    in = out;
  }
}

void GaussianBlurInto(const uint32_t* src, int w, int h, int r, uint32_t* dst, int dw, int dh) {
  GaussImage(src, w, h, r, {dst, dw, dw, dh});
}

}  // namespace vel::filter

VEL_API int VelBoxBlurFilter(VelHandle dst, VelHandle src, int a, int b, int c) {
  VEL_RESOLVE(d, Sprites(), dst, 0);
  VEL_RESOLVE(s, Sprites(), src, 0);
  if (!vel::filter::Usable(*d) || !vel::filter::Usable(*s)) return 0;
  a = std::clamp(a, 0, s->nImageW);
  b = std::clamp(b, 0, s->nImageH);
  c = std::clamp(c, 1, vel::filter::kMaxPasses);
  // The passes read src whole before they write: src may be dst.
  vel::filter::BoxBlurInto(s->pixels.data(), s->nImageW, s->nImageH, a, b, c, d->pixels.data(), d->nImageW, d->nImageH);
  d->Touch();
  return 1;
}

VEL_API int VelGaussianBlurFilter(VelHandle dst, VelHandle src, int r) {
  VEL_RESOLVE(d, Sprites(), dst, 0);
  VEL_RESOLVE(s, Sprites(), src, 0);
  if (!vel::filter::Usable(*d) || !vel::filter::Usable(*s)) return 0;
  if (r > vel::filter::kMaxGaussRadius) {
    static std::atomic<bool> noted{false};
    if (!noted.exchange(true, std::memory_order_relaxed))
      VelDebugPrintf(16, 0, "VelGaussianBlurFilter: radius %d capped at %d", r, vel::filter::kMaxGaussRadius);
    r = vel::filter::kMaxGaussRadius;
  }
  if (r <= 0) {
    if (d != s) {
      const int w = std::min(d->nImageW, s->nImageW), h = std::min(d->nImageH, s->nImageH);
      for (int y = 0; y < h; ++y)
        std::memcpy(d->pixels.data() + size_t(y) * d->nImageW, s->pixels.data() + size_t(y) * s->nImageW, size_t(w) * 4);
      d->Touch();
    }
    return 1;
  }
  vel::filter::GaussianBlurInto(s->pixels.data(), s->nImageW, s->nImageH, r, d->pixels.data(), d->nImageW, d->nImageH);
  d->Touch();
  return 1;
}
