// Box and Gaussian blurs over premultiplied colour: SSE2 inner loops, row bands on the band
// pool. Each pass premultiplies rows as it reads them and turns its result back to straight
// colour as it writes it.
#include <vel/filter.h>

#include <emmintrin.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include "vel/core/handle_table.h"
#include "vel/filter/filter_internal.h"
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
  int i = 0;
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
  std::vector<uint32_t> pixels;
  uint8_t* Bytes(size_t n) {
    if (bytes.size() < n) bytes.resize(n);
    return bytes.data();
  }
  uint32_t* Pixels(size_t n) {
    if (pixels.size() < n) pixels.resize(n);
    return pixels.data();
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

// floor((x + n/2) / n) for 16-bit sums as mulhi(x + n/2, m) >> shift, when such an m exists
// (every n up to 201 and most above); n = 1 is the sum itself.
struct Divider16 {
  bool ok = false, identity = false;
  __m128i m{}, half{};
  int shift = 0;
  explicit Divider16(int n) {
    if (n == 1) {
      ok = identity = true;
      return;
    }
    if (n > 257) return;  // 255 * n no longer fits 16 bits
    const uint64_t top = 255ull * n + n / 2;
    for (int k = 16; k < 32; ++k) {
      const uint64_t mm = ((1ull << k) + n - 1) / n;
      if (mm >= 65536) break;
      // x * (m n - 2^k) < 2^k for every x up to top keeps the quotient exact.
      if ((mm * n - (1ull << k)) * top < (1ull << k)) {
        ok = true;
        m = _mm_set1_epi16(static_cast<short>(mm));
        half = _mm_set1_epi16(static_cast<short>(n / 2));
        shift = k - 16;
        return;
      }
    }
  }
  __m128i operator()(__m128i x) const {
    if (identity) return x;
    return _mm_srl_epi16(_mm_mulhi_epu16(_mm_add_epi16(x, half), m), _mm_cvtsi32_si128(shift));
  }
};

inline __m128i Widen16(const uint8_t* p) {
  int v;
  std::memcpy(&v, p, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}

void UnpremultiplyRowLut(const uint8_t* pm, uint32_t* out, int n) {
  const AlphaTables& t = Tables();
  for (int x = 0; x < n; ++x) {
    const uint8_t* p = pm + size_t(x) * 4;
    const uint8_t* row = t.unpremul[p[3]];
    out[x] = uint32_t(p[3]) << 24 | uint32_t(row[p[2]]) << 16 | uint32_t(row[p[1]]) << 8 | row[p[0]];
  }
}

// One box pass with 16-bit sums (radii whose windows fit them); as BoxPassWide. tmp has 16
// bytes to spare after its last row.
void BoxPass16(const uint32_t* in, uint8_t* tmp, int w, int h, int a, int b, const Divider16& dx,
               const Divider16& dy, const Target& t) {
  const size_t stride = size_t(w) * 4;
  // Rows go two at a time, one in each half of the register.
  ForBands(h, [&](int y0, int y1) {
    std::unique_ptr<uint8_t[]> rows(new uint8_t[stride * 2]);
    for (int y = y0; y < y1; y += 2) {
      const bool pair = y + 1 < y1;
      uint8_t* p0 = rows.get();
      uint8_t* p1 = pair ? rows.get() + stride : p0;
      PremultiplyRow(in + size_t(y) * w, p0, w);
      if (pair) PremultiplyRow(in + size_t(y + 1) * w, p1, w);
      auto at = [&](int x) {
        int v0, v1;
        std::memcpy(&v0, p0 + size_t(x) * 4, 4);
        std::memcpy(&v1, p1 + size_t(x) * 4, 4);
        return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(v0), _mm_cvtsi32_si128(v1)), _mm_setzero_si128());
      };
      __m128i s = _mm_setzero_si128();
      for (int k = -a; k <= a; ++k) s = _mm_add_epi16(s, at(std::clamp(k, 0, w - 1)));
      uint8_t* out0 = tmp + y * stride;
      uint8_t* out1 = pair ? out0 + stride : nullptr;
      for (int x = 0; x < w; ++x) {
        const __m128i q = dx(s);
        const __m128i b8 = _mm_packus_epi16(q, q);
        const int v0 = _mm_cvtsi128_si32(b8);
        std::memcpy(out0 + size_t(x) * 4, &v0, 4);
        if (out1) {
          const int v1 = _mm_cvtsi128_si32(_mm_srli_si128(b8, 4));
          std::memcpy(out1 + size_t(x) * 4, &v1, 4);
        }
        s = _mm_sub_epi16(_mm_add_epi16(s, at(std::min(x + a + 1, w - 1))), at(std::max(x - a, 0)));
      }
    }
  });
  const size_t lanes = (stride + 7) & ~size_t(7);
  ForBands(std::min(h, t.oh), [&](int y0, int y1) {
    std::vector<uint16_t> sum(lanes, 0);
    std::unique_ptr<uint8_t[]> pm(new uint8_t[lanes]);
    const __m128i z = _mm_setzero_si128();
    for (int i = y0 - b; i <= y0 + b; ++i) {
      const uint8_t* r = tmp + size_t(std::clamp(i, 0, h - 1)) * stride;
      for (size_t j = 0; j < lanes; j += 8) {
        __m128i* sp = reinterpret_cast<__m128i*>(sum.data() + j);
        const __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r + j)), z);
        _mm_storeu_si128(sp, _mm_add_epi16(_mm_loadu_si128(sp), v));
      }
    }
    const int ow = std::min(w, t.ow);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* add = tmp + size_t(std::min(y + b + 1, h - 1)) * stride;
      const uint8_t* sub = tmp + size_t(std::max(y - b, 0)) * stride;
      for (size_t j = 0; j < lanes; j += 8) {
        __m128i* sp = reinterpret_cast<__m128i*>(sum.data() + j);
        const __m128i cur = _mm_loadu_si128(sp);
        const __m128i q = dy(cur);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pm.get() + j), _mm_packus_epi16(q, q));
        const __m128i va = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(add + j)), z);
        const __m128i vs = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sub + j)), z);
        _mm_storeu_si128(sp, _mm_sub_epi16(_mm_add_epi16(cur, va), vs));
      }
      UnpremultiplyRowLut(pm.get(), t.px + size_t(y) * t.pitch, ow);
    }
  });
}

void BoxPass(const uint32_t* in, uint8_t* tmp, int w, int h, int a, int b, const Target& t) {
  const Divider16 dx(2 * a + 1), dy(2 * b + 1);
  if (dx.ok && dy.ok) BoxPass16(in, tmp, w, h, a, b, dx, dy, t);
  else BoxPassWide(in, tmp, w, h, a, b, t);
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
              uint8_t* out, size_t n) {
  const __m128i z = _mm_setzero_si128(), round = _mm_set1_epi32(32768);
  size_t j = 0;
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
      GaussRow(body, lo.data(), hi.data(), wt.data(), r, tmp.get() + y * stride, stride);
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
      GaussRow(lo[0], lo.data(), hi.data(), wt.data(), r, row.get(), stride);
      uint32_t* out = t.px + size_t(y) * t.pitch;
      for (int x = 0; x < ow; ++x) out[x] = Unpremultiply4(Widen(row.get() + size_t(x) * 4));
    }
  });
}

}  // namespace

// The last pass writes straight into the target sprite (from (0, 0), clipped).
void BoxBlurInto(const uint32_t* src, int w, int h, int a, int b, int passes, uint32_t* dst, int dw, int dh) {
  Scratch& s = ThreadScratch();
  uint8_t* tmp = s.Bytes(size_t(w) * h * 4 + 16);
  uint32_t* mid = passes > 1 ? s.Pixels(size_t(w) * h) : nullptr;
  for (int p = 0; p < passes; ++p) {
    const Target t = p + 1 == passes ? Target{dst, dw, dw, dh} : Target{mid, w, w, h};
    BoxPass(p == 0 ? src : mid, tmp, w, h, a, b, t);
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
