// VEL text fields, headless: the commit path, limits, editing keys, composition, pixels and
// the keyboard focus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <vel/ui.h>
#include "platform/cp932.h"
#include "tests/support/vel_fixture.h"

namespace {

using sorvane_test::VelFixture;

// Tests compile to CP932; what the input method hands over is UTF-8.
std::string U8(const char* s) { return s; }  // u8 literals are plain chars here

class TextField : public VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    VelHeadlessFontCellFace(1);  // solid cells: ink is easy to find
    InitVel(320, 240);
    VelHeadlessStart();
  }
  void TearDown() override {
    VelHeadlessFontCellFace(0);
    VelFixture::TearDown();
  }
  VelHandle Make(uint32_t flags = VEL_FIELD_FULLWIDTH, VelRect r = {40, 40, 240, 72}, int fh = 24) {
    VelHandle h = VelTextFieldCreate(&r, fh, VEL_FIELD_FACE_GOTHIC, flags);
    EXPECT_NE(h, 0u);
    return h;
  }
  static std::string Text(VelHandle h) {
    char buf[300];
    VelTextFieldGetText(h, buf, sizeof buf);
    return buf;
  }
  static std::string Utf8(VelHandle h) { return platform::Cp932ToUtf8(Text(h)); }
  static void Step() { VelHeadlessStep(16); }
  static uint32_t Pixel(int x, int y) {
    int w = 0, hh = 0;
    const uint32_t* f = VelHeadlessFrame(&w, &hh);
    return f[y * w + x] & 0xFFFFFF;
  }
};

TEST_F(TextField, CommitsWidenConvertAndDropWithOneBeep) {
  struct Case {
    std::string in;
    std::string out_utf8;
    uint32_t beeps;
  } cases[] = {
      {"AB", U8(u8"ＡＢ"), 0},
      {"a b", U8(u8"ａ　ｂ"), 0},
      {U8(u8"ｶﾞｷﾞ"), U8(u8"ガギ"), 0},
      {U8(u8"ﾊﾟｳﾞｱ"), U8(u8"パヴア"), 0},
      {"x\xF0\x9F\x98\x80y", U8(u8"ｘｙ"), 1},  // an emoji CP932 lacks
  };
  for (const Case& c : cases) {
    VelHandle h = Make();
    const uint32_t before = VelHeadlessBeepCount();
    VelHeadlessTextInput(c.in.c_str());
    Step();
    EXPECT_EQ(Utf8(h), c.out_utf8) << c.in;
    EXPECT_EQ(VelHeadlessBeepCount() - before, c.beeps) << c.in;
    VelTextFieldRelease(h);
  }
  // Both wave dashes give 0x8160.
  for (const std::string& dash : {U8(u8"\u301C"), U8(u8"\uFF5E")}) {
    VelHandle h = Make(0);
    VelHeadlessTextInput(dash.c_str());
    Step();
    EXPECT_EQ(Text(h), "\x81\x60") << dash;
    VelTextFieldRelease(h);
  }
}

TEST_F(TextField, ByteLimitRefusesTheCharacterThatWouldPassIt) {
  VelHandle h = Make();
  VelTextFieldSetMaxBytes(h, 4);
  const uint32_t before = VelHeadlessBeepCount();
  VelHeadlessTextInput("ABC");
  Step();
  EXPECT_EQ(Utf8(h), U8(u8"ＡＢ"));
  EXPECT_EQ(VelHeadlessBeepCount() - before, 1u);
  // SetText cuts on a whole character too.
  VelTextFieldSetMaxBytes(h, 5);
  VelTextFieldSetText(h, "\x82\xa0\x82\xa2\x82\xa4");  // あいう
  EXPECT_EQ(Text(h), "\x82\xa0\x82\xa2");
}

TEST_F(TextField, EditingKeysStepWholeCharacters) {
  VelHandle h = Make(0);
  VelTextFieldSetText(h, "a\x82\xa0" "b\x82\xa2");  // aあbい, caret at the end
  VelHeadlessFieldKey(VEL_FIELD_KEY_BACKSPACE);      // い
  VelHeadlessFieldKey(VEL_FIELD_KEY_LEFT);           // before b
  VelHeadlessFieldKey(VEL_FIELD_KEY_LEFT);           // before あ
  VelHeadlessFieldKey(VEL_FIELD_KEY_DELETE);         // あ
  Step();
  EXPECT_EQ(Text(h), "ab");
  VelHeadlessFieldKey(VEL_FIELD_KEY_HOME);
  VelHeadlessTextInput("\xE3\x81\x86");  // う at the start
  VelHeadlessFieldKey(VEL_FIELD_KEY_END);
  VelHeadlessTextInput("c");
  VelHeadlessFieldKey(VEL_FIELD_KEY_LEFT);
  VelHeadlessFieldKey(VEL_FIELD_KEY_RIGHT);
  VelHeadlessFieldKey(VEL_FIELD_KEY_RIGHT);  // already at the end
  Step();
  EXPECT_EQ(Text(h), "\x82\xa4" "abc");
  // The Backspace key-down edits too and sets no game bit.
  VelHeadlessKeyDown(VEL_KEY_BACKSPACE);
  Step();
  EXPECT_EQ(Text(h), "\x82\xa4" "ab");
  EXPECT_EQ(VelInputGetKeyOn() & VEL_KEY_BACKSPACE, 0u);
  VelHeadlessKeyUp(VEL_KEY_BACKSPACE);
  Step();
}

TEST_F(TextField, CompositionIsDrawnButNeverRead) {
  VelHandle h = Make();
  VelTextFieldSetText(h, "\x83\x5e");  // タ
  VelHeadlessTextEditing(U8(u8"ろう").c_str(), 0, 1);
  Step();
  EXPECT_EQ(Text(h), "\x83\x5e");
  char comp[64];
  EXPECT_EQ(VelHeadlessTextFieldComposition(h, comp, sizeof comp), 6);
  EXPECT_EQ(std::string(comp), U8(u8"ろう"));
  VelHeadlessTextInput(U8(u8"ロウ").c_str());
  Step();
  EXPECT_EQ(Utf8(h), U8(u8"タロウ"));
  EXPECT_EQ(VelHeadlessTextFieldComposition(h, comp, sizeof comp), 0);
  VelTextFieldSetText(h, "");
  VelHeadlessTextEditing(U8(u8"あ").c_str(), 1, 0);
  Step();
  VelTextFieldSetText(h, "x");  // SetText clears the composition
  EXPECT_EQ(VelHeadlessTextFieldComposition(h, comp, sizeof comp), 0);
}

TEST_F(TextField, PixelsBoxInkCaretBlinkAndUnderlines) {
  // Box 40..240 x 40..72, font 24: text rows 44..67, text from x 42.
  VelHandle h = Make(0);
  VelHeadlessCompose();
  EXPECT_EQ(Pixel(41, 41), 0xFFFFFFu);    // white fill
  EXPECT_EQ(Pixel(239, 71), 0xFFFFFFu);
  EXPECT_EQ(Pixel(39, 41), 0x000000u);    // the frame outside it
  EXPECT_EQ(Pixel(42, 50), 0x000000u);    // the caret at 0 ms
  VelHeadlessStep(530);
  EXPECT_EQ(Pixel(42, 50), 0xFFFFFFu);    // off at 530 ms
  VelHeadlessStep(530);
  EXPECT_EQ(Pixel(42, 50), 0x000000u);
  VelTextFieldSetText(h, "\x82\xa0");     // あ: a 24-px cell from x 42
  VelHeadlessCompose();
  EXPECT_EQ(Pixel(50, 50), 0x000000u);    // ink inside the box
  // A composition of two characters, the second the target segment.
  VelHeadlessTextEditing(U8(u8"いう").c_str(), 1, 1);
  Step();
  VelHeadlessCompose();
  // Cells: い at x 66..88, う at 90..112; each cell's last column (89, 113) is blank in the
  // cell face, so only underlines ink it. Row 67 is the underline, row 66 the target's second.
  EXPECT_EQ(Pixel(89, 67), 0x000000u);
  EXPECT_EQ(Pixel(89, 66), 0xFFFFFFu);
  EXPECT_EQ(Pixel(113, 67), 0x000000u);
  EXPECT_EQ(Pixel(113, 66), 0x000000u);
  EXPECT_EQ(Pixel(89, 68), 0xFFFFFFu);
  VelHeadlessTextEditing(U8(u8"いう").c_str(), 0, 0);
  Step();
  EXPECT_EQ(Pixel(113, 66), 0xFFFFFFu);  // no target: one row only
  EXPECT_EQ(Pixel(113, 67), 0x000000u);
  // Released: the box is gone from the picture.
  VelTextFieldRelease(h);
  VelHeadlessCompose();
  EXPECT_EQ(Pixel(41, 41), 0x000000u);
}

TEST_F(TextField, FocusKeepsGameKeysButNotKeyUpsOrOtherMouseInput) {
  // Ctrl held before the box opens is released after it: the bit clears.
  VelHeadlessKeyDown(VEL_KEY_CTRL);
  Step();
  ASSERT_TRUE(VelInputGetKeyOn() & VEL_KEY_CTRL);
  VelHandle h = Make();
  VelHeadlessKeyUp(VEL_KEY_CTRL);
  Step();
  EXPECT_EQ(VelInputGetKeyOn() & VEL_KEY_CTRL, 0u);
  // Ctrl and Enter down while focused set nothing; Alt+Enter still arrives.
  VelHeadlessKeyDown(VEL_KEY_CTRL | VEL_KEY_ENTER);
  VelHeadlessWindowModeKey();
  Step();
  EXPECT_EQ(VelInputGetKeyOn() & (VEL_KEY_CTRL | VEL_KEY_ENTER), 0u);
  EXPECT_EQ(VelInputGetKeyPush(), 0u);
  EXPECT_EQ(VelInputGetKeyEx(), 8u);
  VelHeadlessKeyUp(VEL_KEY_CTRL | VEL_KEY_ENTER);
  // A click inside the box places the caret and sets no bit; one outside reaches the game.
  VelTextFieldSetText(h, "\x82\xa0\x82\xa2");
  VelHeadlessMouseMove(45, 50);
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  EXPECT_EQ(VelInputGetKeyPush() & VEL_KEY_MOUSE_LEFT, 0u);
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  VelHeadlessTextInput("x");  // at the caret: the start
  Step();
  EXPECT_EQ(Text(h), "\x82\x98\x82\xa0\x82\xa2");
  VelHeadlessMouseMove(10, 10);
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  EXPECT_TRUE(VelInputGetKeyPush() & VEL_KEY_MOUSE_LEFT);
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  // Without a shown field the keys are the game's again.
  VelTextFieldShow(h, 0);
  VelHeadlessKeyDown(VEL_KEY_ENTER);
  Step();
  EXPECT_TRUE(VelInputGetKeyPush() & VEL_KEY_ENTER);
  EXPECT_EQ(VelHeadlessTextFieldCount(), 1);
  VelTextFieldRelease(h);
  EXPECT_EQ(VelHeadlessTextFieldCount(), 0);
}

TEST_F(TextField, BadArgumentsAndStaleHandles) {
  VelRect bad{10, 10, 10, 40};
  EXPECT_EQ(VelTextFieldCreate(&bad, 24, 0, 0), 0u);
  VelRect good{10, 10, 100, 40};
  EXPECT_EQ(VelTextFieldCreate(&good, 0, 0, 0), 0u);
  EXPECT_EQ(VelTextFieldCreate(nullptr, 24, 0, 0), 0u);
  VelHandle h = Make();
  VelTextFieldRelease(h);
  VelTextFieldSetText(h, "x");
  VelTextFieldRelease(h);
  char buf[8] = "zz";
  EXPECT_EQ(VelTextFieldGetText(h, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(VelTextFieldGetText(0, buf, sizeof buf), 0);
}

TEST_F(TextField, BeepIsMixedIntoTheRecording) {
  VelFixture::TearDown();
  VelHeadlessSoundRecord(1);
  VelFixture::SetUp();
  InitVel(64, 48);
  VelBeep();
  VelHeadlessSoundRender(100);
  uint32_t frames = 0;
  const float* pcm = VelHeadlessSoundFrames(&frames);
  ASSERT_GT(frames, 0u);
  float peak = 0;
  for (uint32_t i = 0; i < frames * 2; ++i) peak = std::max(peak, pcm[i]);
  EXPECT_NEAR(peak, 0.2512f, 0.01f);
  VelHeadlessSoundRecord(0);
}

// The replay's text lines: commits with escapes, compositions, field-only keys, a bad line.
TEST(TextFieldReplay, TextEditAndFieldKeyLines) {
  const std::string dir = sorvane_test::MakeTempDir("field_replay");
  const std::string path = dir + "/input.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("1 text \"a\\\"b#c\\\\\"  # a comment\n"
             "2 edit \"xy\" 1 1\n"
             "3 edit \"\"\n"
             "4 down home\n"
             "4 up home\n"
             "5 down delete\n"
             "6 text \"unclosed\n",
             f);
  std::fclose(f);
  setenv("VEL_INPUT", path.c_str(), 1);
  struct Fx : VelFixture {
    void TestBody() override {}
    using VelFixture::ExpectError;
    using VelFixture::InitVel;
    using VelFixture::SetUp;
    using VelFixture::TearDown;
  } fx;
  fx.SetUp();
  fx.ExpectError("VEL_INPUT : line 7 ignored");
  fx.InitVel(320, 240);
  VelHeadlessStart();
  VelRect r{10, 10, 200, 40};
  VelHandle h = VelTextFieldCreate(&r, 20, 0, 0);
  ASSERT_NE(h, 0u);
  char comp[16];
  VelHeadlessStep(16);
  char buf[64];
  VelTextFieldGetText(h, buf, sizeof buf);
  EXPECT_STREQ(buf, "a\"b#c\\");
  VelHeadlessStep(16);
  EXPECT_EQ(VelHeadlessTextFieldComposition(h, comp, sizeof comp), 2);
  for (int i = 0; i < 4; ++i) VelHeadlessStep(16);
  EXPECT_EQ(VelHeadlessTextFieldComposition(h, comp, sizeof comp), 0);
  VelTextFieldGetText(h, buf, sizeof buf);
  EXPECT_STREQ(buf, "\"b#c\\") << "home, then delete took the first character";
  unsetenv("VEL_INPUT");
  fx.TearDown();
}

}  // namespace
