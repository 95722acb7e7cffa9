// Skip and auto commands, the forced scene and history skips and their ends.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/script/call_stack.h"
#include "save/save_context_state.h"
#include "save/save_point.h"
#include "tests/text_lines/line_fixture.h"
#include "text/button_state.h"
#include "text/skip_commands.h"

namespace lines_test {
namespace {

// Drives the text skip and auto commands on a headless engine and checks the mode words, the log
// lines and the point the script has reached. A test assembles a small script, then either lets it
// call the commands while Step runs frames, or calls a handler directly through Call. Registers
// serve as progress marks: a "mov r4, 1" behind a text line shows that the run got past that line.
// The number beside each text here is its bit in the read bitmap, so setting 1 << 3 makes t_a a
// read line and leaves t_b and t_c unread.
const char* const kTexts = u8R"(
.text t_a 3 "あいうえお"
.text t_b 9 "かきくけこ"
.text t_c 10 "さしすせそ"
)";

// Pushes args (first popped first) and runs the handler; the result goes to r1.
int Call(EngineContext* ctx, int (*handler)(EngineContext*), std::initializer_list<int32_t> args) {
  std::vector<int32_t> v(args);
  // Pushed from the back, since the stack gives the last value back first.
  for (auto it = v.rbegin(); it != v.rend(); ++it) AdvStackPush(ctx, *it);
  // No script instruction chose a result register for this direct call, so it is set here; R(1)
  // reads the value afterwards.
  ctx->script.nResultIndex = 1;
  return handler(ctx);
}

// Adds a save context to the line fixture, because the forced skips take save points and rewind to
// them.
class SkipTest : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    ASSERT_EQ(AdvSaveContextInit(ctx()), 1);
    Save().dwLoadAfterOffset = kLoadAfterNone;  // as the engine's start sets it
  }
  void TearDown() override {
    // Undoes SetUp backwards: the script state is reset while the save context still exists, and
    // the base fixture goes last.
    AdvScriptReset(ctx());
    AdvSaveContextUninit(ctx());
    LineTest::TearDown();
  }
  EngineWords& Words() { return ctx()->words; }
  SaveContext& Save() { return ctx()->saveContext; }
};

TEST_F(SkipTest, SkipSetIsRefusedOnAnUnreadLineUnlessUnreadSkipIsAllowed) {
  Script(kTexts, "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_b, 0)\n");
  StartLine();
  ASSERT_EQ(W().bLineRead, 0);
  // Every row starts with skip off, so the word and the icon are the work of that one command.
  struct Case {
    int32_t skipUnread;
    int32_t on;
    uint32_t word;  // dwSkip after the command
    int icon;       // the window's mode icon
    bool refused;
  } cases[] = {
      {0, 1, 0, 0, true},
      {1, 1, 1, 1, false},
      {0, 0, 0, 0, false},         // turning skip off is never refused
      {1, 0x1FF, 0xFF, 1, false},  // only the low byte is kept
      {1, 0x100, 0, 0, false},     // ... so this turns it off
  };
  for (const Case& c : cases) {
    Words().dwSkip = 0;
    ctx()->messageBlock = {};
    settings_->bSkipUnread = c.skipUnread;
    ClearLogs();
    // A refused call still returns 1. The refusal shows in the word staying 0, the flag of message
    // slot 1 and the cancel line in the log.
    EXPECT_EQ(Call(ctx(), AdvCmdSkipSet, {c.on}), 1);
    EXPECT_EQ(Words().dwSkip, c.word) << c.on;
    EXPECT_EQ(ctx()->messageBlock.slots[1].bFlag, c.refused ? 1u : 0u) << c.on;
    EXPECT_EQ(Logged("cancel skip_set", 10), c.refused);
    if (!c.refused) {
      EXPECT_EQ(W().nIconIndex, c.icon) << c.on;
      // The trace carries the argument as given, not the stored byte: 0x1FF is logged as 511 while
      // the word holds 0xFF.
      EXPECT_TRUE(Logged("skip_set " + std::to_string(c.on), 10));
    }
  }
  // A read line takes skip with the switch off.
  settings_->bSkipUnread = 0;
  W().bLineRead = 1;
  EXPECT_EQ(Call(ctx(), AdvCmdSkipSet, {1}), 1);
  EXPECT_EQ(Words().dwSkip, 1u);
  EXPECT_EQ(Call(ctx(), AdvCmdSkipIs, {}), 1);
  EXPECT_EQ(R(1), 1);
  Words().dwSkip = 0;
}

TEST_F(SkipTest, AutoModeAndItsSpeed) {
  Script(kTexts, "");
  Step();
  EXPECT_EQ(Call(ctx(), AdvCmdAutoSet, {-1}), 1);
  // Auto keeps the whole word where skip keeps a byte, so -1 reads back as -1 below.
  EXPECT_EQ(Words().dwAuto, 0xFFFFFFFFu) << "-1 counts as on";
  EXPECT_EQ(W().nIconIndex, 2);
  EXPECT_EQ(Call(ctx(), AdvCmdAutoIs, {}), 1);
  EXPECT_EQ(R(1), -1);
  EXPECT_EQ(Call(ctx(), AdvCmdAutoSet, {0}), 1);
  EXPECT_EQ(W().nIconIndex, 0);
  // A negative speed becomes 100, just as one above 100 does; it is not raised to 0. Values from 0
  // to 100 are stored unchanged.
  for (auto [time, stored] : {std::pair{250, 100}, {-1, 100}, {30, 30}, {0, 0}, {100, 100}}) {
    EXPECT_EQ(Call(ctx(), AdvCmdAutoSetTime, {time}), 1);
    EXPECT_EQ(settings_->nAutoSpeed, stored) << time;
    EXPECT_EQ(Call(ctx(), AdvCmdAutoGetTime, {}), 1);
    EXPECT_EQ(R(1), stored);
  }
  EXPECT_TRUE(Logged("auto_get_time  [100]", 10));
  EXPECT_EQ(Call(ctx(), AdvCmdSkipUnreadSet, {1}), 1);
  EXPECT_EQ(settings_->bSkipUnread, 1);
  EXPECT_EQ(Call(ctx(), AdvCmdSkipUnreadIs, {}), 1);
  EXPECT_EQ(R(1), 1);
}

TEST_F(SkipTest, ModeButtonsReportAMissingGroupOrButton) {
  Script(kTexts, "");
  Step();
  // An unread line could refuse skip_set before it gets as far as the mode button.
  W().bLineRead = 1;
  W().wButtonGroup = 0xFFFF;
  Call(ctx(), AdvCmdSkipSet, {1});
  Call(ctx(), AdvCmdAutoSet, {1});
  EXPECT_TRUE(Logged("not skip button"));
  EXPECT_TRUE(Logged("not auto button"));
  // A group whose skip and auto slots point at entries without a button.
  W().wButtonGroup = kMessageWindowButtonGroup;
  ButtonGroup& g = ctx()->buttonManager.Group[kMessageWindowButtonGroup];
  for (int32_t& s : g.nStyleSlot) s = -1;
  ClearLogs();
  Call(ctx(), AdvCmdSkipSet, {1});
  EXPECT_FALSE(Logged("SpriteIcon is NULL")) << "slot -1: nothing";
  // Slot 0 leads to the skip button and slot 1 to the auto button. This script creates no buttons,
  // so entries 4 and 5 are empty and each command logs its own warning, whereas -1 above passed
  // silently.
  g.nStyleSlot[0] = 4;
  g.nStyleSlot[1] = 5;
  Call(ctx(), AdvCmdSkipSet, {0});
  Call(ctx(), AdvCmdAutoSet, {0});
  EXPECT_TRUE(Logged("*Warnning skip_set SpriteIcon is NULL !!", 16));
  EXPECT_TRUE(Logged("*Warnning auto_set SpriteIcon is NULL !!", 16));
}

TEST_F(SkipTest, ModeButtonsShowTheModeAsTheirRow) {
  Script(std::string(kTexts) + ".file img \"#FFFFFFFF\"\n",
         "    call btn_init(3, 0x0FFFFFFF, 0x0FFFFFFF)\n"
         "    call btn_set_ex(3, 2, img, 0, 0, 0, 0, 10, 10, 0, 0, 40, 20)\n"
         "    call btn_set_ex(3, 5, img, 0, 0, 0, 0, 60, 10, 0, 0, 40, 20)\n");
  ASSERT_NE(StepUntil([&] { return R(1) == 1; }, 10), 0);
  for (int i = 0; i < 3; ++i) Step();
  ButtonGroup& g = ctx()->buttonManager.Group[kMessageWindowButtonGroup];
  ASSERT_NE(g.Entry[2].lpObject, nullptr);
  ASSERT_NE(g.Entry[5].lpObject, nullptr);
  W().wButtonGroup = kMessageWindowButtonGroup;
  W().bLineRead = 1;
  for (int32_t& s : g.nStyleSlot) s = -1;
  g.nStyleSlot[0] = 2;  // skip
  g.nStyleSlot[1] = 5;  // auto
  // The top edge of the part of the picture the button shows. The buttons are 20 high, so row n
  // starts at n * 20.
  auto top = [&](int entry) {
    VelRect r{};
    VelSpriteGetRect(g.Entry[entry].lpObject->hSprite, &r);
    return r.top;
  };
  // The row is three times the mode value: 1 gives row 3 and a top of 60. Skip cuts the value to
  // its low byte first, so 0x201 counts as 1; auto does not, so -1 stays negative.
  struct Case {
    int (*handler)(EngineContext*);
    int32_t value;
    int entry;
    int32_t rowTop;
  } cases[] = {
      {AdvCmdSkipSet, 1, 2, 3 * 20},
      {AdvCmdSkipSet, 0x201, 2, 3 * 20},  // the low byte
      {AdvCmdSkipSet, 0, 2, 0},
      {AdvCmdAutoSet, 1, 5, 3 * 20},
      {AdvCmdAutoSet, -1, 5, 0},  // -3 is held at row 0
      {AdvCmdAutoSet, 0, 5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Call(ctx(), c.handler, {c.value}), 1);
    EXPECT_EQ(top(c.entry), c.rowTop) << c.value;
  }
  EXPECT_EQ(top(2), 0) << "auto left the skip button alone";
  AdvButtonReleaseAll(ctx());
}

TEST_F(SkipTest, SkipAndAutoSurviveLinesAndEndOnlyByTheirCommandsOrTheReset) {
  bitmap_[0] = 1 << 3;
  // Only t_a has its read bit set, so t_b needs this switch to be skipped.
  settings_->bSkipUnread = 1;
  Script(kTexts,
         "    call auto_set(1)\n    call skip_set(1)\n"
         "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_a, 0)\n"
         "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_b, 0)\n");
  ASSERT_NE(StepUntil([&] { return R(1) == 1; }, 20), 0) << "both lines passed";
  EXPECT_EQ(Words().dwSkip, 1u);
  EXPECT_EQ(Words().dwAuto, 1u);
  AdvScriptReset(ctx());
  EXPECT_EQ(Words().dwSkip, 0u);
  EXPECT_EQ(Words().dwAuto, 0u);
}

// Skip mode passes read lines and stops at the first unread one; Ctrl passes unread ones too.
TEST_F(SkipTest, SkipStopsAtUnreadLinesWhileCtrlPassesThem) {
  bitmap_[0] = 1 << 3;  // t_a read, t_b not
  // r2 is set after three passes of t_a, r3 and r4 after the two t_b lines, r5 and r6 after the
  // two t_c lines. The script itself ends skip mode: on_message answers message 1, the slot that a
  // refused skip_set flags, with skip_set(0). The wait_frame behind r5 gives the test a frame
  // boundary at which to release Ctrl before the last line starts.
  Script(kTexts,
         "    call create_message(on_message)\n"
         "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_a, 0)\n    call text(0x0FFFFFFF, 0x0FFFFFFF, t_a, 0)\n"
         "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_a, 0)\n    mov r2, 1\n"
         "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_b, 0)\n    mov r3, 1\n"
         "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_b, 0)\n    mov r4, 1\n"
         "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_c, 0)\n    mov r5, 1\n"
         "    call wait_frame\n    call text(0x0FFFFFFF, 0x0FFFFFFF, t_c, 0)\n    mov r6, 1\n"
         "    call wait_frame\n    goto done\n"
         "on_message:\n    call get_message -> r9\n    eq r9, 1\n    if_not_goto on_message_end, r9\n"
         "    call skip_set(0)\non_message_end:\n    ret\ndone:\n");
  // Written directly, so the check in skip_set plays no part here.
  Words().dwSkip = 1;
  ASSERT_NE(StepUntil([&] { return R(2) == 1; }, 8), 0) << "three read lines within a few frames";
  // Far more frames than the read lines needed, so r3 still being 0 means the line is waiting and
  // not merely slow.
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(R(3), 0) << "the first unread line waits";
  EXPECT_EQ(Words().dwSkip, 0u) << "the message handler turned skip off";
  // Ctrl held: that line and the next unread ones pass without a click.
  VelHeadlessKeyDown(VEL_KEY_CTRL);
  ASSERT_NE(StepUntil([&] { return R(5) == 1; }, 40), 0);
  VelHeadlessKeyUp(VEL_KEY_CTRL);
  for (int i = 0; i < 40; ++i) Step();
  EXPECT_EQ(R(6), 0) << "released: the next line waits for a click";
}

TEST_F(SkipTest, AdvSkipSetReportsTheSkipFlags) {
  Script(kTexts, "");
  Step();
  Words().dwHistorySkip = 1;
  EXPECT_EQ(Call(ctx(), AdvCmdAdvSkipSet, {}), 1);
  // All bits except 0x10 are set. As a signed register value this is -17, hence the cast.
  EXPECT_EQ(static_cast<uint32_t>(R(1)), 0xFFFFFFEFu);
  EXPECT_TRUE(Logged("adv_skip_set FFFFFFEFH", 10));
  EXPECT_EQ(Call(ctx(), AdvCmdHistorySkipIs, {}), 1);
  EXPECT_EQ(R(1), 1);
  Words().dwHistorySkip = 0;
}

// Scene skip: the run goes on inside the command through waits; the unread line stops it.
TEST_F(SkipTest, SceneSkipRunsThroughWaitsAndStopsAtTheFirstUnreadLine) {
  bitmap_[0] = 1 << 3;
  Script(kTexts,
         "    call scene_skip(0)\n"
         "    call wait_frame\n    call wait_frame\n    mov r2, 1\n"
         "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_a, 0)\n    mov r3, 1\n"
         "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_b, 0)\n    mov r4, 1\n");
  // One Step covers the whole skip: wait_frame does not yield while it is on, so the run gets from
  // scene_skip to t_b within this frame.
  Step();
  EXPECT_TRUE(Logged("scene_skip 0", 10));
  EXPECT_EQ(Words().dwSceneSkip, 0u) << "the unread line stopped it";
  // Bit 9 belongs to t_b. The skip has to stop before the line executes, or the line would be
  // marked read without having been shown.
  EXPECT_FALSE(ReadBit(9)) << "the unread line did not run";
  EXPECT_EQ(R(4), 0);
  // The command runs the script from inside itself, so the count of active runs must be back at 0
  // once Step returns.
  EXPECT_EQ(ctx()->script.runner.nBusy, 0) << "nested runs unwound";
  // Rewound to the unread line's save point: it shows next, unskipped.
  ASSERT_NE(StepUntil([&] { return W().TextState != 0; }, 10), 0);
  EXPECT_EQ(W().dwTextId, static_cast<uint32_t>(Id("t_b")));
}

TEST_F(SkipTest, SceneSkipCancelRewindsToTheNextInstruction) {
  // r3 is counted with add because the cancel moves the script position: an instruction run twice
  // would leave 2, not 1.
  Script(kTexts,
         "    call scene_skip(1)\n    add r2, 1\n    call scene_skip_cancel\n    add r3, 1\n"
         "    call wait_frame\n    mov r4, 1\n");
  Step();
  EXPECT_TRUE(Logged("cancel scene skip", 10));
  EXPECT_EQ(Words().dwSceneSkip, 0u);
  EXPECT_EQ(Save().bSavePointHeld, 1u);
  // The rewind yields: the instruction after the cancel runs next frame.
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(R(3), 1);
  EXPECT_EQ(R(4), 1);
  // Off: nothing happens.
  const uint32_t cursor = Save().dwCursor;
  ClearLogs();
  EXPECT_EQ(Call(ctx(), AdvCmdSceneSkipCancel, {}), 1);
  EXPECT_FALSE(Logged("cancel scene skip"));
  EXPECT_EQ(Save().dwCursor, cursor);
}

TEST_F(SkipTest, CancelWithSavePointsLockedFromTheStartEndsTheModeWithoutARewind) {
  Script(kTexts, "    call scene_skip(1)\n    call scene_skip_cancel\n    mov r2, 1\n");
  // Locked before the first frame, so the skip never gets a save point to rewind to. The mode
  // still has to end, and without a rewind there is no yield: r2 is set within the same Step.
  Save().bSavePointLock = 1;
  Step();
  EXPECT_EQ(Words().dwSceneSkip, 0u);
  EXPECT_TRUE(Logged("skip cancelled without a save point", 16));
  EXPECT_EQ(R(2), 1) << "the run went on";
}

TEST_F(SkipTest, AnEndlessLoopUnderSceneSkipEndsByTheWatchdog) {
  // The limit is a global, so the old value is put back right after the one Step that needs the
  // low one. Under scene skip the loop's wait_frame does not yield, and without a limit that Step
  // would never return.
  const uint32_t saved = ScriptRunWatchdog;
  ScriptRunWatchdog = 200000;
  Script(kTexts, "    call scene_skip(1)\nspin:\n    call wait_frame\n    goto spin\n");
  ExpectError("without yielding: run stopped, skip ended");
  Step();
  ScriptRunWatchdog = saved;
  EXPECT_TRUE(Logged("without yielding", 0));
  EXPECT_EQ(Words().dwSceneSkip, 0u);
  EXPECT_EQ(ctx()->script.runner.nBusy, 0);
  // With the skip off, wait_frame yields again, so the same loop now takes one frame per pass and
  // Step returns.
  Step();
  Step();  // the game runs on
}

TEST_F(SkipTest, HistorySkipEndsAtItsTargetWithASavePointAndAYield) {
  Script(kTexts,
         "    call history_skip(r9)\n    call wait_frame\n    add r2, 1\n"
         "target:\n    add r3, 1\n    call wait_frame\n    mov r4, 1\n");
  // The label has a position only once the script is assembled, so the target is handed over in r9
  // and read when history_skip runs.
  ctx()->script.RegisterFile[9] = static_cast<int32_t>(LabelPc("target"));
  Step();
  EXPECT_TRUE(Logged("history_skip ", 10));
  EXPECT_TRUE(Logged("history_skip end", 10));
  EXPECT_EQ(Words().dwHistorySkip, 0u);
  EXPECT_EQ(R(2), 1) << "the wait before the target did not stop it";
  // The skip ends in front of the target's first instruction, so that instruction runs in the next
  // Step.
  EXPECT_EQ(R(3), 0) << "stopped at the target";
  EXPECT_EQ(Save().dwSavePointPc, LabelPc("target"));
  EXPECT_NE(Save().dwCursor, 0u);
  EXPECT_EQ(ctx()->buttonManager.dwInvalidTime, 100u);
  EXPECT_TRUE(Logged("force run_no_wait", 10));
  Step();
  EXPECT_EQ(R(3), 1);
}

TEST_F(SkipTest, HistorySkipEndRunsTheLoadAfterLabelFirst) {
  Script(kTexts,
         "    call history_skip(r9)\n    call wait_frame\n"
         "target:\n    add r3, 1\n    call wait_frame\n    mov r4, 1\n"
         "after:\n    add r5, 1\n    ret\n");
  ctx()->script.RegisterFile[9] = static_cast<int32_t>(LabelPc("target"));
  Save().dwLoadAfterOffset = AdvLabelOffsetGet(ctx(), static_cast<int32_t>(h->Symbol("after")));
  Step();
  // The first Step ends at the target with a yield, before either piece of code has run. The
  // second enters the label like a subroutine, and its ret leads on to the target.
  EXPECT_EQ(R(5), 0);
  Step();
  EXPECT_EQ(R(5), 1) << "the load-after label ran first";
  EXPECT_EQ(R(3), 1) << "and returned to the target";
  Save().dwLoadAfterOffset = kLoadAfterNone;
}

TEST_F(SkipTest, HistorySkipCancelAndAnUnreachedTarget) {
  // No idle loop: the run falls off the end of the script.
  h->Assemble(std::string(kTexts) + "\n" + kInit + "    call history_skip_cancel\n    call history_skip(1)\n    mov r2, 1\n");
  // The run never comes to position 1, so the mode is still on when the script ends, and that end
  // has to switch it off with an error.
  ExpectError("history_skip : target 1 not reached");
  Step();
  EXPECT_EQ(Save().dwCursor, 0u) << "cancel while off took no save point";
  EXPECT_FALSE(Logged("cancel history skip"));
  EXPECT_EQ(Words().dwHistorySkip, 0u) << "the end of the script ended it";
  EXPECT_TRUE(Logged("history_skip : target 1 not reached", 0));
}

}  // namespace
}  // namespace lines_test
