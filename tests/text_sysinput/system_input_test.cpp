// The input, time and misc commands of group 0x09 on the engine frame (headless, manual
// clock): key words and their traces, the var arguments, key cancel with its drift, the
// input clear, the push-key latch, raw keys and focus, local time.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "save/save_context_state.h"
#include "save/save_point.h"
#include "tests/text_buttons/buttons_fixture.h"
#include "text/system_input.h"
#include "text/system_misc.h"

namespace sysinput_test {
namespace {

// Feeds keys, mouse moves and clock times in through the VelHeadless calls and checks what the
// script commands report. Keys and mouse moves reach the commands with the next Step, so a test
// sets the input, steps a frame and then calls the handler directly while the script idles in a
// loop. Single results come back in r1 through Get; commands that take variable numbers write to
// TempMemory, read through Temp. Key cancel lives in two places, the engine's words and VEL
// itself, and a reset or restore touches only the words.
const char* const kIdle = R"(
start:
idle:
    call wait_frame
    goto idle
)";

// A button over (10, 10)-(50, 30) whose click adds 1 to r20.
const char* const kButton = R"(
.file img "#FFFFFFFF"
start:
    call btn_init(0, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_set_ex(0, 0, img, clicked, 0, 0, 0, 10, 10, 0, 0, 40, 20)
idle:
    call wait_frame
    goto idle
clicked:
    add r20, 1
    ret
)";

class SysInputTest : public buttons_test::ButtonsTest {
 protected:
  void TearDown() override {
    // Cancel, focus, clock and debug setting are held by VEL and not by the engine context, so
    // each is put back by hand to keep it out of the next test.
    VelInputKeyCancel(0, 0);
    VelHeadlessSetActive(1);
    VelHeadlessSetLocalTime(nullptr);
    VelHeadlessSetDebug(-1);
    ButtonsTest::TearDown();
  }
  // Pushes args (first popped first) and runs the handler; the result goes to r1.
  int Call(int (*handler)(EngineContext*), std::initializer_list<int32_t> args = {}) {
    std::vector<int32_t> v(args);
    // Reversed so that the handler pops the first argument first: {7, 8} pushes 8, then 7, and
    // get_mouse_pos takes 7 as the variable for x.
    for (auto it = v.rbegin(); it != v.rend(); ++it) AdvStackPush(ctx(), *it);
    ctx()->script.nResultIndex = 1;
    return handler(ctx());
  }
  int32_t Get(int (*handler)(EngineContext*), std::initializer_list<int32_t> args = {}) {
    // A marker value: a handler that returns 1 without writing a result leaves 0x5EED behind and
    // fails the comparison, where a stale value might have passed.
    ctx()->script.RegisterFile[1] = 0x5EED;
    EXPECT_EQ(Call(handler, args), 1);
    return R(1);
  }
  int32_t& Temp(int i) { return ctx()->script.TempMemory[i]; }
  // Looks at the Ctrl bit alone, because the same word carries other skip flags.
  bool CtrlSkips() { return (isAdvSkipIs(ctx()) & kSkipCtrl) != 0; }
};

TEST_F(SysInputTest, KeyWordsAreThisFramesAndTraced) {
  h->Assemble(kIdle);
  VelHeadlessKeyDown(VEL_KEY_CTRL | VEL_KEY_UP);
  Step();
  struct Case {
    int (*handler)(EngineContext*);
    int32_t value;
    const char* trace;
  };
  // Ctrl is 8 and up is 0x80, together 0x88, which the trace prints in decimal as 136.
  for (const Case& c : {Case{AdvCmdGetPushKey, 0x88, "[136] get_push_key"}, Case{AdvCmdGetOnKey, 0x88, "[136] get_on_key"},
                        Case{AdvCmdGetPullKey, 0, "[0] get_pull_key"}}) {
    EXPECT_EQ(Get(c.handler), c.value) << c.trace;
    EXPECT_TRUE(Logged(c.trace, 10)) << c.trace;
  }
  VelHeadlessKeyUp(VEL_KEY_UP);
  Step();
  // A release is reported in the frame that samples it. Ctrl went down a frame earlier, so it is
  // no longer a push but still counts as held.
  EXPECT_EQ(Get(AdvCmdGetPullKey), VEL_KEY_UP);
  EXPECT_EQ(Get(AdvCmdGetPushKey), 0);
  EXPECT_EQ(Get(AdvCmdGetOnKey), VEL_KEY_CTRL);
}

TEST_F(SysInputTest, MousePositionGoesToTheVarsAndMinusOneSkipsOne) {
  h->Assemble(kIdle);
  Step();
  Temp(7) = Temp(8) = 99;
  EXPECT_EQ(Call(AdvCmdGetMousePos, {7, 8}), 1);
  EXPECT_EQ(Temp(7), -1) << "no position known yet";
  EXPECT_EQ(Temp(8), -1);
  VelHeadlessMouseMove(30, 40);
  Step();
  // Temp(0) is watched as well, to show that -1 does not end up as a write to variable 0.
  Temp(7) = Temp(0) = 99;
  EXPECT_EQ(Call(AdvCmdGetMousePos, {-1, 7}), 1);
  EXPECT_EQ(Temp(7), 40);
  EXPECT_EQ(Temp(0), 99);
  // 4096 is one past the last variable. The bad argument costs only its own write: y still arrives
  // in variable 8 and the command returns 1.
  ExpectError("get_mouse_pos : variable 4096 outside 0..4095");
  EXPECT_EQ(Call(AdvCmdGetMousePos, {4096, 8}), 1);
  EXPECT_EQ(Temp(8), 40);
  EXPECT_TRUE(Logged("get_mouse_pos : variable 4096", 0));
  // The cursor moves through VEL; the next sample reports it.
  EXPECT_EQ(Call(AdvCmdSetCursorPos, {100, 120}), 1);
  Step();
  EXPECT_EQ(Call(AdvCmdGetMousePos, {7, 8}), 1);
  EXPECT_EQ(Temp(7), 100);
  EXPECT_EQ(Temp(8), 120);
}

TEST_F(SysInputTest, LocalTimeCommandsReadTheFixedClock) {
  h->Assemble(kIdle);
  Step();
  VelLocalTime t{2024, 3, 5, 0, 9, 5, 7, 250};
  ASSERT_EQ(VelHeadlessSetLocalTime(&t), 1);
  // Hour, minute, second and milliseconds are strung together as decimal digits: 09:05:07.250
  // gives 090507250, so the leading zero is lost. The date code does the same with year, month and
  // day.
  EXPECT_EQ(Get(AdvCmdGetTimeCode), 90507250);
  EXPECT_EQ(Get(AdvCmdGetDateCode), 20240305);
  EXPECT_EQ(Call(AdvCmdGetDate, {10, 11, 12}), 1);
  EXPECT_EQ(Temp(10), 2024);
  EXPECT_EQ(Temp(11), 3);
  EXPECT_EQ(Temp(12), 5);
  // -1 is "no write", silently; 5000 is logged and skipped; the rest are written.
  Temp(10) = Temp(11) = Temp(12) = 0;
  ExpectError("get_date : variable 5000");
  EXPECT_EQ(Call(AdvCmdGetDate, {-1, 5000, 12}), 1);
  EXPECT_EQ(Temp(10) + Temp(11), 0);
  EXPECT_EQ(Temp(12), 5);
  EXPECT_TRUE(Logged("get_date : variable 5000", 0));
  EXPECT_FALSE(Logged("variable -1"));
  // The clock goes on with the frames.
  for (int i = 0; i < 10; ++i) Step();
  // Ten frames of 16 ms add 160 to the 250 ms set above, which gives 07.410 seconds.
  EXPECT_EQ(Get(AdvCmdGetTimeCode), 90507410);
  t = {2024, 12, 31, 0, 23, 59, 59, 999};
  ASSERT_EQ(VelHeadlessSetLocalTime(&t), 1);
  Step();
  EXPECT_EQ(Get(AdvCmdGetDateCode), 20250101);
  // One 16 ms frame after 23:59:59.999 is 00:00:00.015 of the next day, so the year rolls over and
  // the time code shrinks to 15.
  EXPECT_EQ(Get(AdvCmdGetTimeCode), 15);
}

TEST_F(SysInputTest, UserMemoryRunModeAndFocus) {
  h->Assemble(kIdle);
  Step();
  // i + 1 keeps word 0 from starting out as 0, so the clear is proved for it too.
  for (int i = 0; i < kUserMemoryWords; ++i) ctx()->script.UserMemory[i] = i + 1;
  Temp(3) = 7;
  EXPECT_EQ(Call(AdvCmdClearUsermemory), 1);
  for (int i = 0; i < kUserMemoryWords; ++i) ASSERT_EQ(ctx()->script.UserMemory[i], 0) << i;
  EXPECT_EQ(Temp(3), 7) << "temp words are not user memory";
  // RunMode is a global. The loop uses only EXPECT checks, which do not leave the test, so the
  // restore below is reached even after a failure.
  const int saved = RunMode;
  for (int mode : {0, 1, 3}) {
    RunMode = mode;
    EXPECT_EQ(Get(AdvCmdGetExeRunMode), mode);
    EXPECT_TRUE(Logged("get_exe_run_mode " + std::to_string(mode), 10));
  }
  RunMode = saved;
  EXPECT_EQ(Get(AdvCmdIsActive), 1);
  EXPECT_TRUE(Logged("is_active 1H", 10));
  // The focus change is seen at once, without a Step in between.
  VelHeadlessSetActive(0);
  EXPECT_EQ(Get(AdvCmdIsActive), 0);
  EXPECT_TRUE(Logged("is_active 0H", 10));
}

TEST_F(SysInputTest, AsyncKeyNeedsTheFocusAndIsTracedOnlyWhenDown) {
  h->Assemble(kIdle);
  VelHeadlessKeyDown(VEL_KEY_CTRL);
  Step();
  // The argument is a virtual-key code, not a VEL_KEY mask: 0x11 is Ctrl, traced in decimal as 17.
  EXPECT_EQ(Get(AdvCmdGetAsyncKey, {0x11}), 1);
  EXPECT_TRUE(Logged("[1] get_async_key 17", 10));
  ClearLogs();
  EXPECT_EQ(Get(AdvCmdGetAsyncKey, {0x10}), 0);
  EXPECT_EQ(Get(AdvCmdGetAsyncKey, {0x41}), 0);
  EXPECT_FALSE(Logged("get_async_key"));
  VelHeadlessSetActive(0);
  EXPECT_EQ(Get(AdvCmdGetAsyncKey, {0x11}), 0) << "held, but the window is not active";
  EXPECT_FALSE(Logged("get_async_key"));
}

TEST_F(SysInputTest, CancelledClickReachesNeitherAButtonNorThePushKey) {
  h->Assemble(kButton);
  Step();
  RunQueue();
  SettleInvalid();
  // 0x800000 is the left mouse button, 8388608 in the trace. The second argument turns the cancel
  // on with 1 and gives the key back with 0.
  EXPECT_EQ(Call(AdvCmdKeyCanncel, {0x800000, 1}), 1);
  EXPECT_TRUE(Logged("key_canncel 8388608", 10));
  EXPECT_EQ(ctx()->words.dwKeyCancelMask, 0x800000u);
  EXPECT_EQ(ctx()->words.dwKeyCancelSwitch, 1u);
  // Emptied first, so that the 0 expected from the latch below speaks for this click alone.
  AdvCmdClearPushKeyLatch(ctx());
  Click(20, 15);
  EXPECT_EQ(Get(AdvCmdGetPushKey), 0);
  Step();
  EXPECT_EQ(Get(AdvCmdGetPullKey), 0);
  EXPECT_EQ(R(20), 0) << "the button never saw the click";
  EXPECT_EQ(Get(AdvCmdGetPushKeyLatch), 0);
  // Given back, the same click presses the button.
  EXPECT_EQ(Call(AdvCmdKeyCanncel, {0x800000, 0}), 1);
  SettleInvalid();
  Click(20, 15);
  Step();
  EXPECT_EQ(R(20), 1);
  EXPECT_EQ(Get(AdvCmdGetPushKeyLatch), VEL_KEY_MOUSE_LEFT);
}

// The words are the save's, the cancel is VEL's: a reset clears the mask word and keeps the
// cancel, a restore brings the word back and leaves VEL as it was. The on flag is not saved,
// so nothing better can be rebuilt; kept as it always was.
TEST_F(SysInputTest, CtrlCancelStopsCtrlSkipAndItsWordsDrift) {
  h->Assemble(kIdle);
  // This fixture's tests have no save context by default; the save point taken and loaded below
  // needs one.
  ASSERT_EQ(AdvSaveContextInit(ctx()), 1);
  VelHeadlessKeyDown(VEL_KEY_CTRL);
  Step();
  ASSERT_TRUE(CtrlSkips());
  VelHeadlessSetDebug(0);
  EXPECT_EQ(Call(AdvCmdKeyCanncel, {8, 1}), 1);
  EXPECT_FALSE(Logged("CTRLキーの制御がキャンセルされました"));
  Step();
  EXPECT_FALSE(CtrlSkips()) << "Ctrl held, cancelled";
  VelHeadlessSetDebug(1);
  EXPECT_EQ(Call(AdvCmdKeyCanncel, {8, 0}), 1);
  EXPECT_TRUE(Logged("CTRLキーの制御がキャンセルされました", 10)) << "debug runs say so whenever the mask has Ctrl";
  Step();
  EXPECT_TRUE(CtrlSkips());
  // Reset: the word goes, VEL's cancel stays.
  EXPECT_EQ(Call(AdvCmdKeyCanncel, {8, 1}), 1);
  // Taken while the cancel is on, so the saved words hold mask 8, the value expected after the
  // load.
  ASSERT_EQ(AdvSavePointTake(ctx(), ctx()->script.runner.dwPc), 1);
  AdvScriptReset(ctx());
  EXPECT_EQ(ctx()->words.dwKeyCancelMask, 0u);
  Step();
  EXPECT_FALSE(CtrlSkips());
  // Restore: the word comes back, VEL is not told.
  EXPECT_EQ(Call(AdvCmdKeyCanncel, {0, 0}), 1);
  Step();
  ASSERT_TRUE(CtrlSkips());
  // Presents the data just written as a loaded save, with the write cursor as its size.
  ctx()->saveContext.dwLoadedSize = ctx()->saveContext.dwCursor;
  ASSERT_EQ(AdvSavePointLoad(ctx()), 1);
  EXPECT_EQ(ctx()->words.dwKeyCancelMask, 8u);
  Step();
  EXPECT_TRUE(CtrlSkips());
  AdvScriptReset(ctx());
  AdvSaveContextUninit(ctx());
}

TEST_F(SysInputTest, InputClearForgetsThisFrameTheClickAndHeldRepeats) {
  h->Assemble(kIdle);
  // Two keys for two effects: the mouse button is released to leave a pull for the clear to wipe,
  // while up stays down to show what happens to a held key.
  VelHeadlessKeyDown(VEL_KEY_UP | VEL_KEY_MOUSE_LEFT);
  Step();
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  Step();
  ASSERT_EQ(VelInputGetKeyPull(), VEL_KEY_MOUSE_LEFT);
  ctx()->messageWindow.bClickLatch = 1;
  EXPECT_EQ(Call(AdvCmdInputClear), 1);
  EXPECT_TRUE(Logged("input_clear", 10));
  EXPECT_EQ(Get(AdvCmdGetPullKey), 0);
  EXPECT_EQ(Get(AdvCmdGetPushKey), 0);
  EXPECT_EQ(Get(AdvCmdGetOnKey), VEL_KEY_UP) << "held keys stay held";
  EXPECT_EQ(ctx()->messageWindow.bClickLatch, 0u);
  // Several frames, because the repeat has to stay silent for as long as the key is held, not just
  // in the frame of the clear.
  for (int i = 0; i < 3; ++i) {
    VelHeadlessKeyRepeat(VEL_KEY_UP);
    Step();
    EXPECT_EQ(VelInputGetKeyOnEx(), 0u) << "no repeat of the held arrow, frame " << i;
  }
  VelHeadlessKeyUp(VEL_KEY_UP);
  Step();
  VelHeadlessKeyDown(VEL_KEY_UP);
  Step();
  VelHeadlessKeyRepeat(VEL_KEY_UP);
  Step();
  EXPECT_EQ(VelInputGetKeyOnEx(), VEL_KEY_UP) << "released and pressed again, it repeats";
}

TEST_F(SysInputTest, PushKeyLatchGathersPressesUntilCleared) {
  h->Assemble(kIdle);
  Step();
  AdvCmdClearPushKeyLatch(ctx());
  // Each key is released before the next goes down, so no single frame sees all three; the
  // combined value can only come from the latch.
  for (uint32_t key : {VEL_KEY_ENTER, VEL_KEY_SPACE, VEL_KEY_F1}) {
    VelHeadlessKeyDown(key);
    Step();
    VelHeadlessKeyUp(key);
    Step();
  }
  EXPECT_EQ(Get(AdvCmdGetPushKeyLatch), static_cast<int32_t>(VEL_KEY_ENTER | VEL_KEY_SPACE | VEL_KEY_F1));
  EXPECT_EQ(Get(AdvCmdGetPushKeyLatch), static_cast<int32_t>(VEL_KEY_ENTER | VEL_KEY_SPACE | VEL_KEY_F1))
      << "reading does not clear it";
  EXPECT_EQ(Call(AdvCmdClearPushKeyLatch), 1);
  // Two frames without a press, to show that the cleared keys do not come back. The Esc press
  // after them shows that the latch still gathers.
  Step();
  Step();
  EXPECT_EQ(Get(AdvCmdGetPushKeyLatch), 0);
  VelHeadlessKeyDown(VEL_KEY_ESC);
  Step();
  EXPECT_EQ(Get(AdvCmdGetPushKeyLatch), static_cast<int32_t>(VEL_KEY_ESC));
}

}  // namespace
}  // namespace sysinput_test
