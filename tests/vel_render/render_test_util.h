// Helpers of the render tests: fixture files written by the tests, frame reads, pixel maths.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <vel/vel.h>
#include "tests/support/vel_fixture.h"
#include "vel/headless/control.h"
#include "vel/render/render_control.h"

namespace render_test {

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::vector<uint8_t> Png(const std::vector<uint32_t>& argb, int w, int h) {
  size_t n = VelImageTestEncodePng(argb.data(), w, h, nullptr, 0);
  std::vector<uint8_t> out(n);
  if (n) VelImageTestEncodePng(argb.data(), w, h, out.data(), out.size());
  return out;
}

inline void Le16(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
inline void Le32(std::vector<uint8_t>& v, uint32_t x) {
  Le16(v, x & 0xFFFF);
  Le16(v, x >> 16);
}

inline uint32_t Mul(uint32_t a, uint32_t b) {
  uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

// A sprite filled with one colour, shown, at (x, y).
inline VelHandle Solid(int w, int h, uint32_t argb, int priority, float x = 0, float y = 0) {
  VelHandle s = VelSpriteCreate(VelRenderGetActive(), w, h, priority);
  VelSpritePaint(s, nullptr, argb);
  VelSpriteSetPos(s, x, y, 0);
  VelSpriteViewCtrl(s, 1);
  return s;
}

// Base fixture: headless VEL at a small base size with a render target.
class RenderFixture : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    InitVel(kW, kH);
    render_ = VelRenderInit();
    ASSERT_NE(render_, 0u);
    VelRenderSetActive(render_);
  }
  void TearDown() override {
    VelRenderUninit(render_);
    VelFixture::TearDown();
  }
  // Composes now and returns the pixel (RGB only: the frame is opaque).
  uint32_t At(int x, int y) {
    int w = 0, h = 0;
    const uint32_t* f = VelHeadlessFrame(&w, &h);
    EXPECT_TRUE(f != nullptr && x >= 0 && y >= 0 && x < w && y < h);
    return f ? f[static_cast<size_t>(y) * w + x] & 0xFFFFFFu : 0;
  }
  void Compose() { VelHeadlessCompose(); }
  std::vector<uint32_t> FrameCopy() {
    int w = 0, h = 0;
    const uint32_t* f = VelHeadlessFrame(&w, &h);
    return f ? std::vector<uint32_t>(f, f + static_cast<size_t>(w) * h) : std::vector<uint32_t>();
  }
  static constexpr int kW = 160, kH = 120;
  VelHandle render_ = 0;
};

}  // namespace render_test
