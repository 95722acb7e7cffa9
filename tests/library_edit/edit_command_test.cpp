// The edit command: the width and counter rules, and the dialog run from a script with queued
// input: the accepted text in the slot, cancel, a bad destination, the 1023-byte edit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/library/edit_command.h"
#include "engine/script/interpreter.h"
#include "engine/strings/string_variable_state.h"
#include "tests/library_edit/dialog_fixture.h"
#include "tests/support/engine_harness.h"

namespace edit_test {
namespace {

TEST(EditWidth, HalfWidthUnits) {
  struct Case {
    const char* text;
    int32_t width;
  } cases[] = {
      {"あいうえおか", 12}, {"a\r\nb", 3}, {"ｱb", 2}, {"", 0}, {"\r\r", 0}, {"\x82", 2},
  };
  // ｱ (0xB1) is one byte, yet counts 2 with the byte after it, as the edit always counted.
  for (const Case& c : cases) EXPECT_EQ(EditTextWidth(c.text), c.width) << c.text;
}

TEST(EditWidth, CounterLineAndOk) {
  struct Case {
    const char* text;
    int32_t limit;
    const char* line;
    bool ok;
  } cases[] = {
      {"あいうえおか", 10, "12/10(over 2)", false},
      {"", 10, "0/10", false},
      {"あいうえお", 10, "10/10", true},
      {"a", 2000, "1/2000", true},
      {"ab", 0, "2/0(over 2)", false},
  };
  for (const Case& c : cases) {
    char out[64];
    EXPECT_EQ(AdvEditCounter(c.text, c.limit, out, sizeof out), c.ok) << c.text;
    EXPECT_STREQ(out, c.line) << c.text;
  }
}

class EditCommand : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    h.Assemble(u8R"(
.text t_title "ひとこと"
.text t_kana "あいうえおか"
.text t_ab "a\\nb"
.text t_empty ""
call edit -> r1
mov r9, 77
)");
  }
  EngineContext* ctx() { return h.ctx(); }
  std::string Slot(int i) { return ctx()->stringVariables.szSlots[i]; }
  // Runs edit (destination, title, initial text, limit); returns r1.
  int32_t Edit(uint32_t dest, uint32_t title, uint32_t text, int32_t limit) {
    ctx()->script.runner.dwPc = ctx()->script.runner.dwRestartOffset;
    for (uint32_t v : {static_cast<uint32_t>(limit), text, title, dest}) AdvStackPush(ctx(), static_cast<int32_t>(v));
    ctx()->script.RegisterFile[1] = 0x5A5A5A5A;
    ctx()->script.RegisterFile[9] = 0;
    EXPECT_EQ(h.Run(), 1);
    EXPECT_EQ(ctx()->script.RegisterFile[9], 77);
    EXPECT_EQ(ctx()->script.nIntStackCount, 0);
    return ctx()->script.RegisterFile[1];
  }
  uint32_t Id(const char* name) { return h.Symbol(name); }
  static uint32_t Ref(int slot) { return kStringRefBit | static_cast<uint32_t>(slot); }
  sorvane_test::EngineHarness h;
};

TEST_F(EditCommand, TypedTextIntoTheSlot) {
  VelHeadlessTextInput(u8"テスト");
  TabToOkAndEnter();
  EXPECT_EQ(Edit(Ref(3), Id("t_title"), Id("t_empty"), 40), 1);
  EXPECT_EQ(Slot(3), "テスト");
  EXPECT_TRUE(Logged("edit テスト", 10));
  EXPECT_TRUE(Logged("text dialog open: ひとこと", 10));
  EXPECT_TRUE(Logged("tweet string", 10));
  EXPECT_STREQ(EditDialog.szEditCounter, "6/40");
  EXPECT_EQ(EditDialog.strEditText[0], 0) << "cleared once copied";
}

TEST_F(EditCommand, CancelAndRunningOut) {
  std::strcpy(ctx()->stringVariables.szSlots[2], "keep");
  Key(VEL_KEY_ESC);
  EXPECT_EQ(Edit(Ref(2), Id("t_title"), Id("t_kana"), 40), 0);
  EXPECT_TRUE(Logged("cansel edit", 10));
  EXPECT_EQ(Slot(2), "keep");
  // Too wide for the limit: OK stays off (Tab passes it by), and with nothing more to type the
  // run cancels.
  VelHeadlessFieldKey(VEL_FIELD_KEY_TAB);
  EXPECT_EQ(Edit(Ref(2), Id("t_title"), Id("t_kana"), 10), 0);
  EXPECT_STREQ(EditDialog.szEditCounter, "12/10(over 2)");
  EXPECT_TRUE(Logged("no more input", 16));
  EXPECT_EQ(Slot(2), "keep");
}

TEST_F(EditCommand, ABadDestinationOpensNoDialog) {
  ExpectError("edit : string型以外の型を指定しました。");
  const uint32_t frames = VelHeadlessFrameCount();
  EXPECT_EQ(Edit(5, Id("t_title"), Id("t_empty"), 40), 0);
  EXPECT_TRUE(Logged("edit : string型以外の型を指定しました。", 0));
  EXPECT_EQ(VelHeadlessFrameCount(), frames);
}

TEST_F(EditCommand, OkTakesTheWholeTextPastTheLimitBytes) {
  // "a\nb" is a, CR LF, b: width 3, four bytes. The slot gets all four.
  VelHeadlessFieldKey(VEL_FIELD_KEY_TAB);
  Key(VEL_KEY_ENTER);
  EXPECT_EQ(Edit(Ref(0), Id("t_title"), Id("t_ab"), 3), 1);
  EXPECT_EQ(Slot(0), "a\r\nb");
  EXPECT_STREQ(EditDialog.szEditCounter, "3/3");
}

TEST_F(EditCommand, ALimitPast1023StillHoldsAt1023Bytes) {
  // 1500 typed characters against a limit of 2000: the edit keeps 1023 of them.
  VelHeadlessTextInput(std::string(1500, 'z').c_str());
  TabToOkAndEnter();
  EXPECT_EQ(Edit(Ref(1), Id("t_title"), Id("t_empty"), 2000), 1);
  EXPECT_EQ(Slot(1), std::string(1023, 'z'));
  EXPECT_STREQ(EditDialog.szEditCounter, "1023/2000");
}

}  // namespace
}  // namespace edit_test
