// Fixtures of the text tests: headless VEL on the cell face (each character a solid box of its
// cell less 1 px, advances size and size / 2), a text sprite, and the layout's globals reset.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <vel/vel.h>
#include "engine/engine_context.h"
#include "tests/support/vel_fixture.h"
#include "text/text_layout.h"
#include "vel/headless/control.h"

namespace text_test {

inline void ResetTextGlobals() {
  TextSettings = {0, 0, 2, 2, 2};
  TextRevealMode = {0, 1, 0};
  for (GlyphRectList* l : {&LineGlyphRects, &PageGlyphRects, &PreviewGlyphRects, &SavedGlyphRects})
    GlyphRectListClear(l);
}

inline void ResetFont(int size) {
  VelFontUnload();
  VelFontSetType(0);
  VelFontSetFontSize(size);
  VelFontSetEffect(0);
  VelFontSetColor(0xFFFFFFFF, 0xFF000000);
}

class TextFixture : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    InitVel(640, 480);
    render_ = VelRenderInit();
    ASSERT_NE(render_, 0u);
    VelHeadlessFontCellFace(1);
    ResetFont(20);
    ResetTextGlobals();
    ctx_ = static_cast<EngineContext*>(std::calloc(1, sizeof(EngineContext)));
    ASSERT_NE(ctx_, nullptr);
    mask_.nStride = 808;
    mask_.nLineHeight = 22;
  }
  void TearDown() override {
    std::free(ctx_);
    VelHeadlessFontCellFace(0);
    ResetFont(24);
    ResetTextGlobals();
    VelFixture::TearDown();
  }

  // A fresh transparent sprite of w x h for one layout.
  VelHandle Sprite(int w = 400, int h = 200) {
    VelHandle s = VelSpriteCreate(render_, w, h, 10);
    EXPECT_NE(s, 0u);
    return s;
  }
  std::vector<GlyphRect> Rects() const {
    return std::vector<GlyphRect>(LineGlyphRects.lpRects, LineGlyphRects.lpRects + LineGlyphRects.nCount);
  }
  uint32_t Pixel(VelHandle s, int x, int y) {
    int w = 0, h = 0;
    uint32_t* px = VelSpriteLock(s, &w, &h);
    uint32_t v = px ? px[static_cast<size_t>(y) * w + x] : 0xDEADBEEF;
    VelSpriteUnlock(s);
    return v;
  }

  VelHandle render_ = 0;
  EngineContext* ctx_ = nullptr;
  TextRevealMask mask_{};
  uint32_t pair_[2] = {0xFFFFFFFF, 0xFF000000};
};

}  // namespace text_test
