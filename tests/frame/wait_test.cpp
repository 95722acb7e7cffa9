// The wait commands through assembled scripts, driven frame by frame at 16 ms.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "tests/frame/frame_fixture.h"

namespace frame_test {
namespace {

using Wait = FrameTest;

// The frame on which `mov r1, 1` after the waits first runs.
int WriteFrame(FrameTest& t, int max = 200) {
  return t.StepUntil([&] { return t.ctx()->script.RegisterFile[1] == 1; }, max);
}

// A wait spans the frames its algorithm gives: the frame it begins on, the frames until its
// time has passed, and the frame it ends on (it yields then too); the next command runs one
// frame later. So wait 0 (counted as 1 ms) lets the script go on on the third frame.
TEST_F(Wait, TimedWaitsEndOnTheFrameAfterTheirTimeHasPassed) {
  struct Case {
    int ms;
    int write_frame;  // frame 1 at T, frame k at T + 16 (k - 1)
  } cases[] = {{0, 3}, {1, 3}, {16, 3}, {17, 4}, {100, 9}, {500, 34}, {-5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE("wait " + std::to_string(c.ms));
    TearDown();
    frames_ = 0;
    SetUp();
    h->Assemble("    call wait(" + std::to_string(c.ms) + ", 0)\n    mov r1, 1\n");
    EXPECT_EQ(WriteFrame(*this), c.write_frame);
    EXPECT_EQ(ctx()->waitState.nDuration, 0);
  }
}

// The acceptance run: wait 500 ms, then write a register. The wait is over on the frame the
// clock has passed 500 ms (512 ms after its start); the write runs on the next frame.
TEST_F(Wait, FiveHundredMillisecondsThenAWrite) {
  h->Assemble("    call wait(500, 1)\n    mov r1, 1\n");
  Step();
  const uint32_t start = VeltimeGetTime();
  int over = StepUntil([&] { return ctx()->waitState.nDuration == 0; });
  EXPECT_EQ(VeltimeGetTime() - start, 512u);
  EXPECT_EQ(R(1), 0);
  EXPECT_TRUE(Logged("wait: is over 500, 1", 10));
  Step();
  EXPECT_EQ(R(1), 1);
  EXPECT_EQ(over, 33);
}

TEST_F(Wait, ClockWrap) {
  VelHeadlessSetTime(0xFFFFFFC0);  // the wait starts 64 ms before the wrap
  h->Assemble("    call wait(100, 0)\n    mov r1, 1\n");
  EXPECT_EQ(WriteFrame(*this), 9);
}

TEST_F(Wait, EndlessWaitWithMethodOneEndsAtAClickOrCtrl) {
  for (uint32_t key : {VEL_KEY_MOUSE_LEFT, VEL_KEY_CTRL}) {
    SCOPED_TRACE(key);
    TearDown();
    frames_ = 0;
    SetUp();
    h->Assemble("    call wait(-1, 1)\n    mov r1, 1\n");
    for (int i = 0; i < 20; ++i) Step(1000);
    EXPECT_EQ(R(1), 0);
    EXPECT_EQ(ctx()->waitState.nDuration, -1);
    VelHeadlessKeyDown(key);
    Step();
    EXPECT_TRUE(Logged("wait: isAdvSkipIs -1, 1", 10));
    EXPECT_EQ(ctx()->waitState.nDuration, 0);
    Step();
    EXPECT_EQ(R(1), 1);
  }
}

TEST_F(Wait, EndlessWaitWithMethodZeroEndsOnlyThroughWaitClear) {
  h->Assemble(R"(
    call wait(-1, 0)
    mov r1, 1
    goto idle
handler:
    call wait_clear
    call wait_is_clear -> r3
    ret
idle:
    call wait_frame
    goto idle
)");
  Step();
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT | VEL_KEY_CTRL);
  for (int i = 0; i < 5; ++i) Step(1000);
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(ctx()->waitState.nDuration, -1);
  PostMessage("handler");
  Step();  // the handler runs and its ret yields
  EXPECT_EQ(R(3), 1);
  EXPECT_EQ(R(1), 0);
  Step();  // the retried wait finds the clear flag
  EXPECT_TRUE(Logged("wait is clear 0, 0", 10));
  EXPECT_EQ(ctx()->waitState.bClear, 0u);
  Step();
  EXPECT_EQ(R(1), 1);
}

TEST_F(Wait, RefusedInsideAThreadPass) {
  ExpectError("** error wait method from thread call 100, 1");
  h->Assemble("    call wait(100, 1)\n    mov r1, 1\n");
  ASSERT_EQ(AdvDataEntryPush(ctx(), 0, kDataEntryThread), 1);
  EXPECT_EQ(h->Run(), 1);  // yields but does not step back
  EXPECT_EQ(ctx()->waitState.nDuration, 0);
  EXPECT_EQ(ctx()->waitState.nMethod, 0);
  EXPECT_EQ(ctx()->script.nIntStackCount, 0);
  h->Run();
  EXPECT_EQ(R(1), 1);
}

TEST_F(Wait, SceneAndHistorySkipCompleteEveryWaitInOnePass) {
  for (int history = 0; history < 2; ++history) {
    SCOPED_TRACE(history ? "history skip" : "scene skip");
    TearDown();
    frames_ = 0;
    SetUp();
    h->Assemble(R"(
    call wait(100, 1)
    call wait(-1, 0)
    call wait_click(-1)
    call wait_click(500)
    call wait_click_no_anim(-1)
    call wait_sync_begin
    call wait_sync(1000)
    mov r1, 1
)");
    if (history) {
      ctx()->words.dwHistorySkip = 1;
      ctx()->words.dwHistorySkipTarget = 0xFFFFFF00;
      ExpectError("history_skip : target ffffff00 not reached");  // the script ends before it
    } else {
      ctx()->words.dwSceneSkip = 1;
    }
    EXPECT_EQ(h->Run(), 1);
    EXPECT_EQ(R(1), 1);
    EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, 0);
    EXPECT_EQ(ctx()->waitState.nDuration, 0);
    EXPECT_EQ(ctx()->waitState.nSyncDuration, 0);
    EXPECT_EQ(ctx()->script.nIntStackCount, 0);
    EXPECT_TRUE(Logged("wait_sync skip", 10));
  }
}

// A message handler that runs while a wait is pending saves it, waits on its own and puts
// it back; the script's wait then ends on its own schedule.
TEST_F(Wait, TimePushAndPopAroundAMessageHandler) {
  h->Assemble(R"(
    call wait(200, 0)
    mov r1, 1
    goto idle
handler:
    call wait_time_push
    call wait(50, 0)
    call wait_get_time -> r4
    call wait_time_pop
    call wait_get_time -> r5
    mov r2, 1
    ret
idle:
    call wait_frame
    goto idle
)");
  Step();
  Step();
  PostMessage("handler");
  Step();  // frame 3: the handler saves the script's wait and starts its own
  EXPECT_EQ(ctx()->waitState.nDuration, 50);
  EXPECT_EQ(ctx()->waitState.nSavedDuration, 200);
  int handler_done = StepUntil([&] { return R(2) == 1; });
  EXPECT_EQ(handler_done, 8);  // its wait is over at frame 7 (64 ms), the rest runs on frame 8
  EXPECT_EQ(R(4), 0);
  EXPECT_EQ(R(5), 200);
  EXPECT_EQ(WriteFrame(*this), 15);  // as without the handler: over at 208 ms (frame 14)
}

TEST_F(Wait, WaitSyncMeasuresFromItsBegin) {
  h->Assemble(R"(
    call wait_sync_begin
    call wait_frame
    call wait_sync(100)
    call wait_sync_get_time -> r3
    mov r1, 1
)");
  EXPECT_EQ(WriteFrame(*this), 8);  // 112 ms after the begin; no extra frame
  EXPECT_EQ(R(3), 112);
  EXPECT_TRUE(Logged("wait_sync_release 112", 10));
}

TEST_F(Wait, WaitSyncWithoutBeginMeasuresFromTimeZero) {
  h->Assemble("    call wait_sync(100000)\n    mov r1, 1\n");
  EXPECT_EQ(WriteFrame(*this), 2);
  h->Assemble("    call wait_sync_begin\n    call wait_sync_end\n    call wait_sync(100000)\n    mov r1, 2\n");
  Step();
  Step();
  EXPECT_EQ(R(1), 2);
}

TEST_F(Wait, WaitFrameLetsExactlyOneFramePass) {
  h->Assemble(R"(
    mov r1, 10
    call wait_frame
    mov r1, 20
    call wait_frame
    call wait_frame
    mov r1, 30
)");
  Step();
  EXPECT_EQ(R(1), 10);
  Step();
  EXPECT_EQ(R(1), 20);
  Step();
  EXPECT_EQ(R(1), 20);
  Step();
  EXPECT_EQ(R(1), 30);
}

// wait_click -1 parks the script at a script point until a click ends the window's wait.
TEST_F(Wait, EndlessClickWaitEndsAtAnInjectedClick) {
  h->Assemble("    call wait_click(-1)\n    mov r1, 1\n");
  for (int i = 0; i < 5; ++i) Step(1000);
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, 1);
  EXPECT_EQ(ctx()->messageWindow.TextState & 0xFFFF, 2u);
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, 0);
  EXPECT_EQ(ctx()->messageWindow.TextState, 0u);
  Step();
  EXPECT_EQ(R(1), 1);
}

TEST_F(Wait, TimedClickWaitEndsWhenItsTimeHasPassed) {
  h->Assemble("    call wait_click(100)\n    mov r1, 1\n");
  Step();
  EXPECT_EQ(ctx()->messageWindow.TextState & 0xFFFF, 6u);
  EXPECT_EQ(ctx()->messageWindow.dwTimedWait, 100u);
  // The window's own auto-mode wait (500 ms without text) bounds it from below.
  int ended = StepUntil([&] { return ctx()->script.runner.nScriptPointDepth == 0; });
  EXPECT_EQ(ended, 33);
  Step();
  EXPECT_EQ(R(1), 1);
}

TEST_F(Wait, ClickThroughAfterANoWaitLine) {
  ExpectError("*text wait done after");
  h->Assemble("    call wait_click(-1)\n    mov r1, 1\n");
  TextWaitFinished[0] = TextWaitFinished[1] = 1;
  VelHeadlessKeyDown(VEL_KEY_ENTER);
  Step();
  EXPECT_TRUE(Logged("*text wait done after", 0));
  EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, 0);
  EXPECT_EQ(TextWaitFinished[0], 0);
  Step();
  EXPECT_EQ(R(1), 1);
}

TEST_F(Wait, ClickWaitWithoutAnimation) {
  h->Assemble("    call wait_click_no_anim(-1)\n    mov r1, 1\n    call wait_click_no_anim(50)\n    mov r1, 2\n");
  for (int i = 0; i < 5; ++i) Step(1000);
  EXPECT_EQ(R(1), 0);
  ctx()->messageWindow.bClickLatch = 1;  // text_click
  Step();
  Step();
  EXPECT_EQ(R(1), 1);
  ctx()->messageWindow.bClickLatch = 0;
  EXPECT_EQ(StepUntil([&] { return R(1) == 2; }), 12);  // begins on frame 7, over on frame 11 (64 ms)
}

}  // namespace
}  // namespace frame_test
