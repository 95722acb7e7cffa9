// The backlog view on the cell face: measuring and the scroll limit, the lines stacked from the
// bottom of the view, scrolling, reopening, marks and voice buttons, ruby off, the hover
// highlight with its replay, and a backlog button's click.
#include <gtest/gtest.h>

#include <string>

#include "audio/sound_frame.h"
#include "engine/script/interpreter.h"
#include "text/history_commands.h"
#include "text/history_view.h"
#include "tests/text_history/history_fixture.h"

namespace history_test {
namespace {

// The view: names at x +0, texts at +40 and 30 down, marks at -20; gap 10.
const char* const kInitView =
    "    call history_init(0, 0, 40, 30, -20, 4, 10, 0xFFFFFF, 0xFFFFC0)\n";

// The layout and the view rectangle, then a frame's pause (r2 = 1) in which the test fills the
// log: history_init empties the entries.
std::string Layout(int l, int t, int r, int b) {
  return std::string(kInitView) + "    call history_set_rect(" + std::to_string(l) + ", " + std::to_string(t) + ", " +
         std::to_string(r) + ", " + std::to_string(b) + ")\n    mov r2, 1\n    call wait_frame\n";
}

TEST_F(HistoryTest, ThreeShortEntriesAllFit) {
  Run("", Layout(100, 0, 600, 480) +
              "    call history_begin\n    call history_get_height -> r10\n    call history_get_max_top -> r11\n"
              "    call history_get_line_count -> r12\n",
      [&] {
        Add("Aki", "one");
        Add("Ren", "two");
        Add("Aki", "three");
      });
  EXPECT_EQ(R(10), 3 * (kLine + kLine) + 2 * 10);
  EXPECT_EQ(R(11), 0);
  EXPECT_EQ(R(12), 3);
  EXPECT_EQ(Log().bViewOpen, 1);
  // The newest at the bottom: its text's bottom at 480, its name above.
  const HistoryView& v = View();
  const int y0 = 480 - kLine - kLine;
  EXPECT_EQ(PosY(v.hLineName[0]), y0);
  EXPECT_EQ(PosY(v.hLineText[0]), y0 + 30);
  EXPECT_EQ(PosX(v.hLineText[0]), 100 + 40);
  EXPECT_EQ(PosY(v.hLineName[1]), y0 - 10 - 2 * kLine);
  EXPECT_TRUE(Shown(v.hLineText[2]));
  EXPECT_EQ(v.hLineMark[0], 0u);  // no voice, no mark
}

TEST_F(HistoryTest, AnEmptyLogMeasuresMinusOneGap) {
  Run("", Layout(0, 0, 640, 480) + "    call history_begin\n    call history_get_height -> r10\n");
  EXPECT_EQ(R(10), -10);
  EXPECT_EQ(View().nLineCount, 0);
  EXPECT_EQ(View().nMaxTop, 0);
}

TEST_F(HistoryTest, ALogTallerThanTheViewSetsTheScrollLimitAndReleasesTheLineThatDoesNotFit) {
  // Each entry is 56 px and 10 of gap in a view 200 tall: from the oldest (9) down, entry 6
  // reaches the bottom; from the bottom up, three lines fit.
  Run("", Layout(0, 0, 640, 200) +
              "    call history_begin\n    call history_get_max_top -> r10\n    call history_get_height -> r11\n"
              "    call history_get_line_count -> r12\n",
      [&] {
        for (int i = 0; i < 10; ++i) Add("Aki", ("line " + std::to_string(i)).c_str());
      });
  EXPECT_EQ(R(10), 7);
  EXPECT_EQ(R(11), 4 * 2 * kLine + 3 * 10);
  EXPECT_EQ(R(12), 3);
  EXPECT_EQ(View().hLineText[3], 0u);
  EXPECT_EQ(View().hLineName[3], 0u);
  EXPECT_FALSE(Logged("invalid handle"));
}

TEST_F(HistoryTest, SetTopToTheSameAboveAndEqualToTheCount) {
  Run("", Layout(0, 0, 640, 480) + "    call history_begin\n",
      [&] {
        for (int i = 0; i < 4; ++i) Add("Aki", ("line " + std::to_string(i)).c_str());
      });
  HistoryView& v = View();
  const VelHandle first = v.hLineText[0];
  AdvHistoryViewBuild(ctx(), 1);
  EXPECT_EQ(v.nTop, 1);
  EXPECT_EQ(v.nLineCount, 3);
  EXPECT_STREQ(v.lpLineVoice[0], Log().Entry[1].szHistVoice);
  // Through the command: the same top builds nothing new.
  const VelHandle same = v.hLineText[0];
  ctx()->script.nIntStackCount = 0;
  AdvStackPush(ctx(), 1);
  AdvCmdHistorySetTop(ctx());
  EXPECT_EQ(v.hLineText[0], same);
  // Above the count: nothing is built, the count of lines reads 0 and the top stays.
  AdvStackPush(ctx(), 5);
  AdvCmdHistorySetTop(ctx());
  EXPECT_EQ(v.nLineCount, 0);
  EXPECT_EQ(v.nTop, 1);
  // Equal to the count: an empty view.
  AdvStackPush(ctx(), 4);
  AdvCmdHistorySetTop(ctx());
  EXPECT_EQ(v.nLineCount, 0);
  EXPECT_EQ(v.nTop, 4);
  AdvHistoryViewCheck(ctx());  // reaches no released line
  EXPECT_FALSE(Logged("invalid handle"));
  EXPECT_EQ(VelSpriteGetWidth(first), 0);  // the old lines were released
  EXPECT_EQ(VelSpriteGetWidth(same), 0);
}

TEST_F(HistoryTest, EndThenBeginReleasesNothingTwice) {
  Run("", Layout(0, 0, 640, 480) +
              "    call history_begin\n    call history_end\n    call history_begin\n    call history_begin\n"
              "    call history_end\n    call history_get_line_count -> r10\n    call history_get_top -> r11\n",
      [&] {
        Add("Aki", "one", "VO_MIO0001");
        Add("Ren", "two");
      });
  EXPECT_FALSE(Logged("invalid handle"));
  EXPECT_EQ(View().hHighlight, 0u);
  EXPECT_EQ(View().hLineText[0], 0u);
  EXPECT_EQ(Log().bViewOpen, 0);
  EXPECT_EQ(R(10), 2);  // history_end keeps the count and the top
  EXPECT_EQ(R(11), 0);
}

TEST_F(HistoryTest, VoicedLinesGetAMarkAndAVoiceButtonNamedAfterTheVoice) {
  Run("", Layout(0, 0, 640, 480) +
              "    call btn_init(1, 0x0FFFFFFF, 0x0FFFFFFF)\n"
              "    call history_enable_voice_btn(1, 300, 2)\n"
              "    call history_set_voice_btn(1, f\"VO_MIO0001\", 0)\n"
              "    call history_set(f\"mark\")\n"
              "    call history_begin\n",
      [&] {
        ctx()->words.bVoiceBtnOn = 1;  // entries opened from here take the flag
        Add("Aki", "a", "VO07_1");
        Add("Aki", "b", "VOx");
        Add("Aki", "c", "SE01");
        Add(nullptr, "d", "VO07_1");
      });
  // Lines: 0 "d" (no speaker), 1 "c" (SE01), 2 "b" (VOx), 3 "a" (VO07_1).
  const HistoryView& v = View();
  const ButtonGroup& g = ctx()->buttonManager.Group[1];
  EXPECT_EQ(v.hLineMark[0], 0u);
  EXPECT_EQ(v.hVoiceBtn[0], 0u);
  EXPECT_NE(v.hLineMark[1], 0u);
  EXPECT_EQ(v.hVoiceBtn[1], 0u);
  EXPECT_NE(v.hVoiceBtn[2], 0u);
  EXPECT_NE(v.hVoiceBtn[3], 0u);
  EXPECT_EQ(VelSpriteGetWidth(v.hVoiceBtn[3]), 8);   // IC07
  EXPECT_EQ(VelSpriteGetWidth(v.hVoiceBtn[2]), 16);  // IC99
  ASSERT_NE(g.Entry[3].lpObject, nullptr);
  EXPECT_EQ(g.Entry[3].lpObject->dwImageRef, 0u);  // not part of the button snapshot
  EXPECT_EQ(PosX(v.hVoiceBtn[3]), 300);
  // The no-speaker line: hidden name, text at the text offset's x only.
  EXPECT_FALSE(Shown(v.hLineName[0]));
  EXPECT_EQ(PosY(v.hLineText[0]), 480 - kLine);
  EXPECT_EQ(PosX(v.hLineMark[1]), -20);
  // Closing deletes the buttons.
  AdvHistoryViewClose(ctx());
  EXPECT_EQ(g.Entry[3].lpObject, nullptr);
  EXPECT_EQ(g.Entry[2].lpObject, nullptr);
}

TEST_F(HistoryTest, WithRubyOffLinesStartAtXZero) {
  bRubyEnable = 0;
  Run("", Layout(100, 0, 600, 480) + "    call history_begin\n",
      [&] { Add("Aki", "one"); });
  EXPECT_EQ(PosX(View().hLineText[0]), 40);
  EXPECT_EQ(PosX(View().hLineName[0]), 0);
}

TEST_F(HistoryTest, HoverLightsTheVoicedLineAndAClickReplaysItsVoice) {
  Run("", Layout(0, 0, 640, 480) +
              "    call history_begin\n    mov r1, 1\nlook:\n    call history_check\n    call wait_frame\n    goto look\n",
      [&] {
        Add("Ren", "plain");
        Add("Aki", "ab", "VO_MIO0001");
      });
  const HistoryView& v = View();
  // Line 0 is the voiced one: its text "ab" covers x 40..63; x 200 is transparent text sprite.
  const int x = 200, y = static_cast<int>(PosY(v.hLineText[0])) + 10;
  auto pixel = [&] {
    int w = 0, hgt = 0;
    VelHeadlessCompose();
    const uint32_t* f = VelHeadlessFrame(&w, &hgt);
    return f[static_cast<size_t>(y) * w + x] & 0xFFFFFF;
  };
  VelHeadlessMouseMove(5, 5);
  Step();
  const uint32_t before = pixel();
  EXPECT_FALSE(Shown(v.hHighlight));
  VelHeadlessMouseMove(x, y);
  Step();
  Step();
  EXPECT_TRUE(Shown(v.hHighlight));
  const uint32_t after = pixel();
  for (int sh : {0, 8, 16}) EXPECT_EQ(((after >> sh) & 0xFF) - ((before >> sh) & 0xFF), 0x4Eu) << sh;
  VelSpriteInfo info{};
  VelSpriteGetInfo(v.hLineText[0], &info);
  EXPECT_EQ(info.dwWord[1], 0xFFFFFFC0u);  // the hover colour
  EXPECT_FALSE(AdvVoicePlayingIs(ctx()));
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  Step();
  EXPECT_TRUE(AdvVoicePlayingIs(ctx()));
  EXPECT_NE(ctx()->soundState.voiceChannels[0].hSound, 0u);
}

TEST_F(HistoryTest, ABacklogButtonClickTellsItsLine) {
  Run("", Layout(0, 0, 640, 480) +
              "    call btn_init(2, 0x0FFFFFFF, 0x0FFFFFFF)\n"
              "    call history_enable_voice_btn(1, 500, 0)\n"
              "    call history_set_voice_btn(2, f\"VO_MIO0001\", 0)\n"
              "    call history_set_face_call(pressed)\n"
              "    call history_set(f\"mark\")\n"
              "    call history_begin\n    mov r1, 1\nidle2:\n    call wait_frame\n    goto idle2\n"
              "pressed:\n    call btn_get_push(2) -> r10\n    ret\n",
      [&] {
        ctx()->words.bVoiceBtnOn = 1;
        Add("Aki", "older", "VO07_1");
        Add("Aki", "newer", "VO07_2");
      });
  // history_set_face_call sets the voice buttons' label, as scripts have it.
  const VelHandle b = View().hVoiceBtn[1];
  ASSERT_NE(b, 0u);
  VelHeadlessMouseMove(static_cast<int>(PosX(b)) + 4, static_cast<int>(PosY(b)) + 4);
  Step();
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  Step();
  Step();
  EXPECT_EQ(R(10), 1);
}

}  // namespace
}  // namespace history_test
