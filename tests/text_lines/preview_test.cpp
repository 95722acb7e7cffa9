// The text speed preview on the manual clock: reveal at the text speed, the auto-mode wait, then
// hidden and revealed again; speed 0, a text too short to take time, updates, a second init,
// refused boxes, and the window's own glyph lists left alone. Also the reveal length per mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/interpreter.h"
#include "tests/text_lines/line_fixture.h"
#include "text/text_preview.h"
#include "text/text_reveal.h"
#include "text/text_reveal_commands.h"

namespace lines_test {
namespace {

// Ten full-width characters: 240 pixels at size 24.
const char* const kTexts = u8R"(.text t_sample "あいうえおかきくけこ"
.text t_line "さしすせそ"
.text t_more "たちつ"
.text t_short "a"
)";

bool Same(const std::vector<GlyphRect>& a, const GlyphRectList& b) {
  if (static_cast<int32_t>(a.size()) != b.nCount) return false;
  for (int32_t i = 0; i < b.nCount; ++i) {
    const GlyphRect& r = b.lpRects[i];
    if (a[i].left != r.left || a[i].top != r.top || a[i].right != r.right || a[i].bottom != r.bottom) return false;
  }
  return true;
}

class PreviewTest : public LineTest {
 protected:
  void TearDown() override {
    AdvCmdTextTimeCheckUninit(ctx());
    LineTest::TearDown();
  }
  TextTimeCheckTask* Task() { return AdvTextTimeCheckTaskData(W().hPreviewTask); }
  std::vector<uint32_t> Pixels(VelHandle s) {
    int w = 0, h = 0;
    const uint32_t* px = VelSpriteLock(s, &w, &h);
    std::vector<uint32_t> v(px, px + w * h);
    VelSpriteUnlock(s);
    return v;
  }
  static bool AllHidden(const std::vector<uint32_t>& v) {
    for (uint32_t p : v)
      if (p >> 24) return false;
    return true;
  }
  uint32_t Now() { return VeltimeGetTime(); }
};

TEST_F(PreviewTest, RevealsAtTheTextSpeedWaitsTheAutoTimeAndStartsAgain) {
  settings_->nTextSpeed = 50;
  settings_->nAutoSpeed = 20;
  Script(kTexts, "    call text_time_check_init(t_sample, 100, 120, 398, 60)\n");
  Step();
  TextTimeCheckTask* d = Task();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->bAlive, 1);
  EXPECT_EQ(VelSpriteGetWidth(d->hSprite) > 0, true);
  int sw = 0, sh = 0;
  VelSpriteLock(d->hSprite, &sw, &sh);
  VelSpriteUnlock(d->hSprite);
  EXPECT_EQ(sw, 512) << "nextpow2(24 + 400)";
  EXPECT_EQ(sh, 64) << "nextpow2(2 + 60)";
  EXPECT_EQ(d->Mask.nStride, 432) << "planes for 400 + 24";
  const std::vector<uint32_t> drawn = Pixels(d->hSprite);
  ASSERT_FALSE(AllHidden(drawn));
  const int32_t len = d->nRevealLength;
  ASSERT_GT(len, 200);
  const uint32_t reveal = static_cast<uint32_t>(len / 24) * 50, wait = static_cast<uint32_t>(len / 24) * 20 + 500;

  // Each pass starts on the frame the reveal was prepared.
  StepUntil([&] { return d->dwWaitTime == 0 && d->Mask.bReady; }, 5);
  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE(cycle);
    const uint32_t start = d->dwRevealStart;
    EXPECT_EQ(start, Now());
    EXPECT_TRUE(AllHidden(Pixels(d->hSprite))) << "hidden when the reveal starts";
    // Halfway some of it shows, not all.
    StepUntil([&] { return Now() - start >= reveal / 2; });
    std::vector<uint32_t> half = Pixels(d->hSprite);
    EXPECT_FALSE(AllHidden(half));
    EXPECT_NE(half, drawn);
    // An update while revealing redraws the same picture.
    AdvCmdTextTimeCheckUpdate(ctx());
    EXPECT_EQ(Pixels(d->hSprite), half);
    StepUntil([&] { return d->dwWaitTime != 0; });
    EXPECT_GE(Now() - start, reveal);
    EXPECT_LT(Now() - start, reveal + 16);
    EXPECT_EQ(d->dwWaitTime, wait);
    EXPECT_EQ(Pixels(d->hSprite), drawn) << "whole at the end of the reveal";
    // An update while waiting does nothing.
    AdvCmdTextTimeCheckUpdate(ctx());
    EXPECT_EQ(Pixels(d->hSprite), drawn);
    const uint32_t waitStart = d->dwWaitStart;
    StepUntil([&] { return d->dwWaitTime == 0; });
    EXPECT_GE(Now() - waitStart, wait);
    EXPECT_LT(Now() - waitStart, wait + 16);
  }
  // Faster after a speed change.
  settings_->nTextSpeed = 10;
  StepUntil([&] { return d->dwWaitTime != 0; });
  StepUntil([&] { return d->dwWaitTime == 0; });
  const uint32_t start = d->dwRevealStart;
  StepUntil([&] { return d->dwWaitTime != 0; });
  EXPECT_LT(Now() - start, static_cast<uint32_t>(len / 24) * 10 + 16);
}

TEST_F(PreviewTest, SpeedZeroShowsTheTextAndNeverCycles) {
  settings_->nTextSpeed = 0;
  Script(kTexts, "    call text_time_check_init(t_sample, 0, 0, 400, 60)\n");
  Step();
  TextTimeCheckTask* d = Task();
  ASSERT_NE(d, nullptr);
  const std::vector<uint32_t> drawn = Pixels(d->hSprite);
  Step();
  const uint32_t start = d->dwRevealStart;
  for (int i = 0; i < 150; ++i) Step();
  EXPECT_EQ(d->dwWaitTime, 0u);
  EXPECT_EQ(d->dwRevealStart, start);
  EXPECT_EQ(Pixels(d->hSprite), drawn);
}

TEST_F(PreviewTest, ATextShorterThanOneGlyphShowsWholeThenWaits) {
  // Type 1: the length is the glyph's width + 64 = 164, below the size of 200: no reveal time.
  settings_->nTextSpeed = 50;
  settings_->nAutoSpeed = 50;
  Script(kTexts,
         "    call text_animation_set_mode(1, 1, 0)\n    call set_font_size(200)\n"
         "    call text_time_check_init(t_short, 0, 0, 400, 220)\n    call set_font_size(24)\n");
  Step();
  TextTimeCheckTask* d = Task();
  ASSERT_NE(d, nullptr);
  ASSERT_LT(d->nRevealLength, 200);
  const std::vector<uint32_t> drawn = Pixels(d->hSprite);
  Step();  // prepared
  Step();  // the first reveal frame
  EXPECT_EQ(Pixels(d->hSprite), drawn);
  EXPECT_EQ(d->dwWaitTime, 500u);
  EXPECT_TRUE(Logged("text_animation_set_mode [type=1,fade=1,spaceskip=0]", 10));
}

TEST_F(PreviewTest, ASecondInitReplacesTheFirstAndUninitEndsIt) {
  Script(kTexts,
         "    call text_time_check_init(t_sample, 0, 0, 400, 60)\n    mov r2, 1\n    call wait_frame\n"
         "    call text_time_check_init(t_line, 0, 100, 400, 60)\n");
  StepUntil([&] { return R(2) == 1; }, 5);
  const VelHandle first = W().hPreviewTask;
  const VelHandle firstSprite = Task()->hSprite;
  ASSERT_NE(first, 0u);
  StepUntil([&] { return W().hPreviewTask != first; }, 5);
  EXPECT_EQ(AdvTextTimeCheckTaskData(first), nullptr) << "the first task is freed";
  EXPECT_EQ(VelSpriteGetWidth(firstSprite), 0) << "and its sprite with it";
  ASSERT_NE(Task(), nullptr);
  EXPECT_STREQ(Task()->szText, "さしすせそ");
  const VelHandle second = W().hPreviewTask;
  const VelHandle sprite = Task()->hSprite;
  AdvCmdTextTimeCheckUninit(ctx());
  EXPECT_EQ(W().hPreviewTask, 0u);
  EXPECT_EQ(AdvTextTimeCheckTaskData(second), nullptr);
  EXPECT_EQ(VelSpriteGetWidth(sprite), 0);
  // Nothing to end, nothing to update.
  AdvCmdTextTimeCheckUninit(ctx());
  AdvCmdTextTimeCheckUpdate(ctx());
}

TEST_F(PreviewTest, BoxesVelCannotMakeAreRefused) {
  const struct {
    int32_t w, h;
  } cases[] = {{0, 60}, {400, 0}, {-4, 60}, {9000, 60}, {400, 9000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    ClearLogs();
    ExpectError("text_time_check_init : the preview box");
    EXPECT_EQ(AdvTextTimeCheckTaskCreate(ctx(), "あ", 0, 0, c.w, c.h), 0u);
    EXPECT_TRUE(Logged("text_time_check_init : the preview box", 0));
  }
}

TEST_F(PreviewTest, TheWindowsGlyphListsSurvivePreviewCycles) {
  // The window shows a line, the preview cycles over it, then text_cat continues the page: the
  // page must hold the window's line, not the preview's glyphs or an old list.
  settings_->nTextSpeed = 10;
  settings_->nAutoSpeed = 0;
  Script(kTexts,
         "    call text_time_check_init(t_sample, 0, 0, 400, 60)\n"
         "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_line, 50)\n"
         "    call text_cat(0x0FFFFFFF, 0x0FFFFFFF, t_more, 50)\n");
  StepUntil([&] { return (W().TextState & 0xFFFF) == 2; }, 50);
  const std::vector<GlyphRect> line(LineGlyphRects.lpRects, LineGlyphRects.lpRects + LineGlyphRects.nCount);
  ASSERT_EQ(line.size(), 5u);
  TextTimeCheckTask* d = Task();
  ASSERT_NE(d, nullptr);
  // Two preview cycles (each reveal 100 ms, wait 500 ms).
  for (int i = 0; i < 2; ++i) {
    StepUntil([&] { return d->dwWaitTime != 0; });
    StepUntil([&] { return d->dwWaitTime == 0; });
  }
  EXPECT_TRUE(Same(line, LineGlyphRects));
  AdvanceLatch.dwArmed = 1;
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  StepUntil([&] { return W().TextState == 0x10001; }, 10);
  ASSERT_TRUE(Logged("text_cat  さしすせそたちつ", 10));
  EXPECT_TRUE(Same(line, PageGlyphRects));
}

TEST_F(PreviewTest, ACentredSampleIsWholeAtTheEndOfItsReveal) {
  // "<center>" raises the sweep's line height to the box; every cycle must keep it.
  settings_->nTextSpeed = 10;
  Script(u8R"(.text t_centre "<center>あいう")", "    call text_time_check_init(t_centre, 0, 0, 400, 120)\n");
  Step();
  TextTimeCheckTask* d = Task();
  ASSERT_NE(d, nullptr);
  const std::vector<uint32_t> drawn = Pixels(d->hSprite);
  ASSERT_FALSE(AllHidden(drawn));
  for (int i = 0; i < 2; ++i) {
    StepUntil([&] { return d->dwWaitTime == 0 && d->Mask.bReady; });
    StepUntil([&] { return d->dwWaitTime != 0; });
    EXPECT_EQ(Pixels(d->hSprite), drawn) << "cycle " << i;
    StepUntil([&] { return d->dwWaitTime == 0; });
  }
}

TEST_F(PreviewTest, RevealLengthFollowsTheMode) {
  // 5 glyphs of 24: the default mode counts the last right edge, the others the width sum;
  // space-skip adds another edge.
  const struct {
    int type, fade, skip;
    int extra;
  } cases[] = {{0, 1, 0, 0}, {0, 0, 0, 0}, {0, 1, 1, 64}, {1, 1, 0, 0}, {2, 0, 1, 64}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << c.fade << c.skip);
    TearDown();
    frames_ = 0;
    SetUp();
    Script(kTexts, "    call text_animation_set_mode(" + std::to_string(c.type) + ", " + std::to_string(c.fade) +
                       ", " + std::to_string(c.skip) + ")\n    call text(0x0FFFFFFF, 0x0FFFFFFF, t_line, 0)\n");
    Step();
    int32_t sum = 0;
    for (int i = 0; i < LineGlyphRects.nCount; ++i) sum += LineGlyphRects.lpRects[i].right - LineGlyphRects.lpRects[i].left;
    const int32_t base = (c.type == 0 && c.fade && !c.skip) ? GlyphRectListLast(&LineGlyphRects)->right : sum;
    EXPECT_EQ(W().nRevealLength, base + 64 + c.extra);
  }
}

}  // namespace
}  // namespace lines_test
