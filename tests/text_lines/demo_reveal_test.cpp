// The demo's reveal scene, played with its own input file: a line whose glyphs fade in whole one
// after the other, then the settings page whose speed preview reveals, shows whole, hides and
// reveals again, faster after the speed change, until it is ended. Nothing logs an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/input_script.h"
#include "engine/startup/startup_globals.h"
#include "graphics/graph_object.h"
#include "graphics/graphic_data.h"
#include "tests/text_lines/line_fixture.h"
#include "text/button_state.h"
#include "text/select.h"
#include "text/text_preview.h"
#include "tools/sasm/sasm.h"
#include "vel/file/file_control.h"

namespace lines_test {
namespace {

class DemoReveal : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    bMovieSkip = 1;  // extras.txt counts its frames from the title, not the intro
    saved_w_ = ScreenWidth;
    saved_h_ = ScreenHeight;
    ScreenWidth = 1280;
    ScreenHeight = 720;
    VelFileSetProgramFolder(SORVANE_BUILD_DIR);
    VelSystemPathSet("data");
    AdvGraphicDataLoad(ctx());
  }
  void TearDown() override {
    bMovieSkip = 0;
    AdvGraphicDataFree(ctx());
    AdvButtonReleaseAll(ctx());
    AdvSelectReset(ctx());
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    ScreenWidth = saved_w_;
    ScreenHeight = saved_h_;
    LineTest::TearDown();
  }
  int saved_w_ = 0, saved_h_ = 0;
};

// A glyph of the window's text sprite whose ink is all at one alpha strictly between 0 and 255.
bool GradedWholeGlyph(MessageWindow& w) {
  if (w.lpTextObject == nullptr || !w.RevealMask.bReady) return false;
  int lw = 0, lh = 0;
  const uint32_t* px = VelSpriteLock(w.lpTextObject->hSprite, &lw, &lh);
  bool found = false;
  for (int i = 0; px && i < LineGlyphRects.nCount && !found; ++i) {
    const GlyphRect& r = LineGlyphRects.lpRects[i];
    uint32_t alpha = 0;
    bool uniform = true;
    // The middle of the glyph, clear of the neighbours' widened rectangles.
    for (int y = r.top + 4; y < r.bottom - 4 && y < lh; ++y)
      for (int x = r.left + 4; x < r.right - 6 && x < lw; ++x) {
        const uint32_t a = px[static_cast<size_t>(y) * lw + x] >> 24;
        if (a == 0) continue;
        if (alpha == 0) alpha = a;
        if (a != alpha && a + 1 != alpha && a != alpha + 1) uniform = false;  // antialiased edges keep their own
      }
    found = uniform && alpha > 0 && alpha < 200;
  }
  VelSpriteUnlock(w.lpTextObject->hSprite);
  return found;
}

TEST_F(DemoReveal, GlyphFadeAndSpeedPreviewRunToTheirEnd) {
  // demo.sasm pulls its scenes in with .include, which only a read from the file resolves.
  std::string source, error;
  std::vector<sasm::SourceLine> lines;
  ASSERT_TRUE(sasm::ReadSource(std::string(SORVANE_SOURCE_DIR) + "/examples/demo/demo.sasm", &source, &lines, &error))
      << error;
  h->Assemble(source);
  sorvane_test::InputScript input(std::string(SORVANE_SOURCE_DIR) + "/examples/demo/input/extras.txt");
  ASSERT_FALSE(input.empty());
  const int32_t speedBefore = settings_->nTextSpeed;
  bool graded = false, previewSeen = false, previewEnded = false;
  std::vector<uint32_t> reveals;  // each preview reveal's length in ms, in order
  bool revealing = false;
  int hides = 0;
  for (int frame = 1; frame <= 4000 && !previewEnded; ++frame) {
    for (const sorvane_test::InputEvent& e : input.Due(frame, [&](const std::string& t) { return Logged(t); })) {
      VelHeadlessMouseMove(e.a, e.b);
      if (e.what == "click") {
        AdvanceLatch.dwArmed = 1;
        VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
        VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
      }
    }
    Step();
    if (TextRevealMode.nRevealType == 1 && !graded) graded = GradedWholeGlyph(W());
    TextTimeCheckTask* d = AdvTextTimeCheckTaskData(W().hPreviewTask);
    if (d != nullptr) {
      previewSeen = true;
      const bool now = d->dwWaitTime == 0 && d->Mask.bReady;
      if (now && !revealing && d->dwRevealStart == VeltimeGetTime()) ++hides;
      if (!now && revealing) reveals.push_back(d->dwWaitStart - d->dwRevealStart);
      revealing = now;
    } else if (previewSeen) {
      previewEnded = true;
    }
  }
  EXPECT_TRUE(Logged("text_animation_set_mode [type=1,fade=1,spaceskip=0]", 10));
  EXPECT_TRUE(Logged("text_animation_set_mode [type=0,fade=1,spaceskip=0]", 10));
  EXPECT_TRUE(graded) << "no frame showed a whole glyph at a graded alpha";
  EXPECT_EQ(TextRevealMode.nRevealType, 0) << "the mode is set back";
  ASSERT_TRUE(previewEnded) << "the preview never ran to its end";
  EXPECT_GE(hides, 3) << "hidden and revealed again";
  ASSERT_GE(reveals.size(), 2u);
  // The first reveal at speed 50, a later one at speed 10 (a fifth of it, give or take a frame).
  uint32_t fastest = reveals[0];
  for (uint32_t r : reveals) fastest = std::min(fastest, r);
  EXPECT_LT(fastest * 3, reveals[0]) << reveals[0] << " then at best " << fastest;
  EXPECT_EQ(settings_->nTextSpeed, speedBefore) << "the player's speed is put back";
}

}  // namespace
}  // namespace lines_test
