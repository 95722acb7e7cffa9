// The per-frame dispatch: hover, leave and click gosubs, their order, locks and the input
// block, as a script sees them.
#include <gtest/gtest.h>

#include "tests/text_buttons/buttons_fixture.h"

namespace buttons_test {
namespace {

using frame_test::kT0;

// Handlers append a digit to r20: click A 1, leave A 2, hover A 3, click B 4, hover B 5,
// leave B 6. A is at (10, 10), B at (100, 10), both 40 x 20.
constexpr const char* kTwo = R"(
.file img "#FFFFFFFF"
start:
    call btn_init(0, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_set_ex(0, 0, img, click_a, on_a, off_a, 0, 10, 10, 0, 0, 40, 20)
    call btn_set_ex(0, 1, img, click_b, on_b, off_b, 0, 100, 10, 0, 0, 40, 20)
idle:
    add r1, 1
    call wait_frame
    goto idle
click_a:
    imul r20, 10
    add r20, 1
    ret
off_a:
    imul r20, 10
    add r20, 2
    ret
on_a:
    imul r20, 10
    add r20, 3
    ret
click_b:
    imul r20, 10
    add r20, 4
    ret
on_b:
    imul r20, 10
    add r20, 5
    ret
off_b:
    imul r20, 10
    add r20, 6
    ret
)";

TEST_F(ButtonsTest, HoverMoveAndClickRunTheirLabelsInOrder) {
  h->Assemble(kTwo);
  Step();
  ASSERT_NE(Sprite(0, 0), 0u);
  ASSERT_NE(Sprite(0, 1), 0u);
  RunQueue();
  Move(20, 15);
  EXPECT_EQ(R(20), 3) << "the hover label runs in the same frame's run";
  EXPECT_EQ(G(0).nOnIndex, 0);
  EXPECT_EQ(ctx()->buttonManager.dwInvalidTime, 50u);
  SettleInvalid();
  // A to B in one move: A's leave now, B's hover in a later frame.
  Move(110, 15);
  EXPECT_EQ(R(20), 32);
  EXPECT_EQ(G(0).nOffIndex, 0);
  EXPECT_EQ(G(0).lpOnEntry, nullptr);
  SettleInvalid();
  Step();
  EXPECT_EQ(R(20), 325);
  EXPECT_EQ(G(0).lpOnEntry, &G(0).Entry[1]);
  SettleInvalid();
  // A click: the leave pushed after the click runs first, then the click's label.
  Click(110, 15);
  EXPECT_EQ(R(20), 32564);
  EXPECT_EQ(G(0).nPushIndex, 1);
  // The click's decide key counts as skipping: no 100 ms block starts.
  EXPECT_EQ(ctx()->buttonManager.dwInvalidTime, 0u);
  EXPECT_TRUE(Logged("click btn[0][1]"));
  EXPECT_TRUE(Logged("on btn[0][1]"));
  EXPECT_TRUE(Logged("off btn["));
}

TEST_F(ButtonsTest, HigherEntryWinsASharedSpriteAndDisabledIsPassedOver) {
  h->Assemble(kTwo);
  Step();
  RunQueue();
  // Entry 5 holds the same object as entry 0 (what VEL reports is one sprite).
  G(0).Entry[5] = G(0).Entry[0];
  G(0).Entry[5].dwClickOffset = G(0).Entry[1].dwClickOffset;  // click B's label: digit 4
  G(0).Entry[5].dwOnOffset = 0;
  Click(20, 15);
  EXPECT_EQ(R(20), 4) << "the higher index wins; its hover label 0 tracked no hover";
  EXPECT_EQ(G(0).nPushIndex, 5);
  Step();
  G(0).Entry[5].dwFlags = kButtonDisabled;
  ctx()->script.RegisterFile[20] = 0;
  Click(20, 15);
  EXPECT_EQ(R(20), 1) << "a disabled entry is passed over";
  EXPECT_EQ(G(0).nPushIndex, 0);
  G(0).Entry[5] = {};
}

TEST_F(ButtonsTest, ClickWithoutLabelIsAnEventWithoutGosub) {
  h->Assemble(R"(
.file img "#FFFFFFFF"
start:
    call btn_init(0, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_set_ex(0, 0, img, 0, on, off, 0, 10, 10, 0, 0, 40, 20)
idle:
    add r1, 1
    call wait_frame
    goto idle
on:
    add r2, 1
    ret
off:
    add r3, 1
    ret
)");
  static int hotkey_polls;
  hotkey_polls = 0;
  ScriptFramePollOverride.lpfnHotkeyFrame = [](EngineContext*) {
    ++hotkey_polls;
    return 0;
  };
  Step();
  RunQueue();
  Move(20, 15);
  EXPECT_EQ(R(2), 1);
  SettleInvalid();
  ctx()->messageWindow.bClickLatch = 1;
  int polls = hotkey_polls, runs = R(1);
  Click(20, 15);
  EXPECT_EQ(R(3), 0) << "the missing click label cancels the leave";
  EXPECT_EQ(G(0).lpOnEntry, &G(0).Entry[0]);
  EXPECT_EQ(ctx()->messageWindow.bClickLatch, 0u);
  EXPECT_EQ(hotkey_polls, polls) << "an event ends the script step before the hotkeys";
  EXPECT_EQ(R(1), runs + 1) << "the reaction run goes on from pc";
}

TEST_F(ButtonsTest, HigherGroupsHandlersRunFirst) {
  h->Assemble(R"(
.file img "#FFFFFFFF"
start:
    call btn_init(1, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_init(3, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_set_ex(1, 0, img, one, 0, 0, 0, 10, 10, 0, 0, 40, 20)
    call btn_set_ex(3, 0, img, three, 0, 0, 0, 10, 10, 0, 0, 40, 20)
idle:
    call wait_frame
    goto idle
one:
    imul r20, 10
    add r20, 1
    ret
three:
    imul r20, 10
    add r20, 3
    ret
)");
  Step();
  RunQueue();
  Click(20, 15);
  EXPECT_EQ(R(20), 3) << "group 3 first; group 1's handler runs when it yields";
  Step();
  EXPECT_EQ(R(20), 31);
}

TEST_F(ButtonsTest, LockLastsItsTimeAndOneFrameAcrossTheWrap) {
  h->Assemble(kTwo);
  Step();
  RunQueue();
  struct Case {
    uint32_t start, now;
    uint32_t locked_after;  // bLock after the dispatch
  };
  const Case cases[] = {
      {kT0, kT0 + 199, 1}, {kT0, kT0 + 200, 0}, {kT0, kT0 + 201, 0},
      {0xFFFFFF00u, 0xFFFFFF00u + 199, 1}, {0xFFFFFF00u, 0xFFFFFFC8u, 0},
      {0xFFFFFF00u, 0x00000010u, 0},
  };
  for (const Case& c : cases) {
    ButtonGroup& g = G(0);
    g.bLock = 1;
    g.dwLockTime = 200;
    g.dwLockStart = c.start;
    VelHeadlessSetTime(c.now);
    VelUpdateTime();
    VelButtonSetReaction(g.hButtonSet, Sprite(0, 0));
    VelHeadlessButtonSetsUpdate();
    ctx()->script.RegisterFile[20] = 0;
    EXPECT_EQ(AdvButtonFrame(ctx()), 0) << c.now << ": a locked or just unlocked group is skipped";
    EXPECT_EQ(g.bLock, c.locked_after) << c.now;
  }
  // Unlocked: polled again.
  VelButtonSetReaction(G(0).hButtonSet, Sprite(0, 0));
  VelHeadlessButtonSetsUpdate();
  EXPECT_EQ(AdvButtonFrame(ctx()), 1);
  // Lock 0: silent until btn_unlock.
  G(0).bLock = 1;
  G(0).dwLockTime = 0;
  VelButtonSetReaction(G(0).hButtonSet, Sprite(0, 0));
  VelHeadlessButtonSetsUpdate();
  EXPECT_EQ(AdvButtonFrame(ctx()), 0);
  EXPECT_EQ(G(0).bLock, 1u);
}

TEST_F(ButtonsTest, InvalidTimeSilencesEveryGroup) {
  h->Assemble(kTwo);
  Step();
  RunQueue();
  ctx()->buttonManager.dwInvalidTime = 100;
  ctx()->buttonManager.dwInvalidStart = VeltimeGetTime();
  VelButtonSetReaction(G(0).hButtonSet, Sprite(0, 0));
  VelHeadlessButtonSetsUpdate();
  EXPECT_EQ(AdvButtonFrame(ctx()), 0);
  EXPECT_EQ(G(0).nPushIndex, 0);
}

}  // namespace
}  // namespace buttons_test
