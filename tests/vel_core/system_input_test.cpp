// Key cancel, the repeat clear, raw key state, focus and local time in VEL's input model and
// clock, on the headless drivers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/vel_fixture.h"

namespace {

// Drives the input model and the local clock one frame at a time on the headless drivers. A test
// queues key events, calls Step to take them in as one sample, then reads the resulting words
// through Now or asks for a single raw key. Cancel and repeat clear act on the words, while the
// raw key state follows the held bits alone. SetUp leaves a started session, and TearDown undoes
// cancel, focus and local time before finishing it, so a test may change them freely.
class SystemInput : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    InitVel(64, 48);
    ASSERT_EQ(VelHeadlessStart(), 1);
  }
  void TearDown() override {
    VelInputKeyCancel(0, 0);
    VelHeadlessSetActive(1);
    VelHeadlessSetLocalTime(nullptr);
    // Init reads this variable, so one left set would fix the clock of whatever is initialised
    // next.
    unsetenv("VEL_LOCAL_TIME");
    VelHeadlessFinish();
    VelFixture::TearDown();
  }
  // The 16 ms also move the manual clock, which the last test counts on.
  void Step() { VelHeadlessStep(16); }
  struct Words {
    uint32_t push, pull, on, on_ex;
  };
  // Reads the words as they stand, without sampling, so two calls with no Step between them differ
  // only if something changed the current frame. The order in the braces must match the fields of
  // Words.
  static Words Now() { return {VelInputGetKeyPush(), VelInputGetKeyPull(), VelInputGetKeyOn(), VelInputGetKeyOnEx()}; }
};

TEST_F(SystemInput, CancelledKeysReadZeroInEveryWordFromTheNextSample) {
  VelHeadlessKeyDown(VEL_KEY_CTRL | VEL_KEY_UP);
  Step();
  // The cancel comes after the sample was taken, so it shows only from the next Step.
  VelInputKeyCancel(VEL_KEY_CTRL, 1);
  Words w = Now();
  EXPECT_EQ(w.push, VEL_KEY_CTRL | VEL_KEY_UP) << "this frame's sample stands";
  VelHeadlessKeyRepeat(VEL_KEY_UP);
  VelHeadlessKeyDown(VEL_KEY_SPACE);
  Step();
  w = Now();
  // Ctrl is still down but masked out. Up reaches on_ex by its repeat and Space by its press,
  // while push holds Space alone because Up went down a frame earlier.
  EXPECT_EQ(w.on, VEL_KEY_UP | VEL_KEY_SPACE);
  EXPECT_EQ(w.push, VEL_KEY_SPACE);
  EXPECT_EQ(w.on_ex, VEL_KEY_UP | VEL_KEY_SPACE);
  VelHeadlessKeyUp(VEL_KEY_CTRL);
  Step();
  EXPECT_EQ(Now().pull, 0u) << "a cancelled key's release is not reported either";
  // Held while cancelled, it is held again once given back; a cancel with on 0 is none.
  VelHeadlessKeyDown(VEL_KEY_CTRL);
  Step();
  EXPECT_EQ(Now().on & VEL_KEY_CTRL, 0u);
  // Giving the key back restores its on bit at the next sample without making a push out of it.
  VelInputKeyCancel(VEL_KEY_CTRL, 0);
  Step();
  w = Now();
  EXPECT_EQ(w.on & VEL_KEY_CTRL, VEL_KEY_CTRL);
  EXPECT_EQ(w.push & VEL_KEY_CTRL, 0u) << "it went down while cancelled";
}

TEST_F(SystemInput, RepeatClearHoldsBackRepeatsOfHeldKeysUntilReleased) {
  VelHeadlessKeyDown(VEL_KEY_UP);
  Step();
  VelHeadlessKeyRepeat(VEL_KEY_UP);
  Step();
  EXPECT_EQ(Now().on_ex, VEL_KEY_UP) << "repeats pulse while nothing was cleared";
  VelHeadlessKeyRepeat(VEL_KEY_UP);  // already queued when the clear comes: dropped as well
  VelInputKeyRepeatClear();
  VelHeadlessKeyDown(VEL_KEY_DOWN);  // pressed after the clear: repeats as ever
  Step();
  EXPECT_EQ(Now().on_ex, VEL_KEY_DOWN);
  // Several rounds show that the hold-back lasts as long as Up stays down and is not used up by
  // the first dropped repeat.
  for (int i = 0; i < 3; ++i) {
    VelHeadlessKeyRepeat(VEL_KEY_UP | VEL_KEY_DOWN);
    Step();
    EXPECT_EQ(Now().on_ex, VEL_KEY_DOWN) << i;
  }
  // The release gets a Step of its own, so it is sampled before the new press; it is what ends the
  // hold-back.
  VelHeadlessKeyUp(VEL_KEY_UP);
  Step();
  VelHeadlessKeyDown(VEL_KEY_UP);
  Step();
  EXPECT_EQ(Now().on_ex, VEL_KEY_UP);
  VelHeadlessKeyRepeat(VEL_KEY_UP);
  Step();
  EXPECT_EQ(Now().on_ex, VEL_KEY_UP) << "released and pressed again, it repeats";
  // The clear on a frame drops that frame's repeat pulses and keeps its presses.
  VelHeadlessKeyRepeat(VEL_KEY_UP);
  VelHeadlessKeyDown(VEL_KEY_SPACE);
  Step();
  EXPECT_EQ(Now().on_ex, VEL_KEY_UP | VEL_KEY_SPACE);
  // No Step follows: unlike a cancel, the clear changes the current frame's on_ex at once. Up was
  // there by a repeat and goes, Space by a press and stays.
  VelInputKeyRepeatClear();
  EXPECT_EQ(Now().on_ex, VEL_KEY_SPACE);
}

TEST_F(SystemInput, AsyncKeysAnswerFromTheHeldBitsWhateverTheCancel) {
  // Several codes can share one bit: 0x10 and 0xA1 both answer from VEL_KEY_SHIFT. Rows holding
  // 0xFFFFFFFF expect 0 even with every bit down, because their codes map to no bit.
  struct Case {
    int vk;
    uint32_t held;  // 0: nothing held, so the key must read up
    int down;
  } cases[] = {
      {0x01, VEL_KEY_MOUSE_LEFT, 1}, {0x02, VEL_KEY_MOUSE_RIGHT, 1}, {0x04, VEL_KEY_MOUSE_MIDDLE, 1},
      {0x08, VEL_KEY_BACKSPACE, 1},  {0x0D, VEL_KEY_ENTER, 1},       {0x10, VEL_KEY_SHIFT, 1},
      {0xA1, VEL_KEY_SHIFT, 1},      {0x11, VEL_KEY_CTRL, 1},        {0xA2, VEL_KEY_CTRL, 1},
      {0x12, VEL_KEY_ALT, 1},        {0xA5, VEL_KEY_ALT, 1},         {0x1B, VEL_KEY_ESC, 1},
      {0x20, VEL_KEY_SPACE, 1},      {0x25, VEL_KEY_LEFT, 1},        {0x26, VEL_KEY_UP, 1},
      {0x27, VEL_KEY_RIGHT, 1},      {0x28, VEL_KEY_DOWN, 1},        {0x70, VEL_KEY_F1, 1},
      {0x7B, VEL_KEY_F1 << 11, 1},   {0x11, VEL_KEY_SHIFT, 0},       {0x41, 0xFFFFFFFFu, 0},
      {0x09, 0xFFFFFFFFu, 0},        {0x7C, 0xFFFFFFFFu, 0},         {-1, 0xFFFFFFFFu, 0},
      {0x11, 0, 0},
  };
  for (const Case& c : cases) {
    VelHeadlessKeyDown(c.held);
    Step();
    EXPECT_EQ(VelInputGetAsyncKey(c.vk), c.down) << std::hex << c.vk;
    // Releasing every bit, not just c.held, keeps one row's keys out of the next.
    VelHeadlessKeyUp(0xFFFFFFFFu);
    Step();
    EXPECT_EQ(VelInputGetAsyncKey(c.vk), 0) << std::hex << c.vk;
  }
  VelHeadlessKeyDown(VEL_KEY_CTRL);
  Step();
  VelInputKeyCancel(VEL_KEY_CTRL, 1);
  Step();
  EXPECT_EQ(VelInputGetKeyOn(), 0u);
  EXPECT_EQ(VelInputGetAsyncKey(0x11), 1) << "the raw state knows nothing of the cancel";
  // Focus is the caller's business: the key state stays as it is.
  EXPECT_EQ(VelIsActive(), 1);
  VelHeadlessSetActive(0);
  EXPECT_EQ(VelIsActive(), 0);
  EXPECT_EQ(VelInputGetAsyncKey(0x11), 1);
}

// The weekday is passed as 0 and need not be right: the clock works it out from the date, as the 3
// expected for 28 February 2024 shows.
VelLocalTime At(int y, int mo, int d, int h, int mi, int s, int ms) { return {y, mo, d, 0, h, mi, s, ms}; }

TEST_F(SystemInput, AFixedLocalTimeAdvancesWithTheManualClock) {
  VelLocalTime start = At(2024, 2, 28, 23, 59, 59, 900);
  ASSERT_EQ(VelHeadlessSetLocalTime(&start), 1);
  VelLocalTime t{};
  VelGetLocalTime(&t);
  EXPECT_EQ(t.nYear, 2024);
  EXPECT_EQ(t.nMonth, 2);
  EXPECT_EQ(t.nDay, 28);
  EXPECT_EQ(t.nWeekDay, 3);  // a Wednesday
  EXPECT_EQ(t.nHour * 10000 + t.nMinute * 100 + t.nSecond, 235959);
  EXPECT_EQ(t.nMilliseconds, 900);
  // Setting the clock is no time passing; advancing over its wrap is.
  VelHeadlessSetTime(0xFFFFFFA0u);
  VelGetLocalTime(&t);
  EXPECT_EQ(t.nMilliseconds, 900);
  // The clock stands 96 ms before its 32-bit wrap, so 150 ms carry it over to 54. Local time goes
  // on from 23:59:59.900 to 00:00:00.050 regardless, and needs neither a Step nor VelUpdateTime to
  // show it.
  VelHeadlessAdvanceTime(150);
  VelGetLocalTime(&t);
  EXPECT_EQ(t.nMonth * 100 + t.nDay, 229) << "2024 is a leap year";
  EXPECT_EQ(t.nHour + t.nMinute + t.nSecond, 0);
  EXPECT_EQ(t.nMilliseconds, 50);
  // Exactly one day, from Thursday 29 February to Friday 1 March.
  VelHeadlessAdvanceTime(24u * 3600 * 1000);
  VelGetLocalTime(&t);
  EXPECT_EQ(t.nMonth * 100 + t.nDay, 301);
  EXPECT_EQ(t.nWeekDay, 5);
  // Days that do not exist are refused and change nothing.
  for (VelLocalTime bad : {At(2023, 2, 29, 0, 0, 0, 0), At(2024, 4, 31, 0, 0, 0, 0), At(2024, 13, 1, 0, 0, 0, 0),
                           At(2024, 1, 1, 24, 0, 0, 0), At(2024, 1, 1, 0, 0, 0, 1000)})
    EXPECT_EQ(VelHeadlessSetLocalTime(&bad), 0) << bad.nMonth << "/" << bad.nDay;
  VelGetLocalTime(&t);
  EXPECT_EQ(t.nMonth * 100 + t.nDay, 301);
  // Back to the real clock.
  VelHeadlessSetLocalTime(nullptr);
  VelGetLocalTime(&t);
  // The fixed dates all lie before 2025, so this year can only come from the real clock; the
  // machine's own date must be right.
  EXPECT_GE(t.nYear, 2025);
}

TEST_F(SystemInput, VelLocalTimeFixesTheStartAtInit) {
  // Date and time are packed as decimal digits: 09:05:07.250 becomes 90507250, and a fraction of
  // .5 counts as 500 ms. The refused texts have a space for the T, a day that does not exist, a
  // trailing Z, a point without digits, or no date at all.
  struct Case {
    const char* text;
    int date, time;  // 0: the real clock is used
  } cases[] = {
      {"2024-03-05T09:05:07.250", 20240305, 90507250},
      {"2024-03-05T09:05:07", 20240305, 90507000},
      {"1999-12-31T23:59:59.5", 19991231, 235959500},
      {"1969-12-31T23:59:59.900", 19691231, 235959900},
      {"2024-03-05 09:05:07", 0, 0},
      {"2024-02-30T09:05:07.250", 0, 0},
      {"2024-03-05T09:05:07.250Z", 0, 0},
      {"2024-03-05T09:05:07.", 0, 0},
      {"yesterday", 0, 0},
  };
  for (const Case& c : cases) {
    // The order matters: the earlier fixed time is dropped and the running session finished, then
    // the variable is set before InitVel reads it. Clearing the logs in between ties the message
    // checked below to this row.
    VelHeadlessSetLocalTime(nullptr);
    VelHeadlessFinish();
    setenv("VEL_LOCAL_TIME", c.text, 1);
    ClearLogs();
    InitVel(64, 48);
    ASSERT_EQ(VelHeadlessStart(), 1);
    VelLocalTime t{};
    VelGetLocalTime(&t);
    const int date = (t.nYear * 100 + t.nMonth) * 100 + t.nDay;
    const int time = ((t.nHour * 100 + t.nMinute) * 100 + t.nSecond) * 1000 + t.nMilliseconds;
    if (c.date != 0) {
      EXPECT_EQ(date, c.date) << c.text;
      EXPECT_EQ(time, c.time) << c.text;
      Step();
      VelGetLocalTime(&t);
      // One Step adds 16 ms, so .250 reads 266; the remainder allows for a carry into the seconds.
      EXPECT_EQ(t.nMilliseconds, (c.time + 16) % 1000) << c.text;
    } else {
      EXPECT_GE(t.nYear, 2025) << c.text;
      EXPECT_TRUE(Logged(std::string("VEL_LOCAL_TIME=") + c.text + " is not", 16)) << c.text;
    }
  }
}

}  // namespace
