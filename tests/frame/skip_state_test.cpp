// The skip-state query: forced skips, skip mode, CTRL, the advance sources and the Alt veto,
// release mode, the begin-skip latch, the advance latch per pass, and the frame rate.
#include <gtest/gtest.h>

#include "tests/frame/frame_fixture.h"

namespace frame_test {
namespace {

using Skip = FrameTest;

struct SkipCase {
  const char* name;
  uint32_t scene, history, skip, begin_skip, release_mode;
  uint32_t held;   // down since an earlier frame (and still down)
  uint32_t push;   // goes down this frame
  uint32_t pull;   // was down, goes up this frame
  int wheel;       // this frame
  int quiet_frames;  // empty frames before the query
  uint32_t expected;
};

TEST_F(Skip, FlagsTable) {
  const SkipCase cases[] = {
      {"scene skip reads every bit but 0x20", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFDF},
      {"history skip reads every bit but 0x10", 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFFFFFFEF},
      {"scene skip wins over history skip", 1, 1, 1, 0, 0, VEL_KEY_CTRL, 0, 0, 0, 0, 0xFFFFFFDF},
      {"nothing", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {"skip mode", 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, kSkipMode},
      {"CTRL held", 0, 0, 0, 0, 0, VEL_KEY_CTRL, 0, 0, 0, 0, kSkipCtrl},
      {"left click", 0, 0, 0, 0, 0, 0, VEL_KEY_MOUSE_LEFT, 0, 0, 0, kSkipAdvance},
      {"Enter", 0, 0, 0, 0, 0, 0, VEL_KEY_ENTER, 0, 0, 0, kSkipAdvance},
      {"Space with CTRL held", 0, 0, 0, 0, 0, VEL_KEY_CTRL, VEL_KEY_SPACE, 0, 0, 0, kSkipAdvance | kSkipCtrl},
      {"a held decide key is no advance", 0, 0, 0, 0, 0, VEL_KEY_ENTER, 0, 0, 0, 0, 0},
      {"right click is no decide key", 0, 0, 0, 0, 0, 0, VEL_KEY_MOUSE_RIGHT, 0, 0, 0, 0},
      {"Enter with Alt held", 0, 0, 0, 0, 0, VEL_KEY_ALT, VEL_KEY_ENTER, 0, 0, 0, 0},
      {"wheel toward the user", 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, kSkipAdvance},
      {"wheel away", 0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0},
      {"wheel with Alt held: Alt vetoes only the decide keys", 0, 0, 0, 0, 0, VEL_KEY_ALT, 0, 0, 1, 0, kSkipAdvance},
      {"release mode: a press is no advance", 0, 0, 0, 0, 1, 0, VEL_KEY_MOUSE_LEFT, 0, 0, 0, 0},
      {"release mode: the release is", 0, 0, 0, 0, 1, 0, 0, VEL_KEY_MOUSE_LEFT, 0, 0, kSkipAdvance},
      {"press mode: a release is no advance", 0, 0, 0, 0, 0, 0, 0, VEL_KEY_MOUSE_LEFT, 0, 0, 0},
      {"begin-skip: a click is kept", 0, 0, 0, 1, 0, 0, VEL_KEY_MOUSE_LEFT, 0, 0, 2, kSkipAdvance},
      {"begin-skip: the wheel is not kept", 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 0},
      {"without begin-skip a click is not kept", 0, 0, 0, 0, 0, 0, VEL_KEY_MOUSE_LEFT, 0, 0, 2, 0},
  };
  g_engine_on = false;  // the query alone; frames only sample input
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    EngineWords& w = ctx()->words;
    w = {};
    ctx()->buttonManager.bReleaseMode = static_cast<uint8_t>(c.release_mode);
    VelHeadlessKeyUp(0xFFFFFFFF);
    Step();
    if (c.held | c.pull) VelHeadlessKeyDown(c.held | c.pull);
    Step();
    w.dwSceneSkip = c.scene;
    w.dwHistorySkip = c.history;
    w.dwSkip = c.skip;
    AdvBeginSkipSet(ctx(), c.begin_skip);
    if (c.push) VelHeadlessKeyDown(c.push);
    if (c.pull) VelHeadlessKeyUp(c.pull);
    if (c.wheel) VelHeadlessWheel(c.wheel);
    Step();
    uint32_t got = isAdvSkipIs(ctx());
    for (int i = 0; i < c.quiet_frames; ++i) {
      Step();
      got = isAdvSkipIs(ctx());
    }
    EXPECT_EQ(got, c.expected);
  }
}

TEST_F(Skip, BeginSkipAccessors) {
  g_engine_on = false;
  AdvBeginSkipSet(ctx(), 1);
  VelHeadlessKeyDown(VEL_KEY_ENTER);
  Step();
  isAdvSkipIs(ctx());
  EXPECT_EQ(AdvLatchedAdvanceGet(ctx()), kSkipAdvance);
  AdvBeginSkipSet(ctx(), 0);
  EXPECT_EQ(AdvLatchedAdvanceGet(ctx()), 0u);
  ctx()->words.dwLatchedAdvance = 8;  // left over: still 0 while begin-skip is off
  EXPECT_EQ(AdvLatchedAdvanceGet(ctx()), 0u);
}

// An armed latch keeps a click of the main pass across frames; other passes neither feed
// nor clear it, and a disarmed latch is emptied by the next main-pass query.
TEST_F(Skip, AdvanceLatchFollowsTheMainPassOnly) {
  g_engine_on = false;
  AdvanceLatch.dwArmed = 1;
  ScriptPassId = kPassButton;
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  EXPECT_EQ(isAdvSkipIs(ctx()), kSkipAdvance);  // this frame's click
  EXPECT_EQ(AdvanceLatch.dwBits, 0u);
  Step();
  EXPECT_EQ(isAdvSkipIs(ctx()), 0u);  // not kept in pass 2

  ScriptPassId = kPassMain;
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  Step();
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  EXPECT_EQ(isAdvSkipIs(ctx()), kSkipAdvance);
  EXPECT_EQ(AdvanceLatch.dwBits, kSkipAdvance);
  Step();
  EXPECT_EQ(isAdvSkipIs(ctx()), kSkipAdvance);  // kept
  AdvanceLatch.dwEnabled = 0;
  EXPECT_EQ(isAdvSkipIs(ctx()), 0u);  // kept but not reported while disabled
  AdvanceLatch.dwEnabled = 1;

  ScriptPassId = kPassButton;
  AdvanceLatch.dwArmed = 0;
  EXPECT_EQ(isAdvSkipIs(ctx()), 0u);
  EXPECT_EQ(AdvanceLatch.dwBits, kSkipAdvance);  // pass 2 leaves it
  ScriptPassId = kPassMain;
  EXPECT_EQ(isAdvSkipIs(ctx()), 0u);
  EXPECT_EQ(AdvanceLatch.dwBits, 0u);  // disarmed: cleared by the main pass

  AdvanceLatch.dwArmed = 1;
  AdvanceLatch.dwBits = kSkipAdvance;
  AdvAdvanceLatchDisarm();
  EXPECT_EQ(AdvanceLatch.dwArmed, 0u);
  EXPECT_EQ(AdvanceLatch.dwBits, 0u);
  EXPECT_EQ(AdvanceLatch.dwEnabled, 1u);
}

TEST_F(Skip, FrameRateIsUnlimitedWhileAnySkipBitIsSet) {
  Step();
  EXPECT_EQ(VelFrameRateGet(), 60);
  VelHeadlessKeyDown(VEL_KEY_CTRL);
  Step();
  EXPECT_EQ(VelFrameRateGet(), -1);
  Step();
  EXPECT_EQ(VelFrameRateGet(), -1);  // held
  VelHeadlessKeyUp(VEL_KEY_CTRL);
  Step();
  EXPECT_EQ(VelFrameRateGet(), 60);
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  EXPECT_EQ(VelFrameRateGet(), -1);  // the frame of a click
  Step();
  EXPECT_EQ(VelFrameRateGet(), 60);
  ctx()->words.dwSceneSkip = 1;
  Step();
  EXPECT_EQ(VelFrameRateGet(), -1);
}

}  // namespace
}  // namespace frame_test
