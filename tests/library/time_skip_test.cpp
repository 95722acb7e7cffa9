// Timers and the sleep on the manual clock, the begin-skip latch, the window title's yield, the
// engine words the script owns, and the occupied slots without a definition.
#include <time.h>

#include "engine/frame/skip_state.h"
#include "engine/script/command_catalog.h"
#include "tests/library/query_fixture.h"

namespace library_test {
namespace {

// Wall-clock milliseconds (<chrono> has no CP932 form).
int64_t WallMs() {
  timespec ts{};
  // The monotonic clock does not jump when the system date is changed; only differences of its
  // value mean anything.
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Sets the live clock and then has the frame time take it over, so both start a test at the same
// value. Without the update, VeltimeGetTime would still give the older frame's time.
void SetNow(uint32_t ms) {
  VelHeadlessSetTime(ms);
  VelUpdateTime();
}

TEST_F(QueryTest, TenMillisecondTicksAreAnUnsignedDivision) {
  // 0xFFFFFFF6 is 4294967286, which gives 429496728 when divided by 10. Taken as signed it would
  // be -10 and give -1.
  SetNow(0xFFFFFFF6u);
  EXPECT_EQ(static_cast<uint32_t>(Call(AdvCmdGetTime10ms)), 429496728u);
  SetNow(12345);
  EXPECT_EQ(Call(AdvCmdGetTime10ms), 1234);
}

TEST_F(QueryTest, HeadlessSleepMovesTheLiveClockWithoutWaiting) {
  SetNow(0x30000000);
  const uint32_t frame_time = VeltimeGetTime();
  const uint32_t before = static_cast<uint32_t>(Call(AdvCmdGetTimeMs));
  EXPECT_EQ(before, 0x30000000u);
  const int64_t wall = WallMs();
  Call(AdvCmdSleep, {500});
  // The limit is half of the 500 ms asked for, so a sleep that really waited would fail here.
  EXPECT_LT(WallMs() - wall, 250);
  EXPECT_EQ(static_cast<uint32_t>(Call(AdvCmdGetTimeMs)) - before, 500u);
  EXPECT_EQ(VeltimeGetTime(), frame_time) << "the frame's time moves at the next frame";
  Call(AdvCmdSleep, {0});
  EXPECT_EQ(static_cast<uint32_t>(Call(AdvCmdGetTimeMs)) - before, 500u);
}

TEST_F(QueryTest, SleepRefusesNegativeTimesAndCapsLongOnes) {
  // A negative time is logged as an error at level 0 and leaves the clock alone; a time above
  // 10000 is shortened and noted at level 16, which needs no ExpectError.
  ExpectError("sleep -1 ms : a negative time; not slept");
  SetNow(0x30000000);
  Call(AdvCmdSleep, {-1});
  EXPECT_TRUE(Logged("sleep -1 ms : a negative time; not slept", 0));
  EXPECT_EQ(VelTimeGetSystem(), 0x30000000u);
  Call(AdvCmdSleep, {20000});
  EXPECT_TRUE(Logged("sleep 20000 ms : the window cannot answer that long; slept 10000 ms", 16));
  EXPECT_EQ(VelTimeGetSystem() - 0x30000000u, 10000u);
  // This adds to the 10000 ms already slept, which is why the total is 20000.
  Call(AdvCmdSleep, {10000});
  EXPECT_EQ(VelTimeGetSystem() - 0x30000000u, 20000u) << "10000 itself is allowed";
}

TEST_F(QueryTest, DebugAllocationStartupAndWindowModeTime) {
  VelHeadlessSetDebug(1);
  EXPECT_EQ(Call(AdvCmdIsDebug), 1);
  VelHeadlessSetDebug(0);
  EXPECT_EQ(Call(AdvCmdIsDebug), 0);
  VelHeadlessSetDebug(-1);
  EXPECT_EQ(Call(AdvCmdGetAllocCount), VelGetAllocCount());
  // The block is held during the comparison, so the command has to follow a live count rather than
  // repeat an earlier one.
  void* p = VelMemoryAlloc(16, 1);
  EXPECT_EQ(Call(AdvCmdGetAllocCount), VelGetAllocCount());
  VelMemoryFree(p);
  EXPECT_EQ(Call(AdvCmdGetStartupFlag), 0);

  InitVel(320, 240);
  EXPECT_EQ(Call(AdvCmdGetChangeWindowModeTime), 0) << "no switch yet";
  EXPECT_TRUE(Logged("get_change_window_mode_time 0", 10));
  SetNow(0x40000000);
  VelWindowChangeMode(1);
  // The clock moves on by 0x1000 ms before the query. The answer is still 0x40000000, the moment
  // of the switch and not the time since then.
  SetNow(0x40001000);
  EXPECT_EQ(static_cast<uint32_t>(Call(AdvCmdGetChangeWindowModeTime)), 0x40000000u);
  VelWindowChangeMode(1);  // no switch: the time stays
  EXPECT_EQ(static_cast<uint32_t>(Call(AdvCmdGetChangeWindowModeTime)), 0x40000000u);
}

TEST_F(QueryTest, BeginSkipLatchesTheDecidePressUntilEndSkip) {
  InitVel(320, 240);
  ASSERT_EQ(VelHeadlessStart(), 1);
  EXPECT_EQ(Call(AdvCmdGetBeginSkipKeystate), 0);
  Call(AdvCmdBeginSkip);
  EXPECT_TRUE(Logged("begin_skip", 10));
  EXPECT_EQ(ctx()->words.dwBeginSkip, 1u);
  EXPECT_EQ(Call(AdvCmdGetBeginSkipKeystate), 0) << "nothing pressed yet";
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  // The press is seen in the next step, and the query after it stores the press. Leaving out that
  // query would leave nothing latched.
  VelHeadlessStep(16);
  isAdvSkipIs(ctx());  // the frame's skip query latches the press
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  // A whole frame passes with the button up, and the query runs again, to show that it does not
  // overwrite the latch with the released state.
  VelHeadlessStep(16);
  isAdvSkipIs(ctx());
  EXPECT_EQ(Call(AdvCmdGetBeginSkipKeystate), static_cast<int32_t>(kSkipAdvance)) << "kept after the release";
  EXPECT_TRUE(Logged("get_begin_skip_keystate 8", 10));
  Call(AdvCmdEndSkip);
  EXPECT_TRUE(Logged("end_skip", 10));
  EXPECT_EQ(Call(AdvCmdGetBeginSkipKeystate), 0) << "whatever was latched";
  // The latch is set by hand while begin_skip is off, so the 0 below comes from the switch and not
  // from an empty latch.
  ctx()->words.dwLatchedAdvance = kSkipAdvance;
  EXPECT_EQ(Call(AdvCmdGetBeginSkipKeystate), 0) << "only while begin_skip is on";
}

TEST_F(QueryTest, SceneSkipScriptWordAndUserFlag) {
  EXPECT_EQ(Call(AdvCmdIsSceneSkip), 0);
  ctx()->words.dwSceneSkip = 1;
  EXPECT_EQ(Call(AdvCmdIsSceneSkip), 1);
  ctx()->words.dwSceneSkip = 0;
  // The word is unsigned, so -7 is kept as the same 32 bits, 0xFFFFFFF9.
  Call(AdvCmdSetScriptWord, {-7});
  EXPECT_EQ(ctx()->words.dwScriptWord, static_cast<uint32_t>(-7));
  bUserFlag = 0;
  EXPECT_EQ(Call(AdvCmdGetUserFlag), 0);
  // The flag holds yes or no: 42 reads back as 1.
  Call(AdvCmdSetUserFlag, {42});
  EXPECT_EQ(Call(AdvCmdGetUserFlag), 1);
  Call(AdvCmdSetUserFlag, {0});
  EXPECT_EQ(Call(AdvCmdGetUserFlag), 0);
}

TEST_F(QueryTest, WindowTitleShowsAndTheScriptGoesOnNextFrame) {
  AdvCommandRegisterAll();
  VelWindowSetTitle("before");
  h.Assemble(R"(
    call set_window_title("Chapter 2")
    mov r1, 5
    call set_window_title(0x0FFFFFFF)
    mov r1, 6
    end
)");
  // Cleared so that a 0 after the first run proves the mov has not been reached.
  ctx()->script.RegisterFile[1] = 0;
  h.Run();
  EXPECT_STREQ(VelHeadlessWindowTitle(), "Chapter 2");
  EXPECT_EQ(ctx()->script.RegisterFile[1], 0) << "the next instruction waits for the next frame";
  // Each Run plays one frame here. This one resumes after the first title call, sets r1 to 5 and
  // stops again at the second call.
  h.Run();
  EXPECT_EQ(ctx()->script.RegisterFile[1], 5);
  EXPECT_STREQ(VelHeadlessWindowTitle(), "Chapter 2") << "0x0FFFFFFF keeps the title";
  h.Run();
  EXPECT_EQ(ctx()->script.RegisterFile[1], 6) << "and still yields";
}

TEST_F(QueryTest, WindowTitleYieldIsIgnoredUnderSceneSkip) {
  AdvCommandRegisterAll();
  h.Assemble(R"(
    call set_window_title("skipped")
    mov r1, 5
    end
)");
  // With scene skip on, one Run both sets the title and goes on to the mov, where the test above
  // needed a second frame.
  ctx()->words.dwSceneSkip = 1;
  ctx()->script.RegisterFile[1] = 0;
  h.Run();
  EXPECT_EQ(ctx()->script.RegisterFile[1], 5);
  EXPECT_STREQ(VelHeadlessWindowTitle(), "skipped");
  ctx()->words.dwSceneSkip = 0;
}

TEST_F(QueryTest, EachUnnamedSlotLogsOnceAndChangesNothing) {
  AdvCommandRegisterAll();
  ExpectError("has no definition; ignored");
  // The pushed 9 would disappear if a slot popped an argument, and each code is called twice to
  // show that its second call logs nothing.
  h.Assemble(R"(
    push 9
    call 0x12000a -> r1
    call 0x12000a -> r1
    call 0x12000f -> r1
    call 0x12000f -> r1
    call 0x120011 -> r1
    call 0x120011 -> r1
    mov r2, 1
    end
)");
  // An unlikely value, so that any result stored by the calls would be noticed.
  ctx()->script.RegisterFile[1] = 0x5A5A;
  h.Run();
  EXPECT_EQ(ctx()->script.RegisterFile[2], 1) << "the script goes on";
  EXPECT_EQ(ctx()->script.RegisterFile[1], 0x5A5A) << "no result written";
  EXPECT_EQ(ctx()->script.nIntStackCount, 1) << "nothing popped";
  // The whole line is compared, with the code's hex letters in upper case although the script
  // writes them in lower case.
  for (const char* code : {"0x12000A", "0x12000F", "0x120011"}) {
    int n = 0;
    for (const auto& l : Logs())
      if (l.level == 0 && l.text == std::string("command ") + code + " has no definition; ignored") ++n;
    EXPECT_EQ(n, 1) << code;
  }
}

}  // namespace
}  // namespace library_test
