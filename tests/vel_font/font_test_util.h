// Helpers of the font tests: a fixture that resets the process-wide font state, and pixel reads.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <vel/vel.h>
#include "tests/support/vel_fixture.h"
#include "vel/headless/control.h"

namespace font_test {

// A locked picture stand-in: w x h straight ARGB words, all 0.
struct Canvas {
  int w, h;
  std::vector<uint32_t> px;
  Canvas(int ww, int hh) : w(ww), h(hh), px(static_cast<size_t>(ww) * hh, 0) {}
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  uint32_t* Data() { return px.data(); }
  // The box holding every pixel with alpha; {0,0,0,0} when none.
  VelRect Ink() const {
    VelRect r{w, h, 0, 0};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (At(x, y) >> 24) {
          r.left = std::min(r.left, x);
          r.top = std::min(r.top, y);
          r.right = std::max(r.right, x + 1);
          r.bottom = std::max(r.bottom, y + 1);
        }
    if (r.right == 0) r = VelRect{0, 0, 0, 0};
    return r;
  }
  int InkCount() const {
    int n = 0;
    for (uint32_t p : px) n += (p >> 24) != 0;
    return n;
  }
};

class FontFixture : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    Reset();
  }
  void TearDown() override {
    Reset();
    VelFixture::TearDown();
  }
  static void Reset() {
    VelHeadlessFontCellFace(0);
    VelFontUnload();
    VelExFontUnload();
    VelFontSetType(0);
    VelFontSetFontSize(24);
    VelFontSetEffect(0);
    VelFontSetColor(0xFFFFFFFF, 0xFF000000);
    VelFontBegin();
    VelFontEnd();
  }
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::string ReadFile(const std::string& path) {
  std::string out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

}  // namespace font_test
