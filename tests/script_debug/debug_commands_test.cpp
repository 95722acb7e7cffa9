// Group 0x0f: stack registers, the debug dump, the script's printf, debug windows, message boxes
// and the scene start of set_window_text.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/library/debug_output.h"
#include "engine/script/call_stack.h"
#include "engine/script/debug_commands.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "engine/strings/string_variable_state.h"
#include "platform/cp932.h"
#include "tests/save_points/save_fixture.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"
#include "text/button_state.h"

namespace {

// Formats and names that the tests look up through Id. Several hold deliberately odd conversions,
// such as %q or a lone % at the end.
const char* const kPrelude = u8R"(
.text t_plain "plain"
.text t_fmt "value=%d hex=%x %q %5d"
.text t_names "file=%f text=%t"
.text t_drop "a%%b%5xc%"
.text t_four "%t%t%t%t"
.text t_nine "%d%d%d%d%d%d%d%d%d"
.text t_pad "[%05d]"
.file f_se "se012"
)";

// Pushes args (first popped first) and runs a handler; the result goes to r1.
int Invoke(EngineContext* ctx, int (*handler)(EngineContext*), std::initializer_list<int32_t> args) {
  // Pushing from the last argument to the first leaves the first on top, where the handler pops it
  // first.
  std::vector<int32_t> v(args);
  for (auto it = v.rbegin(); it != v.rend(); ++it) AdvStackPush(ctx, *it);
  ctx->script.nResultIndex = 1;
  // A filler other than 0, so that a handler which stores no result is not taken for one that
  // returned 0.
  ctx->script.RegisterFile[1] = 0x5A5A5A5A;
  return handler(ctx);
}

// Calls the handlers directly, without running a script. The assembled prelude is there only so
// that text and file ids can be resolved. TearDown resets the debug switch, so the 0 or 1 chosen
// by one test does not reach the next.
class DebugTest : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    h.Assemble(std::string(kPrelude) + "end\n");
  }
  void TearDown() override {
    VelHeadlessSetDebug(-1);
    VelFixture::TearDown();
  }
  EngineContext* ctx() { return h.ctx(); }
  void SetStringSlot(int i, const std::string& text) {
    char* slot = ctx()->stringVariables.szSlots[i];
    // The zero fill supplies the terminator, so the text has to be shorter than kStringSlotBytes.
    std::memset(slot, 0, kStringSlotBytes);
    std::memcpy(slot, text.data(), text.size());
  }
  uint32_t Id(const char* name) { return h.Symbol(name); }
  int32_t R1() { return ctx()->script.RegisterFile[1]; }
  // The script printf at level 16 with a format and up to seven values; the lines it printed.
  std::vector<std::string> Printf(uint32_t format, std::vector<int32_t> values = {}) {
    // The handler pops a fixed eight words whatever the format uses, so missing values are filled
    // with 0; fewer pushes would break the stack count.
    values.resize(7, 0);
    for (auto it = values.rbegin(); it != values.rend(); ++it) AdvStackPush(ctx(), *it);
    // The format goes on last because it is popped first.
    AdvStackPush(ctx(), static_cast<int32_t>(format));
    ClearLogs();
    AdvCmdDebugPrintf(ctx());
    EXPECT_EQ(ctx()->script.nIntStackCount, 0) << "the printf always pops eight words";
    std::vector<std::string> out;
    // Only level 16 is the script's own output; the over-size error, for one, is logged at level 0
    // and has to be checked apart.
    for (const auto& l : Logs())
      if (l.level == 16) out.push_back(l.text);
    return out;
  }
  sorvane_test::EngineHarness h;
};

TEST_F(DebugTest, StackRegisters) {
  for (int v : {4, 5, 6}) AdvStackPush(ctx(), v);
  AdvCmdGetSp(ctx());
  ctx()->script.nResultIndex = 1;
  AdvCmdGetSp(ctx());
  // The stack pointer is the number of words on the stack, here the three pushed above, and
  // reading it does not change it.
  EXPECT_EQ(R1(), 3);
  AdvCmdGetStackDepth(ctx());
  EXPECT_EQ(R1(), 3);

  ClearLogs();
  Invoke(ctx(), AdvCmdSetSp, {0});
  EXPECT_EQ(ctx()->script.nIntStackCount, 0);
  EXPECT_TRUE(Logs().empty()) << "set_sp 0 empties the stack without a line";
  // 64 is the full stack and still valid. Only the count moves; no words are pushed to back it up.
  Invoke(ctx(), AdvCmdSetSp, {64});
  EXPECT_EQ(ctx()->script.nIntStackCount, 64);
  ExpectError("set_sp");
  for (int bad : {65, -1}) {
    // Invoke pushes the argument as a third word and the handler pops it before refusing, which
    // brings the count back to 2.
    ctx()->script.nIntStackCount = 2;
    Invoke(ctx(), AdvCmdSetSp, {bad});
    EXPECT_EQ(ctx()->script.nIntStackCount, 2) << bad << ": refused, the count is what it was";
    EXPECT_TRUE(Logged("set_sp " + std::to_string(bad) + " outside the stack", 0));
  }

  Invoke(ctx(), AdvCmdSetEbp, {-12345});
  Invoke(ctx(), AdvCmdGetEbp, {});
  EXPECT_EQ(R1(), -12345);
}

// set_ebp is unchecked, as the operand that writes X: the interpreter bounds every use of X.
TEST_F(DebugTest, AFarFrameBaseReadsZeroThroughTheOperandCheck) {
  h.Assemble("mov r2, 0\nmov r1, temp[r2 + x + 1]\nmov r9, 77\n");
  // The operand becomes TempMemory[0 + 100000 + 1], and the bounds check applies to that sum, not
  // to X by itself.
  ctx()->script.X = 100000;
  // Starts at 55, so the 0 found later must have been written by the refused read; r9 then shows
  // that the script went on.
  ctx()->script.RegisterFile[1] = 55;
  ExpectError("operand out of range");
  EXPECT_EQ(h.Run(), 1);
  EXPECT_EQ(ctx()->script.RegisterFile[1], 0);
  EXPECT_EQ(ctx()->script.RegisterFile[9], 77);
  EXPECT_TRUE(Logged("operand out of range", 0));
}

// The order is part of the expectation: the whole log is compared line by line. Operand stack and
// return stack are both listed newest first, but stack lines carry the index from the bottom,
// while return lines count from the newest, 1/2 then 2/2.
TEST_F(DebugTest, DebugBreakDumpsEverythingInOrder) {
  EngineContext* c = ctx();
  c->script.runner.dwPc = 0x40;
  AdvStackPush(c, 11);
  AdvStackPush(c, -2);
  c->script.X = 5;
  c->buttonManager.dwInvalidTime = 300;
  // One button out of 32 is set, so a shifted index in the dump would show.
  c->buttonManager.SystemButton[15].bInit = 1;
  c->buttonManager.SystemButton[15].bEnable = 1;
  ASSERT_EQ(AdvDataEntryPush(c, 0x100, kDataEntryGosub), 1);
  ASSERT_EQ(AdvDataEntryPush(c, 0x200, kDataEntryGosub), 1);
  ClearLogs();
  AdvCmdDebugBreak(c);
  std::vector<std::string> want = {"-- debug_break --", "scrpt point: 0x40", "stack point: 0x2 (2 / MAX 64)",
                                   "ebp : 0x00000005 (5)", "btn dwInvalidTime=300"};
  for (int i = 0; i < 32; ++i)
    want.push_back("btn [" + std::to_string(i) + "] bInit=" + (i == 15 ? "1" : "0") + " / bEnable=" + (i == 15 ? "1" : "0"));
  // The same word is printed signed and as hex: -2 is 0xFFFFFFFE.
  want.push_back("stack -- 1[-2 (0xFFFFFFFE)] --");
  want.push_back("stack -- 0[11 (0x0000000B)] --");
  want.push_back("ret stack 00000200 1/2");
  want.push_back("ret stack 00000100 2/2");
  want.push_back("-----------------");
  std::vector<std::string> got;
  for (const auto& l : Logs()) {
    EXPECT_EQ(l.level, 10) << l.text;
    got.push_back(l.text);
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(c->script.nIntStackCount, 2) << "the dump pops nothing";
}

TEST_F(DebugTest, ScriptPrintf) {
  VelHeadlessSetDebug(1);
  // %x prints eight upper-case digits. The unknown %q prints nothing and takes no value, so %5d
  // still gets the 3; its four blanks of padding and the two around %q make the six.
  EXPECT_EQ(Printf(Id("t_fmt"), {7, 255, 3}), std::vector<std::string>{"value=7 hex=000000FF      3"});
  SetStringSlot(0, "slot text");
  // A text value of 0x10000000 plus n refers to string slot n, so this one reads slot 0. The file
  // name comes out in upper case although the prelude has it in lower case.
  EXPECT_EQ(Printf(Id("t_names"), {static_cast<int32_t>(Id("f_se")), static_cast<int32_t>(0x10000000)}),
            std::vector<std::string>{"file=SE012 text=slot text"});
  // %% prints nothing at all, %5x loses the conversion but keeps its x, and the % at the end is
  // dropped, which leaves a, b, x and c.
  EXPECT_EQ(Printf(Id("t_drop")), std::vector<std::string>{"abxc"});
  EXPECT_EQ(Printf(Id("t_pad"), {42}), std::vector<std::string>{"[00042]"});

  // Four texts of 515 bytes pass 2047: the over-size line, then the three that fit are printed.
  SetStringSlot(1, std::string(515, 'w'));
  const int32_t ref = 0x10000001;
  ExpectError("szOut over size");
  // 4 * 515 is 2060, while 3 * 515 is 1545. The text that does not fit is left out whole, not cut
  // at the limit.
  EXPECT_EQ(Printf(Id("t_four"), {ref, ref, ref, ref}), std::vector<std::string>{std::string(3 * 515, 'w')});
  EXPECT_TRUE(Logged("Error AdvDebugOutputCore szOut over size", 0));

  // Nine values asked of seven: the last two print 0, noted once.
  const auto nine = Printf(Id("t_nine"), {1, 2, 3, 4, 5, 6, 7});
  // Two lines at level 16: the note first, then the text itself.
  ASSERT_EQ(nine.size(), 2u);
  EXPECT_NE(nine[0].find("more than 7 values"), std::string::npos);
  EXPECT_EQ(nine[1], "123456700");

  VelHeadlessSetDebug(0);
  EXPECT_TRUE(Printf(Id("t_fmt"), {7, 255, 3}).empty()) << "outside a debug run nothing prints, eight words still go";
}

TEST_F(DebugTest, DebugLogAndTraceUseTheirLevels) {
  VelHeadlessSetDebug(1);
  ExpectError("plain");
  Invoke(ctx(), AdvCmdDebugLog, {static_cast<int32_t>(Id("t_plain")), 0, 0, 0, 0, 0, 0, 0});
  Invoke(ctx(), AdvCmdDebugTrace, {static_cast<int32_t>(Id("t_plain")), 0, 0, 0, 0, 0, 0, 0});
  // Both handlers take a format and seven values like the printf, so they must have popped eight
  // words each.
  EXPECT_EQ(ctx()->script.nIntStackCount, 0);
  EXPECT_TRUE(Logged("plain", 0));
  EXPECT_TRUE(Logged("plain", 10));
}

TEST_F(DebugTest, DebugPrintIsPlainTextAndOnlyInDebugRuns) {
  // Conversions that would read arguments which are not there if the text were passed on as a
  // format.
  SetStringSlot(2, "100% %s %n");
  VelHeadlessSetDebug(0);
  ClearLogs();
  Invoke(ctx(), AdvCmdDebugPrint, {0x10000002});
  EXPECT_TRUE(Logs().empty());
  VelHeadlessSetDebug(1);
  Invoke(ctx(), AdvCmdDebugPrint, {0x10000002});
  EXPECT_TRUE(Logged("100% %s %n", 16)) << "the text is never used as a format";
  // Covers both calls: the one outside a debug run printed nothing but still had to pop its
  // argument.
  EXPECT_EQ(ctx()->script.nIntStackCount, 0);
}

TEST_F(DebugTest, DebugWindowStateIsOneStoredWord) {
  Invoke(ctx(), AdvCmdSetDebugWindowState, {3});
  Invoke(ctx(), AdvCmdSetDebugWindowState, {1});
  EXPECT_EQ(R1(), 3) << "set returns the state before";
  Invoke(ctx(), AdvCmdGetDebugWindowState, {});
  EXPECT_EQ(R1(), 1);
  VelDebugWindowCreate(1, "x", 0);
  int notes = 0;
  for (const auto& l : Logs()) notes += l.text.find("debug windows are not available") != std::string::npos;
  // At most one, not exactly one, so the check also holds if the note was already given before
  // this test.
  EXPECT_LE(notes, 1) << "one note for every debug-window call";
  Invoke(ctx(), AdvCmdSetDebugWindowState, {0});
}

// With no window there is nobody to close a box, so the command has to come back by itself, with
// its text popped.
TEST_F(DebugTest, MessageboxHeadlessReturnsAtOnce) {
  Invoke(ctx(), AdvCmdMessagebox, {static_cast<int32_t>(Id("t_plain"))});
  EXPECT_EQ(ctx()->script.nIntStackCount, 0);
  Invoke(ctx(), AdvCmdDebugNop, {});
}

}  // namespace

// ---- set_window_text: the scene start, on an engine with its save context -------------------

namespace save_test {
namespace {

// Runs set_window_text with a save context, because the command also takes a save point. SetUp
// gives the product name and the title known values, against which the tests compare.
class WindowTextTest : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    Assemble(u8".text t_scene \"第一話 朝\"\nstart:\n  end\n");
    AdvStrCopy(VersionInfoStrings.szProductName, kAdvPathMax, "sorvane test");
    VersionInfoStrings.szSceneTitle[0] = 0;
    VelWindowSetTitle("before");
  }
  void TearDown() override {
    VelHeadlessSetDebug(-1);
    SaveTest::TearDown();
  }
  void Call(uint32_t text, int32_t mode) {
    // The mode is pushed first, so the text is on top and popped first.
    AdvStackPush(ctx_, mode);
    AdvStackPush(ctx_, static_cast<int32_t>(text));
    // Both flags are set and both save fields cleared beforehand, so whatever the command changes
    // becomes visible. The flag checks below apply to every call, whatever the debug setting, text
    // or mode.
    ctx_->words.dwBeginSkip = 1;
    ctx_->words.dwLatchedAdvance = 1;
    ctx_->saveContext.dwCursor = 0;
    ctx_->saveContext.dwSavePointPc = 0;
    // The save point is compared with this address, so the pc has to be on a known label.
    ctx_->script.runner.dwPc = Label("start");
    ClearLogs();
    AdvCmdSetWindowText(ctx_);
    EXPECT_EQ(ctx_->script.nIntStackCount, 0);
    EXPECT_EQ(ctx_->words.dwBeginSkip, 0u);
    EXPECT_EQ(ctx_->words.dwLatchedAdvance, 0u);
  }
};

TEST_F(WindowTextTest, TitlesByDebugAndMode) {
  const uint32_t scene = images_.mSymbols.at("t_scene");
  struct Case {
    int debug;
    uint32_t text;
    int32_t mode;
    std::string title;  // UTF-8 here
    bool scene_line;
  } cases[] = {
      {0, scene, 0, "before", false},
      {0, 0x0FFFFFFF, 1, "before", false},
      {1, scene, 0, u8"sorvane test - 第一話 朝", true},
      {1, scene, 1, u8"第一話 朝", true},
      {1, 0x0FFFFFFF, 0, "sorvane test", false},
      {1, 0x0FFFFFFF, 1, "sorvane test", false},
  };
  for (const Case& c : cases) {
    VelHeadlessSetDebug(c.debug);
    // Set again for each case, so a title left by the case before cannot pass for an unchanged
    // one.
    VelWindowSetTitle("before");
    ExpectError("-- ");
    Call(c.text, c.mode);
    // The engine holds CP932: the UTF-8 expectation converted.
    EXPECT_EQ(std::string(VelHeadlessWindowTitle()), platform::Utf8ToCp932(c.title)) << c.debug << " " << c.mode;
    EXPECT_EQ(Logged("-- ", 0), c.scene_line) << c.debug << " " << c.mode;
    EXPECT_EQ(Logged("mem_cnt=", 16), c.scene_line);
    // This line depends on the debug run only; the two checks above also need a scene text.
    EXPECT_EQ(Logged("set_window_text", 10), c.debug == 1);
    EXPECT_EQ(ctx_->saveContext.dwSavePointPc, Label("start")) << "the scene start takes its save point";
    EXPECT_GT(ctx_->saveContext.dwCursor, 0u);
  }
}

TEST_F(WindowTextTest, LockedSavePointsTakeNone) {
  ctx_->saveContext.bSavePointLock = 1;
  // Call still checks the popped words and the cleared flags, so the lock holds back the save
  // point and nothing else.
  Call(0x0FFFFFFF, 0);
  EXPECT_EQ(ctx_->saveContext.dwCursor, 0u);
  ctx_->saveContext.bSavePointLock = 0;
}

TEST_F(WindowTextTest, ALongTitleIsCutAtAWholeCharacter) {
  VelHeadlessSetDebug(1);
  ExpectError("-- ");
  // Leaves one byte free: kAdvPathMax - 5 for the name and 3 for the separator make kAdvPathMax -
  // 2, and the limit without the terminator is kAdvPathMax - 1.
  std::string product(kAdvPathMax - 5, 'p');
  AdvStrCopy(VersionInfoStrings.szProductName, kAdvPathMax, product.c_str());
  // Mode 0 is needed here, since only that form joins the long product name and the scene text.
  Call(images_.mSymbols.at("t_scene"), 0);
  const std::string title = VelHeadlessWindowTitle();
  EXPECT_LE(title.size(), static_cast<size_t>(kAdvPathMax - 1));
  EXPECT_EQ(title.substr(0, product.size() + 3), product + " - ");
  // "第" is two bytes: the one byte left is not filled with half of it.
  EXPECT_EQ(title.size(), product.size() + 3);
}

}  // namespace
}  // namespace save_test
