// StretchImage: the whole source picture resampled to the destination's size. Bilinear
// sampling weights each colour by its alpha, so transparent pixels lend no colour to the edges
// of opaque ones; the result is straight colour.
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

void Bilinear(const uint32_t* src, int sw, int sh, uint32_t* dst, int dw, int dh) {
  const std::vector<Tap> xs = Taps(dw, sw), ys = Taps(dh, sh);
  vel::render::ParallelFor((dh + kBandRows - 1) / kBandRows, [&](int band) {
    for (int y = band * kBandRows; y < std::min(dh, (band + 1) * kBandRows); ++y) {
      const Tap& ty = ys[y];
      const uint32_t* rows[2] = {src + static_cast<size_t>(ty.i0) * sw, src + static_cast<size_t>(ty.i1) * sw};
      const uint32_t wy[2] = {256 - ty.w, ty.w};
      uint32_t* out = dst + static_cast<size_t>(y) * dw;
      for (int x = 0; x < dw; ++x) {
        const Tap& tx = xs[x];
        const int cols[2] = {tx.i0, tx.i1};
        const uint32_t wx[2] = {256 - tx.w, tx.w};
        // Alpha is the weighted mean of the four alphas; each colour the alpha-weighted mean
        // of the four colours, so a transparent pixel lends none and a flat picture stays flat.
        uint64_t asum = 0, csum[3] = {0, 0, 0};
        for (int j = 0; j < 2; ++j)
          for (int i = 0; i < 2; ++i) {
            const uint32_t p = rows[j][cols[i]];
            const uint64_t wa = uint64_t(wx[i] * wy[j]) * (p >> 24);
            asum += wa;
            for (int c = 0; c < 3; ++c) csum[c] += wa * (p >> (8 * c) & 0xFF);
          }
        uint32_t px = static_cast<uint32_t>((asum + 0x8000) >> 16) << 24;
        if (asum != 0)
          for (int c = 0; c < 3; ++c) px |= static_cast<uint32_t>((csum[c] + asum / 2) / asum) << (8 * c);
        out[x] = px;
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
