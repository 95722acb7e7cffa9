// Choices: building a block, the per-frame loop with mouse and cursor keys, decide and its
// labels, and the releases after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/startup/startup_globals.h"
#include "platform/byte_io.h"
#include "tests/frame/frame_fixture.h"
#include "tests/graphics/image_files.h"
#include "vel/file/file_control.h"
#include "text/select.h"
#include "text/select_state.h"

namespace select_test {
namespace {

class SelectTest : public frame_test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    saved_w_ = ScreenWidth;
    saved_h_ = ScreenHeight;
    ScreenWidth = 640;
    ScreenHeight = 480;
    VelHeadlessFontCellFace(1);
    dir_ = sorvane_test::MakeTempDir("select");
    std::filesystem::create_directories(dir_ + "/data");
    std::vector<uint8_t> png = graphics_test::Png(100, 40, 0xFFFFFFFF);
    // The script names the picture through the file system, so it has to be a real file under the
    // data folder before the first step.
    FILE* f = std::fopen((dir_ + "/data/sel.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(png.data(), 1, png.size(), f);
    std::fclose(f);
    VelFileSetProgramFolder(dir_.c_str());
    VelSystemPathSet("data");
  }
  void TearDown() override {
    // The choices are released while the engine and its renderer are still up; the base TearDown
    // comes last.
    AdvSelectReset(ctx());
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    VelHeadlessFontCellFace(0);
    ScreenWidth = saved_w_;
    ScreenHeight = saved_h_;
    FrameTest::TearDown();
  }
  SelectState& S() { return ctx()->selectState; }
  // Moves and then runs one frame, so the hover state is already up to date when this returns.
  void Move(int x, int y) {
    VelHeadlessMouseMove(x, y);
    Step();
  }
  // The key is held for exactly one frame. Its release comes after the step, so the next frame is
  // the first to see the key up.
  void Key(uint32_t k) {
    VelHeadlessKeyDown(k);
    Step();
    VelHeadlessKeyUp(k);
  }
  std::string dir_;
  int saved_w_ = 0, saved_h_ = 0;
};

// Choice A at (10, 10), B at (10, 100), both 100 x 40; labels append digits to r20:
// enter 1, leave 2, decide 3; the branches set r1.
constexpr const char* kTwo = R"(
.file unused "!"
.file img "sel"
.text ta "Alpha"
.text tb "Beta"
start:
    call select_init(img, 0x808080, 0xFF0000, 0x00FF00)
    call select_set_process(enter, leave, decide)
    call begin_select(1)
    call select(ta, pick_a, 10, 10, 3, 0)
    call select(tb, pick_b, 10, 100, 3, 0)
    call end_select
pick_a:
    mov r1, 1
    end
pick_b:
    mov r1, 2
    end
enter:
    imul r20, 10
    add r20, 1
    ret
leave:
    imul r20, 10
    add r20, 2
    ret
decide:
    imul r20, 10
    add r20, 3
    ret
)";

TEST_F(SelectTest, BuildsCentredItemsAndDecidesTheHoveredOne) {
  h->Assemble(kTwo);
  Step();
  ASSERT_EQ(S().nCount, 2);
  EXPECT_EQ(S().bShow, 1u);
  EXPECT_EQ(S().nCursor, -1);
  // The script gives colours without alpha; they are stored with full alpha added, 0x808080 as
  // 0xFF808080.
  EXPECT_EQ(S().dwColor[0], 0xFF808080u);
  EXPECT_STREQ(S().szSelectText[1], "Beta");
  EXPECT_EQ(ctx()->messageBlock.slots[2].bFlag, 1u);
  // The text is centred on its button.
  VelSpriteInfo b{}, t{};
  VelSpriteGetInfo(S().hButton[1], &b);
  VelSpriteGetInfo(S().hText[1], &t);
  float tx, ty;
  // The position words hold the bits of floats, so they are copied as bytes; a numeric conversion
  // would give a meaningless value.
  std::memcpy(&tx, &t.dwWord[2], 4);
  std::memcpy(&ty, &t.dwWord[3], 4);
  // Left edge plus half the button's width of 100, less half the text's width. The line below does
  // the same with top 100 and half of 40.
  EXPECT_EQ(static_cast<int>(tx), 10 + 50 - static_cast<int>(t.dwWord[9] >> 1));
  EXPECT_EQ(static_cast<int>(ty), 100 + 20 - static_cast<int>(t.dwWord[10] >> 1));
  EXPECT_EQ(t.dwWord[0], 1u);
  // Hover A, then B: enter; then leave returning into enter.
  Move(20, 20);
  Step();
  EXPECT_EQ(R(20), 1);
  // The low half of the state is the hovered choice counted from 1, so that 0 can mean none.
  EXPECT_EQ(S().dwSelectState & 0xFFFF, 1u);
  Move(20, 110);
  // For the frame of the change, the high half names the choice just left and the low half the one
  // entered: from 1 to 2.
  EXPECT_EQ(S().dwSelectState, (1u << 16) | 2u);
  Step();
  // Traced from r20 = 1: leave makes 1 x 10 + 2 = 12, then enter makes 12 x 10 + 1 = 121. The
  // other order would give 112.
  EXPECT_EQ(R(20), 121) << "leave runs first, returns into B's enter";
  VelRect r{};
  VelSpriteGetRect(S().hButton[1], &r);
  EXPECT_EQ(r.top, 40) << "hover row";
  VelSpriteGetInfo(S().hButton[1], &b);
  EXPECT_EQ(b.dwWord[1], 0xFFFF0000u) << "hover colour";
  // Decide B.
  VelHandle bt = S().hButton[1];
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  EXPECT_EQ(S().dwSelectState & 0xFFFF, 2u | kSelectDecided);
  EXPECT_EQ(VelSpriteGetWidth(bt), 0) << "released at once";
  EXPECT_EQ(S().hButton[1], 0u);
  EXPECT_EQ(ctx()->buttonManager.dwInvalidTime, 0u) << "the decide key counts as skipping: no block";
  Step();
  EXPECT_EQ(R(1), 2);
  // Leave turns 121 into 1212 and decide turns that into 12123. The chosen label runs after both
  // and sets r1 to 2.
  EXPECT_EQ(R(20), 12123) << "leave first, then decide, which returns to the chosen label";
  EXPECT_TRUE(Logged("SELECT[Beta]", 16));
  EXPECT_EQ(ctx()->buttonManager.SystemButton[3].bEnable, 1u);
}

TEST_F(SelectTest, OverlapHoversTheLaterAndDecidesTheEarlier) {
  h->Assemble(R"(
.file unused "!"
.file img "sel"
start:
    call select_init(img, 0x808080, 0xFF0000, 0)
    call begin_select(0)
    call select("A", pick_a, 10, 10, 3, 0)
    call select("B", pick_b, 30, 20, 3, 0)
    call end_select
pick_a:
    mov r1, 1
    end
pick_b:
    mov r1, 2
    end
)");
  Step();
  // A covers x 10 to 110 and y 10 to 50, B covers x 30 to 130 and y 20 to 60, so (50, 30) lies in
  // both.
  Move(50, 30);
  EXPECT_EQ(S().dwSelectState & 0xFF, 2u) << "the later hit names the value";
  VelHeadlessKeyDown(VEL_KEY_ENTER);
  Step();
  // The first step takes the key and makes the decision; the second lets the script run on at the
  // chosen label.
  Step();
  EXPECT_EQ(R(1), 1) << "a decide key decides the first hit";
}

TEST_F(SelectTest, DroppedItemsAndSixteenFit) {
  std::string src = ".file unused \"!\"\n.file img \"sel\"\nstart:\n    call select_init(img, 0, 0, 0)\n"
                    "    call begin_select(0)\n    call select(\"gone\", done, 0, 0, 0, 0)\n";
  // Together with the dropped item these are sixteen select calls in the block, of which fifteen
  // are kept.
  for (int i = 0; i < 15; ++i) src += "    call select(\"x" + std::to_string(i) + "\", done, 0, 0, 3, 0)\n";
  src += "    call end_select\ndone:\n    end\n";
  h->Assemble(src);
  Step();
  EXPECT_EQ(S().nCount, 15) << "a flags-0 item takes no slot";
  // The dropped item came first, so the next one must move up into slot 0 and leave no gap.
  EXPECT_STREQ(S().szSelectText[0], "x0");
}

TEST_F(SelectTest, SeventeenItemsOrNoEndFailTheBlock) {
  // Expected errors are announced before the scripts run. The first two texts belong to the two
  // halves of this test.
  ExpectError("select命令が多すぎます");
  ExpectError("select命令の形式に誤りがあります");
  ExpectError("code = [0x00060001]");
  std::string src = ".file unused \"!\"\n.file img \"sel\"\nstart:\n    call select_init(img, 0, 0, 0)\n"
                    "    call begin_select(0)\n";
  for (int i = 0; i < 17; ++i) src += "    call select(\"x\", done, 0, 0, 3, 0)\n";
  src += "    call end_select\ndone:\n    end\n";
  h->Assemble(src);
  Step();
  // One item too many discards the whole block, including the sixteen that would have fitted.
  EXPECT_EQ(S().nCount, 0);
  EXPECT_TRUE(Logged("select命令が多すぎます", 0));
  AdvSelectReset(ctx());
  // Another command inside the block.
  h->Assemble(R"(
.file img "sel"
start:
    call begin_select(0)
    call select("x", done, 0, 0, 3, 0)
    call wait_frame
done:
    end
)");
  // The runner has already moved through the first program, so its position is set back to the
  // start of the code for the second one.
  ctx()->script.runner.dwPc = ctx()->script.runner.dwCodeBase;
  Step();
  EXPECT_TRUE(Logged("select命令の形式に誤りがあります", 0));
  EXPECT_EQ(S().nCount, 0);
}

TEST_F(SelectTest, CursorKeysClampAndWarpTheMouse) {
  h->Assemble(kTwo);
  Step();
  Key(VEL_KEY_UP);
  // The cursor starts at -1, so the first key press, even upwards, lands on a choice and does not
  // go below 0.
  EXPECT_EQ(S().nCursor, 0) << "previous before any move: the first choice";
  // The warped position is read one frame after the key. It is the centre of A: 10 + 100 / 2 = 60
  // and 10 + 40 / 2 = 30.
  Step();
  int x = 0, y = 0;
  VelInputGetMousePos(&x, &y);
  EXPECT_EQ(x, 10 + 50);
  EXPECT_EQ(y, 10 + 20);
  Key(VEL_KEY_DOWN);
  // The first press goes from 0 to 1. The second has no further choice to go to and does not wrap
  // round to A.
  Key(VEL_KEY_DOWN);
  EXPECT_EQ(S().nCursor, 1) << "next on the last stays";
  Step();
  VelInputGetMousePos(&x, &y);
  EXPECT_EQ(y, 100 + 20);
  EXPECT_EQ(S().dwSelectState & 0xFF, 2u) << "the hover pass sees the warped mouse";
}

TEST_F(SelectTest, HiddenChoicesWaitAndHotkeysStayOffUndecided) {
  h->Assemble(kTwo);
  Step();
  // Switched on by hand, so that the check below can tell a frame that turns it off from a slot
  // that was never on.
  ctx()->buttonManager.SystemButton[17].bEnable = 1;
  SelectVisibleSet(&S(), 0);
  VelSpriteInfo b{};
  VelSpriteGetInfo(S().hButton[0], &b);
  // Hiding sets the sprite's colour word to 0 and keeps the choice built, so showing it again
  // needs no new block.
  EXPECT_EQ(b.dwWord[1], 0u);
  Move(20, 20);
  Step();
  EXPECT_EQ(S().dwSelectState, 0u) << "bShow 0: the mouse is not read";
  EXPECT_EQ(ctx()->buttonManager.SystemButton[17].bEnable, 0u) << "slots stay off while undecided";
  // The mouse has been over A all along. Once shown, the choice is hovered without another move.
  SelectVisibleSet(&S(), 1);
  Step();
  EXPECT_EQ(S().dwSelectState & 0xFF, 1u);
}

TEST_F(SelectTest, NoStaleReleaseAfterDecideClearAndReset) {
  h->Assemble(R"(
.file unused "!"
.file img "sel"
start:
    call select_init(img, 0, 0, 0)
    call begin_select(0)
    call select("A", picked, 10, 10, 3, 0)
    call end_select
picked:
    call select_clear
    end
)");
  Step();
  Move(20, 20);
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  Step();
  // Both handles must read 0 after the decision; the clear and the reset that follow release
  // whatever is still stored.
  EXPECT_EQ(S().hButton[0], 0u);
  EXPECT_EQ(S().hText[0], 0u);
  // A sprite made now must survive select_clear and the reset of the old block.
  VelHandle other = VelSpriteCreate(VelRenderGetActive(), 4, 4, 0);
  // A handle left over from the old block could by now name this new sprite, and the reset would
  // then release the wrong one.
  AdvSelectReset(ctx());
  EXPECT_EQ(VelSpriteGetWidth(other), 4);
  VelSpriteRelease(VelRenderGetActive(), other);
}

TEST_F(SelectTest, HistorySkipEndsAndTheBlockIsBuilt) {
  ExpectError("cancel history skip select");
  h->Assemble(kTwo);
  ctx()->words.dwHistorySkip = 1;
  // A recognisable target: the log prints it in hexadecimal as pont=1234.
  ctx()->words.dwHistorySkipTarget = 0x1234;
  Step();
  EXPECT_TRUE(Logged("cancel history skip select\n pont=1234 save=0", 0));
  EXPECT_EQ(ctx()->words.dwHistorySkip, 0u);
  EXPECT_EQ(S().nCount, 2) << "no save point held: built now, without skip";
  EXPECT_EQ(S().bShow, 1u);
}

TEST_F(SelectTest, SelectAloneFailsAndQueriesReadTheState) {
  ExpectError("意味のないselect命令");
  ExpectError("code = [0x00060002]");
  h->Assemble(R"(
start:
    call select("x", 0, 0, 0, 3, 0)
    call get_select_on_key -> r1
    call get_select_pull_key -> r2
    call get_select_push_key -> r3
    end
)");
  // Set by hand, with no block built: previous choice 3 in the high half, current choice 2 with
  // the decided bit in the low half.
  S().dwSelectState = (3u << 16) | (2u | kSelectDecided);
  Step();
  // The state counts choices from 1 and the script from 0. Current 2 therefore reads as 1 and
  // previous 3 as 2, and the decided bit is not part of the number.
  EXPECT_EQ(R(1), 1);
  EXPECT_EQ(R(2), 2);
  EXPECT_EQ(R(3), 1);
}

TEST_F(SelectTest, SnapshotBlockIsSevenWords) {
  h->Assemble(kTwo);
  Step();
  platform::ByteWriter w;
  AdvSelectStateSave(ctx(), w);
  std::vector<uint8_t> b = w.Take();
  // Seven words of four bytes. A change of this size changes the layout that the load below has to
  // read.
  ASSERT_EQ(b.size(), 28u);
  // A copy taken before the reset, so the loaded offsets are compared with what the script set and
  // not with cleared fields.
  SelectState keep = S();
  AdvSelectReset(ctx());
  platform::ByteReader r(b.data(), b.size());
  ASSERT_EQ(AdvSelectStateLoad(ctx(), r), 1);
  EXPECT_EQ(S().dwImage, keep.dwImage);
  EXPECT_EQ(S().dwColor[1], 0xFFFF0000u);
  EXPECT_EQ(S().dwDecideOffset, keep.dwDecideOffset);
  EXPECT_EQ(S().dwLeaveOffset, keep.dwLeaveOffset);
  // Only the settings from select_init and select_set_process come back here; the script has to
  // build its choices again.
  EXPECT_EQ(S().nCount, 0) << "built choices are not carried";
}

}  // namespace
}  // namespace select_test
