// Box and Gaussian blurs over premultiplied colour, split into row bands on the band pool.
#include <vel/filter.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "vel/core/handle_table.h"
#include "vel/filter/filter_internal.h"
#include "vel/render/band_pool.h"

using vel::render::Sprite;
using vel::render::Sprites;

namespace vel::filter {

namespace {

constexpr int kMaxPasses = 16;
constexpr int kMaxGaussRadius = 128;
constexpr int kBandRows = 32;

// Runs fn(y0, y1) over row bands of [0, h).
template <class Fn>
void ForBands(int h, Fn fn) {
  const int bands = (h + kBandRows - 1) / kBandRows;
  render::ParallelFor(bands, [&](int i) { fn(i * kBandRows, std::min(h, (i + 1) * kBandRows)); });
}

void PremultiplyImage(const uint32_t* src, int w, int h, uint8_t* out) {
  ForBands(h, [&](int y0, int y1) {
    for (size_t i = size_t(y0) * w; i < size_t(y1) * w; ++i) {
      const uint32_t p = Premultiply(src[i]);
      std::memcpy(out + i * 4, &p, 4);
    }
  });
}

void UnpremultiplyImage(const uint8_t* pm, int w, int h, uint32_t* out) {
  ForBands(h, [&](int y0, int y1) {
    for (size_t i = size_t(y0) * w; i < size_t(y1) * w; ++i) {
      uint32_t p;
      std::memcpy(&p, pm + i * 4, 4);
      out[i] = Unpremultiply(p);
    }
  });
}

// floor(x / n) as (x * m) >> 40, exact for x < 256 n and n < 65536.
struct Divider {
  uint64_t m;
  uint32_t half;
  explicit Divider(uint32_t n) : m(((uint64_t(1) << 40) + n - 1) / n), half(n / 2) {}
  uint8_t Rounded(uint32_t sum) const { return static_cast<uint8_t>(((sum + half) * m) >> 40); }
};

// One box pass over premultiplied bytes: rows of in (radius a) into tmp, then columns of tmp
// (radius b) back into in.
void BoxPass(uint8_t* in, uint8_t* tmp, int w, int h, int a, int b) {
  const size_t stride = size_t(w) * 4;
  const Divider dx(2 * a + 1), dy(2 * b + 1);
  ForBands(h, [&](int y0, int y1) {
    std::vector<uint32_t> prefix((size_t(w) + 2 * a + 1) * 4);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = in + y * stride;
      // Prefix sums of the row padded with its edge pixels.
      uint32_t s[4] = {0, 0, 0, 0};
      uint32_t* p = prefix.data();
      for (int c = 0; c < 4; ++c) p[c] = 0;
      p += 4;
      for (int k = -a; k < w + a; ++k) {
        const uint8_t* px = row + size_t(std::clamp(k, 0, w - 1)) * 4;
        for (int c = 0; c < 4; ++c) p[c] = s[c] += px[c];
        p += 4;
      }
      uint8_t* out = tmp + y * stride;
      const uint32_t* lo = prefix.data();
      const uint32_t* hi = prefix.data() + size_t(2 * a + 1) * 4;
      for (size_t j = 0; j < stride; ++j) out[j] = dx.Rounded(hi[j] - lo[j]);
    }
  });
  ForBands(h, [&](int y0, int y1) {
    std::vector<uint32_t> sum(stride, 0);
    for (int i = y0 - b; i <= y0 + b; ++i) {
      const uint8_t* row = tmp + size_t(std::clamp(i, 0, h - 1)) * stride;
      for (size_t j = 0; j < stride; ++j) sum[j] += row[j];
    }
    for (int y = y0; y < y1; ++y) {
      uint8_t* out = in + y * stride;
      for (size_t j = 0; j < stride; ++j) out[j] = dy.Rounded(sum[j]);
      if (y + 1 == y1) break;
      const uint8_t* add = tmp + size_t(std::min(y + b + 1, h - 1)) * stride;
      const uint8_t* sub = tmp + size_t(std::max(y - b, 0)) * stride;
      for (size_t j = 0; j < stride; ++j) sum[j] += uint32_t(add[j]) - sub[j];
    }
  });
}

// 2r + 1 weights summing to 65536, the rounding remainder on the centre.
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

void GaussPass(const uint8_t* in, uint8_t* tmp, uint8_t* out, int w, int h, const std::vector<uint32_t>& wt) {
  const int r = static_cast<int>(wt.size() / 2);
  const size_t stride = size_t(w) * 4;
  ForBands(h, [&](int y0, int y1) {
    std::vector<uint8_t> pad((size_t(w) + 2 * r) * 4);
    std::vector<uint32_t> acc(stride);
    for (int y = y0; y < y1; ++y) {
      const uint8_t* row = in + y * stride;
      for (int k = 0; k < r; ++k) {
        std::memcpy(pad.data() + size_t(k) * 4, row, 4);
        std::memcpy(pad.data() + (size_t(w) + r + k) * 4, row + stride - 4, 4);
      }
      std::memcpy(pad.data() + size_t(r) * 4, row, stride);
      std::fill(acc.begin(), acc.end(), 32768u);
      for (int i = 0; i <= 2 * r; ++i) {
        const uint32_t k = wt[i];
        const uint8_t* src = pad.data() + size_t(i) * 4;
        uint32_t* a = acc.data();
        for (size_t j = 0; j < stride; ++j) a[j] += k * src[j];
      }
      uint8_t* o = tmp + y * stride;
      for (size_t j = 0; j < stride; ++j) o[j] = static_cast<uint8_t>(acc[j] >> 16);
    }
  });
  ForBands(h, [&](int y0, int y1) {
    std::vector<uint32_t> acc(stride);
    for (int y = y0; y < y1; ++y) {
      std::fill(acc.begin(), acc.end(), 32768u);
      for (int i = -r; i <= r; ++i) {
        const uint32_t k = wt[i + r];
        const uint8_t* src = tmp + size_t(std::clamp(y + i, 0, h - 1)) * stride;
        uint32_t* a = acc.data();
        for (size_t j = 0; j < stride; ++j) a[j] += k * src[j];
      }
      uint8_t* o = out + y * stride;
      for (size_t j = 0; j < stride; ++j) o[j] = static_cast<uint8_t>(acc[j] >> 16);
    }
  });
}

}  // namespace

void BoxBlurImage(const uint32_t* src, int w, int h, int a, int b, int passes, std::vector<uint32_t>& out) {
  const size_t n = size_t(w) * h;
  out.resize(n);
  std::vector<uint8_t> pm(n * 4), tmp(n * 4);
  const uint32_t* from = src;
  for (int p = 0; p < passes; ++p) {
    // Each pass starts and ends on straight pixels, so c passes equal c calls.
    PremultiplyImage(from, w, h, pm.data());
    BoxPass(pm.data(), tmp.data(), w, h, a, b);
    UnpremultiplyImage(pm.data(), w, h, out.data());
    from = out.data();
  }
}

void GaussianBlurImage(const uint32_t* src, int w, int h, int r, std::vector<uint32_t>& out) {
  const size_t n = size_t(w) * h;
  out.resize(n);
  std::vector<uint8_t> pm(n * 4), tmp(n * 4);
  PremultiplyImage(src, w, h, pm.data());
  GaussPass(pm.data(), tmp.data(), pm.data(), w, h, GaussWeights(r));
  UnpremultiplyImage(pm.data(), w, h, out.data());
}

}  // namespace vel::filter

namespace {

// The blurred picture (w x h) into dst from (0, 0), clipped.
void PutAtOrigin(Sprite& d, const uint32_t* img, int w, int h) {
  const int cw = std::min(w, d.nImageW), ch = std::min(h, d.nImageH);
  for (int y = 0; y < ch; ++y)
    std::memcpy(d.pixels.data() + size_t(y) * d.nImageW, img + size_t(y) * w, size_t(cw) * 4);
  d.Touch();
}

}  // namespace

VEL_API int VelBoxBlurFilter(VelHandle dst, VelHandle src, int a, int b, int c) {
  VEL_RESOLVE(d, Sprites(), dst, 0);
  VEL_RESOLVE(s, Sprites(), src, 0);
  if (!vel::filter::Usable(*d) || !vel::filter::Usable(*s)) return 0;
  a = std::clamp(a, 0, s->nImageW);
  b = std::clamp(b, 0, s->nImageH);
  c = std::clamp(c, 1, vel::filter::kMaxPasses);
  std::vector<uint32_t> out;
  vel::filter::BoxBlurImage(s->pixels.data(), s->nImageW, s->nImageH, a, b, c, out);
  PutAtOrigin(*d, out.data(), s->nImageW, s->nImageH);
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
    if (d != s) PutAtOrigin(*d, s->pixels.data(), s->nImageW, s->nImageH);
    return 1;
  }
  std::vector<uint32_t> out;
  vel::filter::GaussianBlurImage(s->pixels.data(), s->nImageW, s->nImageH, r, out);
  PutAtOrigin(*d, out.data(), s->nImageW, s->nImageH);
  return 1;
}
