// Read marks, skip over read and unread lines, the scene-skip stop, text_cat's continuation and
// the small commands of the line (get_text, is_text_read, the switches).
#include <gtest/gtest.h>

#include <string>

#include "engine/script/call_stack.h"
#include "tests/text_lines/line_fixture.h"
#include "text/text_layout.h"

namespace lines_test {
namespace {

const char* const kTexts = u8R"(
.text t_a 3 "あいうえお"
.text t_b 9 "かきくけこ"
.text t_bad 2000 "さしすせそ"
.text t_aki "Aki"
)";

// Pushes args (first popped first) and runs the handler.
int Call(EngineContext* ctx, int (*handler)(EngineContext*), std::initializer_list<int32_t> args) {
  std::vector<int32_t> v(args);
  for (auto it = v.rbegin(); it != v.rend(); ++it) AdvStackPush(ctx, *it);
  ctx->script.nResultIndex = 1;
  return handler(ctx);
}

TEST_F(LineTest, SkipPassesReadLinesAndStopsAtUnreadOnes) {
  bitmap_[0] = 1 << 3;  // t_a has been read
  ctx()->words.dwSkip = 1;
  Script(kTexts,
         "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_a, 0)\n    mov r2, 1\n"
         "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_b, 0)\n    mov r3, 1\n"
         "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_b, 0)\n");
  Step();
  EXPECT_EQ(W().bLineRead, 1);
  EXPECT_EQ(ctx()->messageBlock.bPending, 0u);
  EXPECT_NE(StepUntil([&] { return R(2) == 1; }, 4), 0) << "a read line passes at once";
  // The unread line: its bit is set, message 1 asks the script to stop skipping, and the line
  // waits for a click although skip is on.
  EXPECT_TRUE(ReadBit(9));
  EXPECT_EQ(W().bLineRead, 0);
  EXPECT_EQ(ctx()->messageBlock.slots[1].bFlag, 1u);
  EXPECT_EQ(ctx()->messageBlock.slots[1].nParam, 0);
  ctx()->messageBlock = {};
  for (int i = 0; i < 30; ++i) Step();
  EXPECT_EQ(R(3), 0);
  EXPECT_EQ(Phase(), 2u);
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  EXPECT_NE(StepUntil([&] { return R(3) == 1; }, 4), 0);
  // The same text again now counts as read: skip passes it.
  EXPECT_EQ(W().bLineRead, 1);
  EXPECT_NE(StepUntil([&] { return R(1) == 1; }, 4), 0);
}

TEST_F(LineTest, ReadMarksOutsideTheBitmapCountAsUnreadAndSetNothing) {
  Script(kTexts, "");
  Step();
  const uint8_t before[sizeof bitmap_] = {};
  for (int32_t index : {-1, -2000000000, 64 * 8, 2000}) {
    AdvLineReadMark(ctx(), &W(), index);
    EXPECT_EQ(W().bLineRead, 0) << index;
  }
  EXPECT_EQ(std::memcmp(bitmap_, before, sizeof bitmap_), 0);
  EXPECT_EQ(Call(ctx(), AdvCmdTextSetRead, {Id("t_bad")}), 1);
  EXPECT_EQ(Call(ctx(), AdvCmdIsTextRead, {Id("t_bad")}), 1);
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(std::memcmp(bitmap_, before, sizeof bitmap_), 0);
  // In range: the bit's value.
  EXPECT_EQ(Call(ctx(), AdvCmdTextSetRead, {Id("t_b")}), 1);
  EXPECT_EQ(Call(ctx(), AdvCmdIsTextRead, {Id("t_b")}), 1);
  EXPECT_EQ(R(1), 2) << "index 9: bit 1 of byte 1";
}

TEST_F(LineTest, SceneSkipStopsAtAnUnreadLineAndPutsItsArgumentsBack) {
  Script(kTexts, "");
  Step();
  ctx()->script.nIntStackCount = 0;
  struct Case {
    int (*handler)(EngineContext*);
    std::initializer_list<int32_t> args;
    int words;
  } cases[] = {
      {AdvCmdTextA, {0x0FFFFFFF, 0x0FFFFFFF, Id("t_b")}, 3},
      {AdvCmdText, {0x0FFFFFFF, 0x0FFFFFFF, Id("t_b"), 250}, 4},
  };
  for (const Case& c : cases) {
    ctx()->words.dwSceneSkip = 1;
    ctx()->words.dwSceneSkipParam = 0;
    ExpectError("save point rewind : no save point taken yet");
    ClearLogs();
    EXPECT_EQ(Call(ctx(), c.handler, c.args), 1);
    EXPECT_EQ(ctx()->script.nIntStackCount, c.words);
    EXPECT_EQ(AdvStackPop(ctx()), 0x0FFFFFFF) << "the voice on top: popped first again";
    ctx()->script.nIntStackCount = 0;
    EXPECT_EQ(ctx()->words.dwSceneSkip, 0u);
    EXPECT_TRUE(Logged("cancel scene skip text\n", 10));
    EXPECT_FALSE(ReadBit(9)) << "the line did not run";
  }
  // A read line does not stop it; a nonzero parameter never does.
  bitmap_[1] = 2;
  ctx()->words.dwSceneSkip = 1;
  EXPECT_EQ(Call(ctx(), AdvCmdTextA, {0x0FFFFFFF, 0x0FFFFFFF, Id("t_b")}), 1);
  EXPECT_EQ(ctx()->words.dwSceneSkip, 1u);
  bitmap_[1] = 0;
  ctx()->words.dwSceneSkipParam = 1;
  EXPECT_EQ(Call(ctx(), AdvCmdTextA, {0x0FFFFFFF, 0x0FFFFFFF, Id("t_a")}), 1);
  EXPECT_EQ(ctx()->words.dwSceneSkip, 1u);
  ctx()->words.dwSceneSkip = 0;
  ctx()->script.nIntStackCount = 0;
}

TEST_F(LineTest, TextCatContinuesThePageAndResumesTheReveal) {
  Script(kTexts,
         "    call text(0x0FFFFFFF, t_aki, t_a, 400)\n"
         "    call text_cat(0x0FFFFFFF, 0x0FFFFFFF, t_b, 400)\n");
  Step();
  const int32_t firstLen = W().nRevealLength;
  const int32_t glyphs = LineGlyphRects.nCount;
  EXPECT_EQ(glyphs, 5);
  EXPECT_STREQ(W().szName, "Aki");
  AdvanceLatch.dwArmed = 1;
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  Step();
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  StepUntil([&] { return W().TextState == 0x10001; }, 5);
  ASSERT_TRUE(Logged("text_cat  あいうえおかきくけこ", 10));
  EXPECT_STREQ(W().szText, "あいうえおかきくけこ");
  EXPECT_EQ(PageGlyphRects.nCount, glyphs) << "the first line's glyphs joined the page";
  EXPECT_GT(W().nRevealLength, firstLen);
  EXPECT_EQ(W().dwRevealResume,
            static_cast<uint32_t>(static_cast<float>(firstLen) / static_cast<float>(W().nRevealLength) * 400.0f));
  EXPECT_TRUE(ReadBit(9)) << "the appended text is marked read";
  EXPECT_EQ(Call(ctx(), AdvCmdIsTextRead, {Id("t_b")}), 1);
  EXPECT_NE(R(1), 0);
  // The shown part stays shown: the first glyph is at full alpha on the continuation's frame.
  const uint32_t* px = VelSpriteLock(W().lpTextObject->hSprite, nullptr, nullptr);
  EXPECT_EQ(px[5 * 1024 + 5] >> 24, 255u);
  VelSpriteUnlock(W().lpTextObject->hSprite);
}

TEST_F(LineTest, GetTextCopiesTheLineIntoStringVariables) {
  Script(kTexts, "    call text(0x0FFFFFFF, t_aki, t_a, 0)\n");
  Step();
  EXPECT_EQ(Call(ctx(), AdvCmdGetText, {0x10000001, 0x10000002, 0x10000003}), 1);
  EXPECT_EQ(R(1), 1);
  EXPECT_STREQ(ctx()->stringVariables.szSlots[1], "Aki");
  EXPECT_STREQ(ctx()->stringVariables.szSlots[2], "");
  EXPECT_STREQ(ctx()->stringVariables.szSlots[3], "あいうえお");
  EXPECT_TRUE(Logged("Get Text Aki  あいうえお", 10));
  for (int32_t bad : {5, 0x1FFFFFFF, 0x0FFFFFFF}) {
    ExpectError("Get Tex : string型以外の型を指定しました。");
    EXPECT_EQ(Call(ctx(), AdvCmdGetText, {0x10000001, bad, 0x10000003}), 0) << bad;
    EXPECT_EQ(R(1), 0);
  }
  EXPECT_STREQ(ctx()->saveContext.szSaveText, "あいうえお") << "the save text follows the line";
  EXPECT_EQ(Call(ctx(), AdvCmdTextClearBuffer, {}), 1);
  EXPECT_STREQ(W().szText, "");
  EXPECT_STREQ(ctx()->saveContext.szSaveText, "");
  // The switches give their previous value.
  EXPECT_EQ(Call(ctx(), AdvCmdTextSetExternal, {1}), 1);
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(Call(ctx(), AdvCmdTextSetExternal, {0}), 1);
  EXPECT_EQ(R(1), 1);
  EXPECT_EQ(Call(ctx(), AdvCmdTextSetVoiceAsync, {1}), 1);
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(bTextVoiceAsync, 1);
}

TEST_F(LineTest, LinesBeforeTheWindowAreRefusedByName) {
  h->Assemble(std::string(kTexts) + "    nop\n");
  Step();
  struct Case {
    int (*handler)(EngineContext*);
    int args;
    const char* name;
  } cases[] = {{AdvCmdText, 4, "text"},       {AdvCmdTextH, 4, "text_h"}, {AdvCmdTextW, 4, "text_w"},
               {AdvCmdTextWh, 4, "text_wh"},  {AdvCmdTextA, 3, "text_a"}, {AdvCmdTextWa, 3, "text_wa"},
               {AdvCmdTextN, 4, "_text_n"},   {AdvCmdTextCat, 4, "text_cat"}};
  for (const Case& c : cases) {
    const std::string line = std::string("text initialize error : ") + c.name;
    ExpectError(line);
    ClearLogs();
    for (int i = 0; i < c.args; ++i) AdvStackPush(ctx(), 0x0FFFFFFF);
    EXPECT_EQ(c.handler(ctx()), 0) << c.name;
    EXPECT_TRUE(Logged(line, 0)) << c.name;
    EXPECT_EQ(ctx()->script.nIntStackCount, 0) << c.name;
  }
  // The async path names itself "text*".
  bTextVoiceAsync = 1;
  ExpectError("text initialize error : text*");
  for (int i = 0; i < 4; ++i) AdvStackPush(ctx(), 0x0FFFFFFF);
  EXPECT_EQ(AdvCmdText(ctx()), 0);
  EXPECT_TRUE(Logged("text initialize error : text*", 0));
}

TEST_F(LineTest, LongPageTextAndLongVoiceNamesAreCutWhole) {
  Script(kTexts, "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_a, 0)\n");
  Step();
  // The page text keeps whole characters within 4095 bytes; the layout still had all of it.
  std::memset(W().szText, 'a', 4094);
  W().szText[4094] = 0;
  MessageWindowTextAppend(ctx(), &W(), static_cast<uint32_t>(Id("t_b")));
  EXPECT_EQ(std::strlen(W().szText), 4094u) << "no half character at the end";
  EXPECT_TRUE(Logged("text_cat : the page text is cut at 4095 bytes", 16));
  // A 32-byte voice name keeps 31 bytes and its NUL from a string variable (kept, not played: no category matches).
  ctx()->soundState.bVoiceCategoryOn = 1;
  std::strcpy(ctx()->stringVariables.szSlots[4], "VO_ABCDEFGHIJKLMNOPQRSTUVWXYZ012");
  AdvLineVoicePlay(ctx(), &W(), 0x10000004);
  EXPECT_STREQ(W().szVoice, "VO_ABCDEFGHIJKLMNOPQRSTUVWXYZ01");
}

}  // namespace
}  // namespace lines_test
