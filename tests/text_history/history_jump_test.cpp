// The backlog jump through a script's own history saves: six lines read across a scene start
// and a choice, then a jump to a line; the game runs on from that line's history save to it,
// stops there with the jump routine, and reading goes on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "save/save_context_state.h"
#include "tests/text_history/history_fixture.h"

namespace history_test {
namespace {

// user[0] is the number of the line read last, user[1] the answer (r20 and r21 index them:
// commands write their results to r0). The jump: r3 = entry + 1;
// only a failed load comes back to `wait` (r11 = 1). The jump routine counts in r12.
constexpr const char* kTexts = R"(
.file unused "!"
.file sel "face"
.file jump "face"
.text ta "Alpha"
.text tb "Beta"
)";
constexpr const char* kBody = R"(
    mov r20, 0
    mov r21, 1
    call history_init(0, 0, 0, 32, -28, 6, 28, 0xFFFFFF, 0xFFFFF0A0)
    call history_enable_face_btn(1, 900, 4)
    call btn_init(9, 0x0FFFFFFF, 0x0FFFFFFF)
    call history_set_face_btn(9, jump, 0, 0, arrived)
    call set_window_text(0x0FFFFFFF, 0)
    mov user[r20], 1
    call text(0x0FFFFFFF, "A", "line one", 0)
    mov user[r20], 2
    call text(0x0FFFFFFF, "B", "line two", 0)
    mov user[r20], 3
    call text(0x0FFFFFFF, "A", "line three", 0)
    call select_init(sel, 0x808080, 0xFF0000, 0x00FF00)
    call begin_select(1)
    call select(ta, pick_a, 10, 10, 3, 0)
    call select(tb, pick_b, 10, 100, 3, 0)
    call end_select
pick_a:
    mov r3, 1
    goto after
pick_b:
    mov r3, 2
after:
    ; a load leaves the registers 0: the indexes again
    mov r20, 0
    mov r21, 1
    mov user[r21], r3
    mov r3, 0
    mov user[r20], 4
    call text(0x0FFFFFFF, "B", "line four", 0)
    mov user[r20], 5
    call text(0x0FFFFFFF, "A", "line five", 0)
    mov user[r20], 6
    call text(0x0FFFFFFF, "B", "line six", 0)
    mov r2, 1
wait:
    call wait_frame
    if_not_goto wait, r3
    sub r3, 1
    call history_get_value(r3) -> r5
    call string(0) -> r6
    call string(0) -> r7
    call string(0) -> r8
    call history_get_text(r3, r6, r7, r8) -> r9
    mov r3, 0
    call history_skip(r9)
    call history_load(r5) -> r10
    mov r11, 1
    goto wait
arrived:
    add r12, 1
    ret
)";

class HistoryJumpTest : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    save_ = sorvane_test::MakeTempDir("history_jump");
    ASSERT_TRUE(AdvStrCopy(SaveFolderPath, kAdvPathMax, save_.c_str()));
    ASSERT_EQ(AdvSaveContextInit(ctx()), 1);
    AdvSaveContextReset(ctx());  // as the engine's reset does: no load-after routine
  }
  void TearDown() override {
    SaveFolderPath[0] = 0;
    AdvScriptReset(ctx());
    AdvSaveContextUninit(ctx());
    HistoryTest::TearDown();
  }
  void Click() {
    VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
    Step();
    VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  }
  // Clicks on at each click wait until the window holds `text`; false when it never does.
  bool ReadTo(const char* text, int max = 600) {
    for (int i = 0; i < max; ++i) {
      if (std::strcmp(W().szText, text) == 0) return true;
      if (Phase() & 2) Click();
      else Step();
    }
    return false;
  }
  // Reads the six lines, answering the choice with the first answer.
  void ReadAll() {
    Script(kTexts, kBody);
    ASSERT_TRUE(ReadTo("line three"));
    ASSERT_NE(StepUntil([&] { return (Phase() & 2) != 0; }, 200), 0);
    Click();
    ASSERT_NE(StepUntil([&] { return ctx()->selectState.bShow != 0; }, 60), 0) << "the choice";
    VelHeadlessKeyDown(VEL_KEY_DOWN);
    Step();
    VelHeadlessKeyUp(VEL_KEY_DOWN);
    Step();
    VelHeadlessKeyDown(VEL_KEY_UP);
    Step();
    VelHeadlessKeyUp(VEL_KEY_UP);
    Step();
    VelHeadlessKeyDown(VEL_KEY_ENTER);
    Step();
    VelHeadlessKeyUp(VEL_KEY_ENTER);
    ASSERT_TRUE(ReadTo("line six"));
    ASSERT_NE(StepUntil([&] { return (Phase() & 2) != 0; }, 200), 0);
    Click();
    ASSERT_NE(StepUntil([&] { return R(2) == 1; }, 60), 0);
  }
  // The log entry (0 the newest) holding `text`; -1 when none.
  int EntryOf(const char* text) {
    for (int i = 0; i < kHistoryEntryCount; ++i)
      if (std::strcmp(Log().Entry[i].szHistText, text) == 0) return i;
    return -1;
  }
  std::string save_;
};

TEST_F(HistoryJumpTest, AJumpBeforeTheChoiceRunsOnToTheLineAndReadingGoesOn) {
  ReadAll();
  EXPECT_EQ(ctx()->script.UserMemory[0], 6);
  EXPECT_TRUE(Logged("SELECT[Alpha]", 16));
  // The scene start wrote hist 1, the decided choice hist 2; the lines carry the one they
  // were read under.
  const int two = EntryOf("line two"), five = EntryOf("line five");
  ASSERT_GE(two, 0);
  ASSERT_GE(five, 0);
  EXPECT_EQ(Log().Entry[two].dwHistNo, 1u);
  EXPECT_EQ(Log().Entry[five].dwHistNo, 2u);

  ctx()->script.RegisterFile[3] = two + 1;
  ASSERT_TRUE(ReadTo("line two", 300)) << "the jump reached line two";
  EXPECT_TRUE(Logged("history_load ok [", 10));
  ASSERT_NE(StepUntil([&] { return R(12) == 1; }, 60), 0) << "the jump routine ran at the line";
  EXPECT_TRUE(Logged("history_skip end", 10));
  EXPECT_EQ(R(11), 0) << "the load did not fail";
  EXPECT_EQ(ctx()->script.UserMemory[0], 2) << "as it was at line two";
  EXPECT_EQ(ctx()->words.dwHistorySkip, 0u);
  ASSERT_TRUE(ReadTo("line three")) << "reading on";
}

// Lines after the choice carry the choice's history save, which holds the moment the choice
// was offered: the run from it meets the choice, which stops the skip there (its level-0 line),
// and the question is asked again; the other answer then reads on.
TEST_F(HistoryJumpTest, AJumpPastTheChoiceStopsAtTheChoiceAndTheOtherAnswerReadsOn) {
  ReadAll();
  const int five = EntryOf("line five");
  ASSERT_GE(five, 0);
  ExpectError("cancel history skip select");
  ctx()->script.RegisterFile[3] = five + 1;
  ASSERT_NE(StepUntil([&] { return Logged("cancel history skip select", 0); }, 120), 0);
  EXPECT_TRUE(Logged("hist00000002.dat]", 10)) << "the choice's history save was loaded";
  ASSERT_NE(StepUntil([&] { return ctx()->selectState.bShow != 0; }, 60), 0) << "the question again";
  EXPECT_STREQ(W().szText, "line three");
  EXPECT_EQ(ctx()->script.UserMemory[0], 3);
  EXPECT_EQ(ctx()->script.UserMemory[1], 0) << "not answered yet";
  EXPECT_EQ(ctx()->words.dwHistorySkip, 0u);
  EXPECT_EQ(R(12), 0) << "the jump routine runs only where a skip reaches its line";
  for (int i = 0; i < 2; ++i) {
    VelHeadlessKeyDown(VEL_KEY_DOWN);
    Step();
    VelHeadlessKeyUp(VEL_KEY_DOWN);
    Step();
  }
  VelHeadlessKeyDown(VEL_KEY_ENTER);
  Step();
  VelHeadlessKeyUp(VEL_KEY_ENTER);
  ASSERT_TRUE(ReadTo("line four"));
  EXPECT_TRUE(Logged("SELECT[Beta]", 16));
  EXPECT_EQ(ctx()->script.UserMemory[1], 2);
  EXPECT_EQ(Log().Entry[0].dwHistNo, 3u) << "the new answer wrote the next history save";
}

}  // namespace
}  // namespace history_test
