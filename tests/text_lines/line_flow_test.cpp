// Lines through assembled scripts, frame by frame: when the reveal ends, when the click wait
// begins, when the script goes on; auto mode, click-through and the no-wait variants.
#include <gtest/gtest.h>

#include <string>

#include "engine/frame/skip_state.h"
#include "engine/script/call_stack.h"
#include "tests/text_lines/line_fixture.h"
#include "text/message_window_update.h"

namespace lines_test {
namespace {

// Twenty full-width characters: one line of 480 pixels at size 24.
const char* const kTexts = u8R"(.text t_line "あいうえおかきくけこさしすせそたちつてと")";

struct Timing {
  int clickWait;  // first frame in the click wait (0: never within the run)
  int popped;     // first frame with no script point (0: never)
};

Timing Watch(LineTest& t, int frames) {
  Timing r{0, 0};
  for (int i = 0; i < frames; ++i) {
    t.Step();
    const int f = i + 1;
    if (r.clickWait == 0 && (t.ctx()->messageWindow.TextState & 0xFFFF) == 2) r.clickWait = f;
    if (r.popped == 0 && t.ctx()->script.runner.nScriptPointDepth == 0 && t.ctx()->script.RegisterFile[1] == 1)
      r.popped = f;
  }
  return r;
}

TEST_F(LineTest, RevealAndWaitsFollowTheTimeTheSpeedAndAutoMode) {
  // Frame 1 runs the set-up and the line at T0; frame k is at T0 + 16 (k - 1). A reveal of D ms
  // is over on the first frame past D; the auto wait runs from that frame.
  struct Case {
    const char* line;
    int speed;
    int autoMode;
    Timing want;
  } cases[] = {
      {"call text(0x0FFFFFFF, 0x0FFFFFFF, t_line, 200)", 50, 0, {14, 0}},
      {"call text(0x0FFFFFFF, 0x0FFFFFFF, t_line, -1)", 50, 0, {1, 0}},
      {"call text_a(0x0FFFFFFF, 0x0FFFFFFF, t_line)", 50, 0, {1, 0}},
      {"call text(0x0FFFFFFF, 0x0FFFFFFF, t_line, 0)", 0, 0, {1, 0}},
      // The reveal length is 479 + the 64 edge = 543: 22 steps x 50 ms + 500 = 1600 ms of auto
      // wait from frame 14, over on frame 114; the script goes on on the next frame.
      {"call text(0x0FFFFFFF, 0x0FFFFFFF, t_line, 200)", 50, 1, {14, 115}},
      {"call _text_n(0x0FFFFFFF, 0x0FFFFFFF, t_line, 200)", 50, 0, {0, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TearDown();
    frames_ = 0;
    SetUp();
    settings_->nTextSpeed = c.speed;
    ctx()->words.dwAuto = static_cast<uint32_t>(c.autoMode);
    Script(kTexts, std::string("    ") + c.line + "\n");
    const Timing got = Watch(*this, 200);
    EXPECT_EQ(got.clickWait, c.want.clickWait);
    EXPECT_EQ(got.popped, c.want.popped);
    EXPECT_STREQ(W().szText, "あいうえおかきくけこさしすせそたちつてと");
  }
}

TEST_F(LineTest, TimeZeroRevealsAtTheTextSpeedWithASoftEdge) {
  Script(kTexts, "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_line, 0)\n");
  Step();
  const int32_t len = W().nRevealLength;
  ASSERT_GT(len, 400);
  EXPECT_EQ(W().dwPhaseTime, static_cast<uint32_t>(len / 24 * 50));
  EXPECT_TRUE(Logged("text  あいうえお", 10));
  EXPECT_TRUE(Logged("script_point", 10));
  // Halfway: the start of the line is shown, its end is still hidden.
  while (VeltimeGetTime() - frame_test::kT0 < W().dwPhaseTime / 2) Step();
  const uint32_t* px = VelSpriteLock(W().lpTextObject->hSprite, nullptr, nullptr);
  int w = 0;
  VelSpriteLock(W().lpTextObject->hSprite, &w, nullptr);
  const uint32_t first = px[5 * w + 5] >> 24, last = px[5 * w + 470] >> 24;
  VelSpriteUnlock(W().lpTextObject->hSprite);
  VelSpriteUnlock(W().lpTextObject->hSprite);
  EXPECT_EQ(first, 255u);
  EXPECT_EQ(last, 0u);
  EXPECT_EQ(Phase(), 1u);
  // A click during the reveal shows the whole line and starts the click wait.
  AdvanceLatch.dwArmed = 1;
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  EXPECT_EQ(Phase(), 2u);
  px = VelSpriteLock(W().lpTextObject->hSprite, nullptr, nullptr);
  EXPECT_EQ(px[5 * w + 470] >> 24, 255u);
  VelSpriteUnlock(W().lpTextObject->hSprite);
  // The next click ends the line: the script goes on.
  for (int i = 0; i < 3; ++i) Step();
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  EXPECT_EQ(W().TextState, 0u);
  EXPECT_EQ(Depth(), 0);
  EXPECT_TRUE(Logged("*action_clear_reserve()", 10));
  Step();
  EXPECT_EQ(R(1), 1);
}

TEST_F(LineTest, TheWaitFormulasOfTheExampleLine) {
  // Speed 50, size 24, length 480: a 1000 ms reveal and a 1500 ms auto wait.
  Script(kTexts, "");
  Step();
  MessageWindow& w = W();
  w.nRevealLength = 480;
  w.nTimeArg = 0;
  MessageWindowRevealTimeSet(ctx(), &w, 0);
  EXPECT_EQ(w.dwPhaseTime, 1000u);
  MessageWindowClickWaitBegin(ctx());
  EXPECT_EQ(w.dwPhaseTime, 1500u);
  // A zero size or a spacing that cancels it divides by at least 1.
  w.nFontSize = 0;
  MessageWindowRevealTimeSet(ctx(), &w, 0);
  EXPECT_EQ(w.dwPhaseTime, 480u * 50u);
  // A negative time: the whole line at once.
  w.TextState = 0x10001;
  MessageWindowRevealTimeSet(ctx(), &w, -5);
  EXPECT_EQ(w.TextState, 0x50001u);
}

TEST_F(LineTest, NoWaitLineLeavesTheFinishedBytesForWaitClick) {
  Script(kTexts,
         "    call text_w(0x0FFFFFFF, 0x0FFFFFFF, t_line, 100)\n    mov r2, 1\n"
         "    call wait_frame\n    call wait_frame\n    call wait_frame\n    call wait_frame\n"
         "    call wait_frame\n    call wait_frame\n    call wait_frame\n    call wait_frame\n"
         "    call wait_frame\n    call wait_frame\n    call wait_click(-1)\n");
  Step();
  Step();
  EXPECT_EQ(R(2), 1) << "the script runs on while the line reveals";
  EXPECT_EQ(Phase(), 1u);
  StepUntil([&] { return W().TextState == 0; }, 20);
  EXPECT_EQ(TextWaitFinished[0], 1);
  EXPECT_EQ(TextWaitFinished[1], 1);
  // With the advance key held, the wait_click that follows counts as already clicked.
  VelHeadlessKeyDown(VEL_KEY_ENTER);
  ExpectError("*text wait done after");
  EXPECT_NE(StepUntil([&] { return R(1) == 1; }, 20), 0);
  VelHeadlessKeyUp(VEL_KEY_ENTER);
}

TEST_F(LineTest, ClickThroughEndsTheLineWithTheRevealWhileTheKeyIsHeld) {
  Script(kTexts, "    call text_set_click_through(1)\n    call text(0x0FFFFFFF, 0x0FFFFFFF, t_line, 100)\n");
  VelHeadlessKeyDown(VEL_KEY_CTRL);  // not an advance key: the reveal runs its time
  Step();
  VelHeadlessKeyUp(VEL_KEY_CTRL);
  Step();
  AdvanceLatch.dwArmed = 1;
  VelHeadlessKeyDown(VEL_KEY_ENTER);
  Step();
  EXPECT_EQ(W().TextState, 0u) << "revealed and clicked through on the same frame";
  EXPECT_EQ(Depth(), 0);
  VelHeadlessKeyUp(VEL_KEY_ENTER);
  AdvanceLatch.dwClickThrough = 0;
}

}  // namespace
}  // namespace lines_test
