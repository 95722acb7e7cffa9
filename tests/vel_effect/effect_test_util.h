// Helpers of the transition and screen-effect tests: the manual clock, reference pixel maths.
#pragma once

#include <cstdint>

#include <vel/vel.h>
#include "tests/vel_render/render_test_util.h"

namespace effect_test {

constexpr uint32_t kT0 = 0x20000000u;

// The VEL time the next composition sees.
inline void SetNow(uint32_t ms) {
  VelHeadlessSetTime(ms);
  VelUpdateTime();
}

inline uint32_t Ch(uint32_t p, int sh) { return (p >> sh) & 255u; }

// A straight ARGB pixel drawn (normal mode) over an opaque frame pixel.
inline uint32_t Over(uint32_t px, uint32_t d) {
  uint32_t a = px >> 24, out = 0;
  for (int sh = 0; sh <= 16; sh += 8)
    out |= (render_test::Mul(Ch(px, sh), a) + render_test::Mul(Ch(d, sh), 255 - a)) << sh;
  return out;
}

// Exact mix of two frame pixels, w in 0..256 (rounding half up), RGB only.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
  uint32_t out = 0;
  for (int sh = 0; sh <= 16; sh += 8) out |= ((Ch(a, sh) * (256 - w) + Ch(b, sh) * w + 128) >> 8) << sh;
  return out;
}

}  // namespace effect_test
