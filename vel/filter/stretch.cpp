// StretchImage: the whole source picture resampled to the destination's size. Bilinear
// sampling works on premultiplied colour, so transparent pixels lend no colour to the edges of
// opaque ones; the result is written back as straight colour.
#include <vel/filter.h>

#include <atomic>
#include <memory>
#include <vector>

#include "vel/core/handle_table.h"
#include "vel/filter/filter_internal.h"
#include "vel/render/band_pool.h"

using vel::render::Sprite;
using vel::render::Sprites;

namespace {

constexpr int kBandRows = 32;

// The source coordinate of destination pixel i of n over a source of `size` pixels, centres
// aligned, in 16.16 fixed point: (i + 0.5) * size / n - 0.5, clamped at 0.
int64_t SampleAt(int64_t i, int64_t size, int64_t n) {
  const int64_t f = ((2 * i + 1) * size << 16) / (2 * n) - 0x8000;
  return f < 0 ? 0 : f;
}

struct Tap {
  int i0, i1;  // the two source pixels
  uint32_t w;  // weight of i1, 0..256
};

std::vector<Tap> Taps(int n, int size) {
  std::vector<Tap> taps(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int64_t f = SampleAt(i, size, n);
    const int i0 = static_cast<int>(std::min<int64_t>(f >> 16, size - 1));
    taps[i] = Tap{i0, std::min(i0 + 1, size - 1), static_cast<uint32_t>((f & 0xFFFF) + 0x80) >> 8};
  }
  return taps;
}

void Nearest(const uint32_t* src, int sw, int sh, uint32_t* dst, int dw, int dh) {
  std::vector<int> xs(static_cast<size_t>(dw));
  for (int x = 0; x < dw; ++x) xs[x] = static_cast<int>((2 * int64_t(x) + 1) * sw / (2 * int64_t(dw)));
  vel::render::ParallelFor((dh + kBandRows - 1) / kBandRows, [&](int band) {
    for (int y = band * kBandRows; y < std::min(dh, (band + 1) * kBandRows); ++y) {
      const uint32_t* in = src + static_cast<size_t>((2 * int64_t(y) + 1) * sh / (2 * int64_t(dh))) * sw;
      uint32_t* out = dst + static_cast<size_t>(y) * dw;
      for (int x = 0; x < dw; ++x) out[x] = in[xs[x]];
    }
  });
}

// Premultiplied channels of p spread into 16-bit lanes of a 64-bit word (A, R, G, B).
inline uint64_t Spread(uint32_t p) {
  const uint32_t q = vel::filter::Premultiply(p);
  return uint64_t(q >> 24) << 48 | uint64_t(q >> 16 & 0xFF) << 32 | uint64_t(q >> 8 & 0xFF) << 16 | (q & 0xFF);
}

// a * (256 - w) + b * w per lane; lanes stay below 2^16.
inline uint64_t Lerp(uint64_t a, uint64_t b, uint32_t w) { return a * (256 - w) + b * w; }

void Bilinear(const uint32_t* src, int sw, int sh, uint32_t* dst, int dw, int dh) {
  const std::vector<Tap> xs = Taps(dw, sw), ys = Taps(dh, sh);
  vel::render::ParallelFor((dh + kBandRows - 1) / kBandRows, [&](int band) {
    std::vector<uint64_t> top(static_cast<size_t>(dw)), bottom(static_cast<size_t>(dw));
    for (int y = band * kBandRows; y < std::min(dh, (band + 1) * kBandRows); ++y) {
      const Tap& ty = ys[y];
      const uint32_t* r0 = src + static_cast<size_t>(ty.i0) * sw;
      const uint32_t* r1 = src + static_cast<size_t>(ty.i1) * sw;
      uint32_t* out = dst + static_cast<size_t>(y) * dw;
      for (int x = 0; x < dw; ++x) {
        const Tap& tx = xs[x];
        // Each horizontal lerp is at most 255 * 256 per lane: the vertical one is done per lane.
        const uint64_t h0 = Lerp(Spread(r0[tx.i0]), Spread(r0[tx.i1]), tx.w);
        const uint64_t h1 = Lerp(Spread(r1[tx.i0]), Spread(r1[tx.i1]), tx.w);
        uint32_t pm = 0;
        for (int lane = 0; lane < 4; ++lane) {
          const uint32_t a = static_cast<uint32_t>(h0 >> (16 * lane) & 0xFFFF);
          const uint32_t b = static_cast<uint32_t>(h1 >> (16 * lane) & 0xFFFF);
          const uint32_t v = (a * (256 - ty.w) + b * ty.w + 0x8000) >> 16;
          pm |= std::min<uint32_t>(v, 255) << (8 * lane);
        }
        // Rounding can leave a colour a step above its alpha; unpremultiplying clamps it.
        out[x] = vel::filter::Unpremultiply(pm);
      }
    }
  });
}

}  // namespace

VEL_API int StretchImage(VelHandle dst, VelHandle src, int param) {
  VEL_RESOLVE(d, Sprites(), dst, 0);
  VEL_RESOLVE(s, Sprites(), src, 0);
  if (!vel::filter::Usable(*d) || !vel::filter::Usable(*s)) return 0;
  if (param != 0 && param != 1) {
    static std::atomic<bool> noted{false};
    if (!noted.exchange(true))
      VelDebugPrintf(16, 0, "StretchImage: parameter %d is neither 0 nor 1; bilinear is used", param);
    param = 0;
  }
  const int sw = s->nImageW, sh = s->nImageH, dw = d->nImageW, dh = d->nImageH;
  // The destination is written whole: a source that is the destination is read from a copy.
  std::vector<uint32_t> copy;
  const uint32_t* in = s->pixels.data();
  if (d.get() == s.get()) {
    copy = s->pixels;
    in = copy.data();
  }
  if (param == 1)
    Nearest(in, sw, sh, d->pixels.data(), dw, dh);
  else
    Bilinear(in, sw, sh, d->pixels.data(), dw, dh);
  d->Touch();
  return 1;
}
