// Glossary links laid out in lines on the cell face (size 24, a 960 x 150 box at (160, 560)):
// what the layout records, the link colours, and the open and close routines around lines,
// counted by the routines themselves (r20 opens, r21 closes).
#include <gtest/gtest.h>

#include <string>

#include "engine/script/call_stack.h"
#include "tests/text_lines/line_fixture.h"
#include "text/tips_call.h"
#include "text/tips_state.h"

namespace lines_test {
namespace {

// The routines do nothing but count, so a test can tell a call made once from a call repeated on
// later frames. r20 and r21 are therefore taken; the test bodies keep their own results in other
// registers.
const char* const kRoutines = R"(
tips_open:
    add r20, 1
    ret
tips_close:
    add r21, 1
    ret
)";

// Base of the link tests: a script is assembled around a test's body, and the tests then look at
// the glossary state in the context, the script's registers or the drawn pixels.
class TipsLinks : public LineTest {
 protected:
  // The routines set and armed, then body; the routines after the idle loop.
  void TipsScript(const std::string& texts, const std::string& body) {
    // The order matters. tips_set_call clears the entries and stores the labels, tips_reset then
    // sets the count to 0 and arms the open call, and the body follows. The idle loop keeps the
    // script from running on into the routines placed after it.
    h->Assemble(texts + "\n" + kInit + "    call tips_set_call(tips_open, tips_close)\n    call tips_reset\n" + body +
                "    mov r1, 1\nidle:\n    call wait_frame\n    goto idle\n" + kRoutines);
  }
  TipsArea& T() { return ctx()->tips; }
  void Click() {
    // The latch is armed by hand before the button goes down. One step sees the button held and
    // another sees it released, so a later Click is a fresh press.
    AdvanceLatch.dwArmed = 1;
    VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
    Step();
    VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
    Step();
  }
};

// With 24-pixel cells the first link covers 0 to 48, と fills 48 to 72 and the second link covers
// 72 to 120; the tags themselves take no width.
TEST_F(TipsLinks, TwoLinksInALine) {
  TipsScript(u8R"(.text t "<d1>ほし</d>と<d2>つき</d>")", "    call text_a(0x0FFFFFFF, 0x0FFFFFFF, t)\n");
  StartLine();
  // The count is asserted first, since the checks below read entries 0 and 1.
  ASSERT_EQ(T().nTipsCount, 2);
  const TipsEntry& a = T().Entry[0];
  const TipsEntry& b = T().Entry[1];
  EXPECT_STREQ(a.szWord, "ほし");
  EXPECT_STREQ(b.szWord, "つき");
  EXPECT_EQ(a.nTipId, 1);
  EXPECT_EQ(b.nTipId, 2);
  EXPECT_EQ(a.nStartX, 0);
  EXPECT_EQ(a.nFirstEndX, 48);
  EXPECT_EQ(b.nStartX, 72);
  EXPECT_EQ(b.nFirstEndX, 120);
  // The line starts at the top of the text area, so the bottom of a link in it equals one line
  // height.
  EXPECT_EQ(b.nFirstEndY, a.nLineHeight);
  EXPECT_EQ(a.nCloseSize, 24);
  EXPECT_EQ(a.bWrapped, 0);
  EXPECT_EQ(a.nFontSize, 24u);
  // tips_reset arms the open call and leaves the close call unarmed; once the line has started,
  // both are armed.
  EXPECT_EQ(T().bOpenArmed, 1);
  EXPECT_EQ(T().bCloseArmed, 1);
}

// 39 characters of 24 pixels reach x = 936, so な fits exactly up to the box edge at 960. The other
// four characters go to the next line and end at 4 * 24 = 96.
TEST_F(TipsLinks, ALinkWrappedAtTheBoxEdge) {
  // 39 characters fill all but the last cell: the link's second character starts a new line.
  std::string text;
  for (int i = 0; i < 39; ++i) text += u8"あ";
  TipsScript(u8".text t \"" + text + u8"<d7>ながれぼし</d>\"",
             "    call text_a(0x0FFFFFFF, 0x0FFFFFFF, t)\n");
  StartLine();
  ASSERT_EQ(T().nTipsCount, 1);
  const TipsEntry& e = T().Entry[0];
  EXPECT_EQ(e.bWrapped, 1);
  // szWord keeps the whole word across the wrap; the two parts are stored beside it, so a lookup
  // by word doesn't depend on where the line broke.
  EXPECT_STREQ(e.szWord, "ながれぼし");
  EXPECT_STREQ(e.szFirstPart, "な");
  EXPECT_STREQ(e.szSecondPart, "がれぼし");
  EXPECT_EQ(e.nStartX, 936);
  EXPECT_EQ(e.nFirstEndX, 960);
  EXPECT_EQ(e.nSecondStartX, 0);
  // The second part starts one first-line height down, and its x begins again at 0.
  EXPECT_EQ(e.nSecondStartY, e.nFirstEndY - e.nStartY);
  EXPECT_EQ(e.nSecondEndX, 96);
  EXPECT_EQ(e.nSecondEndY, e.nSecondStartY + e.nLineHeight);
}

// The words run A to Z for the first 26 links and A2 to F2 for the last six, so each is unique and
// shows which link landed where. Links 0 to 30 fill entries 0 to 30; the next one, F2, starts over
// at entry 0 and the count is 1 again.
TEST_F(TipsLinks, TheThirtySecondLinkLandsInEntryZero) {
  std::string text;
  for (int i = 0; i < 32; ++i) text += std::string("<d>") + static_cast<char>('A' + (i % 26)) + (i >= 26 ? "2" : "") + "</d>";
  TipsScript(".text t \"" + text + "\"", "    call text_a(0x0FFFFFFF, 0x0FFFFFFF, t)\n");
  StartLine();
  EXPECT_EQ(T().nTipsCount, 1);
  EXPECT_STREQ(T().Entry[0].szWord, "F2");
  EXPECT_STREQ(T().Entry[30].szWord, "E2");
  EXPECT_EQ(T().Entry[31].szWord[0], 0) << "the layout never fills entry 31";
  // A tag without a number gives the id -1, which keeps it apart from the 0 of a cleared entry.
  EXPECT_EQ(T().Entry[0].nTipId, -1);
}

// Tests the pixels rather than the entries: the link has to be drawn in the colour from
// tips_set_color and the text after it in the font's own colour.
TEST_F(TipsLinks, LinkGlyphsInTheLinkColour) {
  TipsScript(u8R"(.text t "<d1>あ</d>い")",
             "    call tips_set_color(0xFFFF0000, 0xFF00FF00)\n    call text_a(0x0FFFFFFF, 0x0FFFFFFF, t)\n");
  StartLine();
  VelHandle s = W().lpTextObject->hSprite;
  int w = 0, hgt = 0;
  const uint32_t* px = VelSpriteLock(s, &w, &hgt);
  ASSERT_NE(px, nullptr);
  // The pixels are stored row by row, w to a row. (12, 12) is the middle of the first 24-pixel
  // cell, inside the link, and (36, 12) the middle of the second, just after it.
  const uint32_t link = px[12 * w + 12], next = px[12 * w + 36];
  VelSpriteUnlock(s);
  EXPECT_EQ(link, 0xFFFF0000u);
  EXPECT_NE(next, link);
  // Full alpha shows that the second glyph was really drawn; an empty pixel would also have
  // differed from the link colour.
  EXPECT_EQ(next >> 24, 0xFFu);
  uint32_t c = 0, e = 0;
  VelFontGetColor(&c, &e);
  EXPECT_EQ(next, c) << "the caller's colour is back after the link";
}

// r2 tells how far the script has come: 1 after the line with a link, 2 after the plain one.
TEST_F(TipsLinks, OpenOnceWhileTheLineIsHeldCloseAtEveryLineEnd) {
  TipsScript(u8".text t_link \"<d1>ほし</d>です\"\n.text t_plain \"ふつう\"",
             "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_link, 0)\n    mov r2, 1\n"
             "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_plain, 0)\n    mov r2, 2\n");
  StartLine();
  // The line is held for 60 frames so that an open routine called again on each frame would show
  // up as a count above 1.
  for (int i = 0; i < 60; ++i) Step();
  EXPECT_EQ(R(20), 1);
  EXPECT_EQ(R(21), 0);
  EXPECT_EQ(T().bTipsOpen, 1);
  // The click ends the line. The close routine runs and bTipsOpen drops before the script reaches
  // the next text.
  Click();
  StepUntil([&] { return R(2) == 1; }, 20);
  EXPECT_EQ(R(21), 1);
  EXPECT_EQ(T().bTipsOpen, 0);
  // A line without links: no open, yet the close call is still armed at its end.
  for (int i = 0; i < 60; ++i) Step();
  EXPECT_EQ(R(20), 1);
  Click();
  // The plain line ends with a second close call while the open count stays at 1, so the two
  // counts need not match and the routines can't rely on being paired.
  StepUntil([&] { return R(2) == 2; }, 20);
  EXPECT_EQ(R(20), 1);
  EXPECT_EQ(R(21), 2);
}

TEST_F(TipsLinks, StopPauseAndAClickThroughWaitClick) {
  TipsScript(u8".text t_link \"<d1>ほし</d>\"",
             "    call text_w(0x0FFFFFFF, 0x0FFFFFFF, t_link, 0)\n    mov r2, 1\n"
             "    call wait_frame\n    call wait_frame\n    call wait_frame\n    call wait_frame\n"
             "    call wait_click(-1)\n    mov r3, 1\n"
             "    call tips_stop\n    call text_w(0x0FFFFFFF, 0x0FFFFFFF, t_link, 0)\n"
             "    call tips_stop\n    call tips_get_flag -> r4\n    call tips_pause -> r5\n"
             "    call tips_get_flag -> r6\n    mov r7, 1\n");
  // text_w lets the script go on once the line is out, so the test waits for both the idle text
  // state and r2 before it presses a key.
  StepUntil([&] { return W().TextState == 0 && R(2) == 1; }, 40);
  // Enter is held while the script counts off its frames and reaches wait_click(-1), so the wait
  // is passed by a key that is already down.
  VelHeadlessKeyDown(VEL_KEY_ENTER);
  ExpectError("*text wait done after");
  // StepUntil gives 0 when its step limit runs out, so this also checks that the held key did get
  // the script past the wait.
  EXPECT_NE(StepUntil([&] { return R(3) == 1; }, 20), 0);
  VelHeadlessKeyUp(VEL_KEY_ENTER);
  EXPECT_EQ(R(21), 1) << "the click-through ends the wait with the close routine";
  StepUntil([&] { return R(7) == 1; }, 40);
  // tips_stop takes back the open call alone; the close call armed by the line stays armed.
  EXPECT_EQ(T().bOpenArmed, 0);
  EXPECT_EQ(T().bCloseArmed, 1);
  // tips_pause returns the flag as it was before the call and then flips it: r4 is the flag
  // before, r5 the returned value and r6 the flag after. The check holds for either starting
  // value.
  EXPECT_EQ(R(5), R(4));
  EXPECT_EQ(R(6), R(4) ? 0 : 1);
}

// The state commands on a context set by hand.
TEST_F(TipsLinks, ResetSetCallAndTheQueries) {
  TipsScript(u8R"(.text t_word "ほし"
.text t_bad "x")",
             "    call string(0) -> r10\n    call strcpy(r10, t_word, -1)\n"
             "    mov r1, 0\nwait_go:\n    call wait_frame\n    eq r1, 0\n    if_not_goto go, r1\n    goto wait_go\n"
             "go:\n"
             "    call tips_search(r10) -> r11\n    call tips_get_last -> r12\n"
             "    call string(0) -> r13\n    call tips_get_str(2, r13, 0) -> r14\n"
             "    call tips_get_str(2, r13, 1) -> r24\n"
             "    call tips_get_param(2, 7) -> r15\n    call tips_get_param(2, 11) -> r16\n"
             "    call tips_get_param(2, 13) -> r17\n    call tips_get_param(2, 10) -> r25\n"
             "    call set_font_effect(9)\n    call tips_get_param(2, 11) -> r26\n    call set_font_effect(0)\n    call tips_get_param(32, 0) -> r18\n"
             "    call tips_get_param(-1, 0) -> r19\n    call tips_get_str(2, r13, -1) -> r22\n"
             "    call tips_search(t_bad) -> r23\n"
             "    call tips_reset\n    mov r2, 1\n    call wait_frame\n"
             "    call tips_set_call(tips_open, 0)\n    mov r2, 2\n");
  StepUntil([&] { return W().bInit != 0; }, 5);
  TipsArea& t = T();
  // With a count of 3, entries 0 and 2 hold the same word, which makes the search order visible.
  // Entry 3, at the old count, and entry 4, beyond it, carry ids that show how far tips_reset
  // clears.
  t.nTipsCount = 3;
  for (int i : {0, 2}) std::strcpy(t.Entry[i].szWord, "ほし");
  std::strcpy(t.Entry[1].szWord, "つき");
  std::strcpy(t.Entry[2].szFirstPart, "ほ");
  t.Entry[2].nTipId = 9;
  t.Entry[2].nSecondEndX = 77;
  t.Entry[2].nLineHeight = 26;
  t.Entry[2].nCloseSize = 24;
  t.Entry[3].nTipId = 5;
  t.Entry[4].nTipId = 6;
  ExpectError("tips_get_param : entry 32 outside 0..31");
  ExpectError("tips_get_param : entry -1 outside 0..31");
  ExpectError("tips_get_str : [-1]バッファ指定ミス");
  ExpectError("内部エラー code = [0x00020026]");  // the command fails
  ExpectError("tips_search : string型以外の型を指定しました。");
  VelFontSetEffect(3);  // a 4-pixel outline margin
  // Set after the entries are filled and before the next step, so the script leaves its wait loop
  // with the data in place.
  ctx()->script.RegisterFile[1] = 1;
  StepUntil([&] { return R(2) == 1; }, 5);
  VelFontSetEffect(0);
  // Params 10 and 11 add the outline margin of 4 to the stored values: the close size 24 becomes
  // 28 and the line height 26 becomes 30.
  EXPECT_EQ(R(25), 28);
  EXPECT_EQ(R(26), 0) << "an effect without a margin gives 0";
  EXPECT_EQ(R(11), 2) << "the last entry with the word";
  EXPECT_EQ(R(12), 2);
  EXPECT_EQ(R(14), 9);
  EXPECT_EQ(R(24), 9);
  // The low four bits of the string value pick its slot. The same string was first given the whole
  // word and then the first part, so "ほ" shows that the later call replaced it and that the failed
  // call with -1 left it alone.
  EXPECT_STREQ(ctx()->stringVariables.szSlots[R(13) & 0xF], "ほ");
  EXPECT_EQ(R(15), 77);
  EXPECT_EQ(R(16), 30);
  // Param 13 is the x of the text box, 160, and not a value kept in the entry.
  EXPECT_EQ(R(17), 160);
  EXPECT_EQ(R(18), 0);
  EXPECT_EQ(R(19), 0);
  EXPECT_EQ(R(22), 0);
  EXPECT_EQ(R(23), -1);
  // Reset: entry 0 and the entry at the old count cleared, count 0, open armed only.
  EXPECT_EQ(t.nTipsCount, 0);
  EXPECT_EQ(t.Entry[0].szWord[0], 0);
  EXPECT_EQ(t.Entry[3].nTipId, 0);
  EXPECT_EQ(t.Entry[4].nTipId, 6);
  EXPECT_EQ(t.bOpenArmed, 1);
  EXPECT_EQ(t.bCloseArmed, 0);
  // The count is raised by hand so that the check below can tell a count that was kept from one
  // that was reset to 0.
  t.nTipsCount = 4;
  StepUntil([&] { return R(2) == 2; }, 5);
  // set_call: every entry cleared, the count kept, a label 0 is no routine.
  EXPECT_EQ(t.nTipsCount, 4);
  EXPECT_EQ(t.Entry[4].nTipId, 0);
  EXPECT_EQ(t.Entry[2].szWord[0], 0);
  EXPECT_NE(t.dwOpenLabel, 0u);
  EXPECT_EQ(t.dwCloseLabel, 0u);
}

}  // namespace
}  // namespace lines_test
