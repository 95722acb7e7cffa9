// The group commands: init and its sounds, release and uninit, replacement of a hovered
// button, the pool's end in group 15, error styles and the kept indexes.
#include <gtest/gtest.h>

#include "tests/text_buttons/buttons_fixture.h"

namespace buttons_test {
namespace {

// Runs the group commands from small assembled scripts and checks the script's registers, the
// engine's group words and the log. A test assembles its script, steps it until it waits or ends,
// and, where visibility or the mouse matters, runs the display queue before looking further.
// Scripts with a second half idle on r5: the test sets r5 from outside, and the script clears it
// again so that the half runs once. Error lines provoked on purpose are announced with ExpectError
// before the script runs.
TEST_F(ButtonsTest, InitStoresNoneAsZeroAndRefusesASecondInit) {
  ExpectError("既に初期化されています");
  ExpectError("btn_init  16 over ID");
  h->Assemble(R"(
start:
    call btn_init(2, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_init(2, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_init(16, 0x0FFFFFFF, 0x0FFFFFFF)
    end
)");
  Step();
  EXPECT_EQ(G(2).bInit, 1u);
  EXPECT_EQ(G(2).dwSound[0], 0u);
  EXPECT_EQ(G(2).dwSound[1], 0u);
  EXPECT_NE(G(2).hButtonSet, 0u);
  // -1 means no button has the role; 0 could not serve, since it is a valid entry index.
  for (int s : G(2).nStyleSlot) EXPECT_EQ(s, -1);
  EXPECT_TRUE(Logged("btn_init[2] : 既に初期化されています。", 0));
}

// 16 and 128 are the first values past the end: groups run from 0 to 15, entries from 0 to 127.
// Some commands log their own name with "over ID" or "over NO", others the shared "btn group over
// error" or "btn count over error" line.
TEST_F(ButtonsTest, RangeErrorsInBothStyles) {
  ExpectError("over ID");
  ExpectError("over NO");
  ExpectError("btn group over error : 16");
  ExpectError("btn count over error : 128");
  ExpectError("btn_get_push -1");
  ExpectError("code = [0x0008");  // the interpreter's line for a failed command
  h->Assemble(R"(
.file img "#FFFFFFFF"
start:
    call btn_hide(16, 0)
    call btn_show(0, 128)
    call btn_get_push(-1) -> r1
    call btn_is_lock(16) -> r2
    call btn_enable(0, 200, 1)
    call btn_set_state(0, 128, 1, 0) -> r3
    mov r9, 1
    call btn_set(16, 0, img, 0, 0, 0, 0)
    mov r9, 2
    end
)");
  Step();
  // A query with a bad index still writes its result register, and -1 cannot be mistaken for a
  // real entry.
  EXPECT_EQ(R(1), -1);
  EXPECT_EQ(R(2), -1);
  EXPECT_TRUE(Logged("btn_hide  16, 0 over ID", 0));
  EXPECT_TRUE(Logged("btn_show  0, 128 over NO", 0));
  EXPECT_TRUE(Logged("btn_enable  0, 200, 1 over NO", 0));
  EXPECT_TRUE(Logged("btn count over error : 128", 0));
  EXPECT_TRUE(Logged("btn group over error : 16", 0));
}

TEST_F(ButtonsTest, PoolEndOfGroupFifteenFailsCleanly) {
  ExpectError("btn count over error : 119");
  ExpectError("code = [0x00080029]");
  h->Assemble(R"(
.file img "#FFFFFFFF"
start:
    call btn_init(15, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_set_ex(15, 118, img, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10)
    mov r1, 1
    call btn_set_ex(15, 119, img, 0, 0, 0, 0, 0, 0, 0, 0, 10, 10)
    mov r1, 2
    end
)");
  Step();
  ASSERT_NE(G(15).Entry[118].lpObject, nullptr);
  // A button's pool index follows from group and entry: 15 * 128 + 118 = 2038, and 2182 is 144
  // more. Entry 119 would need 2183, which is past the pool, although 119 is a valid entry number
  // in other groups.
  EXPECT_EQ(G(15).Entry[118].lpObject, AdvGraphObjectGet(2182));
  EXPECT_EQ(G(15).Entry[119].lpObject, nullptr);
  EXPECT_TRUE(Logged("btn count over error : 119", 0));
}

TEST_F(ButtonsTest, ReplacingTheHoveredButtonForgetsTheHoverWithoutLeave) {
  h->Assemble(R"(
.file img "#FFFFFFFF"
start:
    call btn_init(0, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_set_ex(0, 0, img, 0, on, off, 0, 10, 10, 0, 0, 40, 20)
idle:
    call wait_frame
    if_not_goto idle, r5
    mov r5, 0
    call btn_set_ex(0, 0, img, 0, on, off, 0, 10, 10, 0, 0, 40, 20)
    goto idle
on:
    add r2, 1
    ret
off:
    add r3, 1
    ret
)");
  Step();
  RunQueue();
  Move(20, 15);
  ASSERT_EQ(R(2), 1);
  ASSERT_NE(G(0).lpOnEntry, nullptr);
  G(0).Entry[0].dwFlags = kButtonDisabled;  // survives a replacement
  // Lets the idle loop fall through to the second btn_set_ex on the same entry.
  ctx()->script.RegisterFile[5] = 1;
  Step();
  // Both hover pointers must be dropped with the old button, or the next dispatch would go on
  // treating the replaced one as hovered.
  EXPECT_EQ(G(0).lpOnEntry, nullptr);
  EXPECT_EQ(G(0).lpOnImage, nullptr);
  EXPECT_EQ(R(3), 0) << "no leave for a button that is gone";
  EXPECT_EQ(G(0).Entry[0].dwFlags, kButtonDisabled);
}

TEST_F(ButtonsTest, PushIndexSurvivesUninitAndInitButNotReleaseAll) {
  h->Assemble(R"(
.file img "#FFFFFFFF"
start:
    call btn_init(0, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_set_ex(0, 4, img, clicked, 0, 0, 0, 10, 10, 0, 0, 40, 20)
idle:
    call wait_frame
    if_not_goto idle, r5
    call btn_uninit(0)
    call btn_init(0, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_get_push(0) -> r6
    mov r5, 0
    goto idle
clicked:
    ret
)");
  Step();
  RunQueue();
  // A marker, so that the 4 expected in r6 can only come from btn_get_push.
  ctx()->script.RegisterFile[6] = -5;
  EXPECT_EQ(G(0).nPushIndex, 0);
  Click(20, 15);
  // The button sits at entry 4 because 0 is also the value before any click.
  EXPECT_EQ(G(0).nPushIndex, 4);
  ctx()->script.RegisterFile[5] = 1;
  Step();
  Step();
  EXPECT_EQ(R(6), 4);
  // The uninit did release the button; only the group's push index outlived it.
  EXPECT_EQ(G(0).Entry[4].lpObject, nullptr);
  AdvButtonReleaseAll(ctx());
  EXPECT_EQ(G(0).nPushIndex, 0);
  EXPECT_EQ(G(0).bInit, 0u);
}

TEST_F(ButtonsTest, ReleaseAllTakesObjectsOfUninitialisedGroupsToo) {
  h->Assemble("start:\n    end\n");
  Step();
  // A group whose init flag is gone but whose entry still holds an object.
  GraphObject* obj = AdvGraphObjectAlloc(2, 5 * 128 + 3);
  obj->hSprite = VelSpriteCreate(VelRenderGetActive(), 4, 4, 0);
  G(5).Entry[3].lpObject = obj;
  // Kept aside because the release zeroes obj->hSprite, and the old handle is needed to ask
  // whether the sprite still exists.
  VelHandle s = obj->hSprite;
  ctx()->buttonManager.bReleaseMode = 1;
  ctx()->buttonManager.dwInvalidTime = 77;
  // All three manager words start non-zero, so the checks can tell the two that are kept from the
  // one that is cleared.
  ctx()->buttonManager.bRunSkip = 1;
  AdvButtonReleaseAll(ctx());
  EXPECT_EQ(G(5).Entry[3].lpObject, nullptr);
  EXPECT_EQ(VelSpriteGetWidth(s), 0) << "the sprite is gone";
  EXPECT_EQ(obj->hSprite, 0u);
  EXPECT_EQ(ctx()->buttonManager.bReleaseMode, 1) << "kept";
  EXPECT_EQ(ctx()->buttonManager.dwInvalidTime, 77u) << "kept";
  EXPECT_EQ(ctx()->buttonManager.bRunSkip, 0u);
  for (int v : G(5).nStyleSlot) EXPECT_EQ(v, -1);
}

TEST_F(ButtonsTest, HideShowEnableAndTheRunsDisplayRecords) {
  h->Assemble(R"(
.file img "#FFFFFFFF"
start:
    call btn_init(0, 0x0FFFFFFF, 0x0FFFFFFF)
    call btn_set_ex(0, 0, img, 0, 0, 0, 0, 10, 10, 0, 0, 40, 20)
    call wait_frame
    call btn_hide(0, 0)
    call wait_frame
    call btn_show(0, 0)
    call btn_enable(0, -1, 0)
    end
)");
  Step();
  VelSpriteInfo info{};
  VelSpriteGetInfo(Sprite(0, 0), &info);
  EXPECT_EQ(info.dwWord[0], 0u) << "hidden until the run";
  // Words 9 and 10 hold the size of one cell, 40 x 20, and are already set while the sprite is
  // hidden.
  EXPECT_EQ(info.dwWord[9], 40u);
  EXPECT_EQ(info.dwWord[10], 20u);
  RunQueue();
  VelSpriteGetInfo(Sprite(0, 0), &info);
  EXPECT_EQ(info.dwWord[0], 1u);
  Step();
  RunQueue();
  VelSpriteGetInfo(Sprite(0, 0), &info);
  EXPECT_EQ(info.dwWord[0], 0u);
  Step();
  RunQueue();
  VelSpriteGetInfo(Sprite(0, 0), &info);
  EXPECT_EQ(info.dwWord[0], 1u);
  // The script passed index -1, so btn_enable takes it as the whole group and not as a range
  // error. The button stays visible while disabled.
  EXPECT_EQ(G(0).Entry[0].dwFlags, kButtonDisabled);
  // A toggle record shows row value x 3.
  DisplayCommand cmd{};
  cmd.dwCode = kDisplayButtonPos;
  cmd.dwArg[0] = 0;
  cmd.dwArg[1] = 0;
  cmd.dwArg[2] = 1;
  AdvDisplayQueuePush(ctx(), &cmd);
  RunQueue();
  VelRect r{};
  VelSpriteGetRect(Sprite(0, 0), &r);
  // Toggle value 1 selects row 3, and with cells 20 high the source rectangle starts at 60.
  EXPECT_EQ(r.top, 3 * 20);
}

}  // namespace
}  // namespace buttons_test
