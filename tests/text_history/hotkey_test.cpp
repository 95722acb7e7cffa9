// Hotkey slots through the engine frame: which input fires which slot, release mode, held
// keys, the block while a key is held, one slot a frame, and the clears.
#include <gtest/gtest.h>

#include <string>

#include "tests/frame/frame_fixture.h"
#include "engine/script/interpreter.h"
#include "text/button_frame.h"
#include "text/hotkey_commands.h"
#include "text/button_state.h"

namespace history_test {
namespace {

class HotkeyTest : public frame_test::FrameTest {
 protected:
  // body binds the slots; each label adds its own amount to r10 and returns.
  void Play(const std::string& body) {
    h->Assemble(body +
                "    mov r1, 1\nidle:\n    call wait_frame\n    goto idle\n"
                "hit_a:\n    add r10, 1\n    ret\nhit_b:\n    add r10, 100\n    ret\n");
    ASSERT_NE(StepUntil([&] { return R(1) == 1; }, 10), 0);
  }
  // One frame with these input events, then frames enough for the 50 ms block to pass.
  void Frame(const std::function<void()>& input) {
    input();
    Step();
  }
  void Settle() {
    for (int i = 0; i < 5; ++i) Step();
  }
  SystemButtonSlot& Slot(int s) { return ctx()->buttonManager.SystemButton[s]; }
};

TEST_F(HotkeyTest, EachInputFiresItsSlot) {
  struct Case {
    const char* what;
    int slot;
    std::function<void()> press;
    std::function<void()> release;
  } cases[] = {
      {"right button", 0, [] { VelHeadlessKeyDown(VEL_KEY_MOUSE_RIGHT); }, [] { VelHeadlessKeyUp(VEL_KEY_MOUSE_RIGHT); }},
      {"wheel up", 1, [] { VelHeadlessWheel(-120); }, [] {}},
      {"wheel down", 2, [] { VelHeadlessWheel(120); }, [] {}},
      {"left button", 3, [] { VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT); }, [] { VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT); }},
      {"F1", 4, [] { VelHeadlessKeyDown(VEL_KEY_F1); }, [] { VelHeadlessKeyUp(VEL_KEY_F1); }},
      {"F12", 15, [] { VelHeadlessKeyDown(VEL_KEY_F1 << 11); }, [] { VelHeadlessKeyUp(VEL_KEY_F1 << 11); }},
      {"Esc", 16, [] { VelHeadlessKeyDown(VEL_KEY_ESC); }, [] { VelHeadlessKeyUp(VEL_KEY_ESC); }},
      {"Right", 20, [] { VelHeadlessKeyDown(VEL_KEY_RIGHT); }, [] { VelHeadlessKeyUp(VEL_KEY_RIGHT); }},
  };
  std::string body;
  for (const Case& c : cases) body += "    call system_btn_set(" + std::to_string(c.slot) + ", hit_a, 0)\n";
  Play(body);
  int want = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame(c.press);
    ++want;
    EXPECT_EQ(R(10), want);
    EXPECT_TRUE(Logged("system btn[" + std::to_string(c.slot) + "]", 10));
    Frame(c.release);
    Settle();
    EXPECT_EQ(R(10), want);  // a release fires nothing outside release mode
  }
}

TEST_F(HotkeyTest, ALabelLessSlotStopsTheScan) {
  Play("    call system_btn_set(0, 0, 0)\n    call system_btn_set(16, hit_a, 0)\n");
  Frame([] {
    VelHeadlessKeyDown(VEL_KEY_MOUSE_RIGHT);
    VelHeadlessKeyDown(VEL_KEY_ESC);
  });
  EXPECT_EQ(R(10), 0);
}

TEST_F(HotkeyTest, ReleaseModeFiresSlotZeroOnReleaseAndFunctionKeysOnPress) {
  Play("    call btn_mode(1)\n    call system_btn_set(0, hit_a, 0)\n    call system_btn_set(4, hit_b, 0)\n");
  Frame([] { VelHeadlessKeyDown(VEL_KEY_MOUSE_RIGHT); });
  EXPECT_EQ(R(10), 0);
  Frame([] { VelHeadlessKeyUp(VEL_KEY_MOUSE_RIGHT); });
  EXPECT_EQ(R(10), 1);
  Settle();
  Frame([] { VelHeadlessKeyDown(VEL_KEY_F1); });
  EXPECT_EQ(R(10), 101);
}

TEST_F(HotkeyTest, AHeldSlotFiresOnARepeatPulse) {
  Play("    call system_btn_set(17, hit_a, 1)\n    call system_btn_set(18, hit_b, 0)\n");
  Frame([] { VelHeadlessKeyDown(VEL_KEY_UP); });
  EXPECT_EQ(R(10), 1);
  Settle();
  Frame([] { VelHeadlessKeyRepeat(VEL_KEY_UP); });
  EXPECT_EQ(R(10), 2);
  // Held without a pulse: blocked, and a slot without the held flag ignores a pulse.
  Settle();
  EXPECT_EQ(R(10), 2);
  Frame([] {
    VelHeadlessKeyUp(VEL_KEY_UP);
    VelHeadlessKeyDown(VEL_KEY_DOWN);
  });
  EXPECT_EQ(R(10), 102);
  Settle();
  Frame([] { VelHeadlessKeyRepeat(VEL_KEY_DOWN); });
  EXPECT_EQ(R(10), 102);
}

TEST_F(HotkeyTest, AKeyHeldSinceAnEarlierFrameBlocksEverySlot) {
  Play("    call system_btn_set(1, hit_a, 0)\n    call system_btn_set(16, hit_a, 0)\n");
  Frame([] { VelHeadlessKeyDown(VEL_KEY_CTRL); });
  Frame([] { VelHeadlessWheel(-120); });
  Frame([] { VelHeadlessKeyDown(VEL_KEY_ESC); });
  EXPECT_EQ(R(10), 0);
  // Ctrl is no key of the slots and never repeats for them.
  Frame([] { VelHeadlessKeyRepeat(VEL_KEY_CTRL); });
  EXPECT_EQ(VelInputGetKeyOnEx(), 0u);
  Frame([] { VelHeadlessKeyUp(VEL_KEY_CTRL); VelHeadlessKeyUp(VEL_KEY_ESC); });
  Frame([] { VelHeadlessWheel(-120); });
  EXPECT_EQ(R(10), 1);
}

TEST_F(HotkeyTest, OneSlotAFrame) {
  Play("    call system_btn_set(1, hit_a, 0)\n    call system_btn_set(16, hit_b, 0)\n");
  Frame([] {
    VelHeadlessWheel(-120);
    VelHeadlessKeyDown(VEL_KEY_ESC);
  });
  Settle();
  EXPECT_EQ(R(10), 1);
}

TEST_F(HotkeyTest, ReleaseAllKeepsMasksAndEnableAndSetIgnoreOtherSlots) {
  Play("    call system_btn_set(5, hit_a, 1)\n    call system_btn_set(31, hit_a, 0)\n"
       "    call system_btn_set(40, hit_a, 0)\n    call system_btn_enable(5, 0)\n"
       "    call system_btn_enable(-3, 0)\n");
  EXPECT_EQ(Slot(5).bEnable, 0u);
  EXPECT_TRUE(Logged("slot 31 has no input", 16));
  for (int i = 0; i < 10; ++i) Step();  // slot 31 never fires
  EXPECT_EQ(R(10), 0);
  ctx()->script.nIntStackCount = 0;
  AdvStackPush(ctx(), 65535);
  AdvCmdSystemBtnRelease(ctx());
  EXPECT_EQ(Slot(5).bInit, 0u);
  EXPECT_EQ(Slot(5).dwCallOffset, 0u);
  EXPECT_EQ(Slot(5).dwKeyMask, 0xFFFFFFFFu);
  EXPECT_EQ(Slot(31).bInit, 0u);
}

TEST_F(HotkeyTest, RetOnAnEmptyStackClearsTheSlots) {
  ExpectError("戻り先がないので始めから開始します");
  // The first pass binds a slot and returns with nowhere to go; the restart finds temp[0] set.
  h->Assemble(
      "    mov r9, 0\n    mov r8, temp[r9]\n    eq r8, 0\n    if_not_goto second, r8\n"
      "    mov temp[r9], 1\n    call system_btn_set(3, hit, 1)\n    ret\n"
      "second:\n    mov r1, 1\nidle:\n    call wait_frame\n    goto idle\nhit:\n    ret\n");
  ASSERT_NE(StepUntil([&] { return R(1) == 1; }, 10), 0);
  EXPECT_EQ(Slot(3).bInit, 0u);
  EXPECT_EQ(Slot(3).dwKeyMask, 0u);
}

}  // namespace
}  // namespace history_test
