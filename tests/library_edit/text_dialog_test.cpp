// The text-input dialog on its own: typing, keys, buttons, the byte cap, the counter, the
// headless rules (one frame a pass, cancel when the input runs out) and what it draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/library_edit/dialog_fixture.h"

namespace edit_test {
namespace {

TEST_F(DialogTest, TypedTextGoesOutWithOkAndEachPassIsAFrame) {
  const uint32_t frames = VelHeadlessFrameCount(), t0 = VelHeadlessGetTime();
  VelHeadlessTextInput(u8"テスト");
  TabToOkAndEnter();
  std::string out;
  EXPECT_EQ(Run("", 1023, &out), 1);
  EXPECT_EQ(out, "テスト");
  EXPECT_EQ(VelHeadlessFrameCount(), frames + 1);
  EXPECT_EQ(VelHeadlessGetTime(), t0 + 16);
  EXPECT_TRUE(Logged("text dialog open: title", 10));
}

TEST_F(DialogTest, ButtonsCloseBoxEscAndWindowClose) {
  struct Case {
    const char* what;
    void (*act)();
    int result;
  } cases[] = {
      {"OK clicked", [] { Click(OkBox()); }, 1},
      {"cancel clicked", [] { Click(CancelBox()); }, 0},
      {"close box", [] { Click(Px{Window().r - 20, Window().t + 4, Window().r - 18, Window().t + 24}); }, 0},
      {"Esc", [] { Key(VEL_KEY_ESC); }, 0},
      {"Tab twice and Space: cancel", [] {
         VelHeadlessFieldKey(VEL_FIELD_KEY_TAB);
         VelHeadlessFieldKey(VEL_FIELD_KEY_TAB);
         Key(VEL_KEY_SPACE);
       }, 0},
      {"a press on OK released outside it", [] {
         VelHeadlessMouseMove(OkBox().cx(), OkBox().cy());
         VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
         VelHeadlessMouseMove(10, 10);
         VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
       }, 0},  // nothing pressed, then the input runs out
  };
  for (const Case& c : cases) {
    c.act();
    std::string out;
    EXPECT_EQ(Run("abc", 1023, &out), c.result) << c.what;
    if (c.result == 1) {
      EXPECT_EQ(out, "abc") << c.what;
    }
    EXPECT_EQ(VelEndIs(), 0) << c.what;
  }
  // Closing the window cancels, and the quit goes on.
  VelHeadlessQuit();
  EXPECT_EQ(Run("abc"), 0);
  EXPECT_EQ(VelEndIs(), 1);
}

TEST_F(DialogTest, InputRunningOutCancelsWithAWarning) {
  const uint32_t frames = VelHeadlessFrameCount();
  VelHeadlessTextInput(u8"abc");
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(VelHeadlessFrameCount(), frames + 2) << "the typing pass, then one without input";
  EXPECT_TRUE(Logged("text dialog: no more input; cancelled", 16));
  // Nothing queued at all: the first pass ends it.
  EXPECT_EQ(Run("x"), 0);
}

TEST_F(DialogTest, EditingKeysAndLines) {
  struct Case {
    const char* initial;
    void (*act)();
    const char* result;
  } cases[] = {
      {"", [] { VelHeadlessTextInput("a"); Key(VEL_KEY_ENTER); VelHeadlessTextInput("b"); }, "a\r\nb"},
      {"abc", [] { VelHeadlessFieldKey(VEL_FIELD_KEY_HOME); VelHeadlessFieldKey(VEL_FIELD_KEY_DELETE); }, "bc"},
      {"abc", [] { Key(VEL_KEY_LEFT); Key(VEL_KEY_BACKSPACE); }, "ac"},
      {"ab\r\ncd", [] { VelHeadlessFieldKey(VEL_FIELD_KEY_HOME); VelHeadlessTextInput("X"); }, "ab\r\nXcd"},
      {"ab\r\ncd", [] { Key(VEL_KEY_UP); VelHeadlessTextInput("X"); }, "abX\r\ncd"},
      {"ab\r\ncd", [] { Key(VEL_KEY_UP); VelHeadlessFieldKey(VEL_FIELD_KEY_HOME); Key(VEL_KEY_DOWN);
                        VelHeadlessTextInput("X"); }, "ab\r\nXcd"},
      {"ab\ncd\rx", [] {}, "ab\r\ncd\r\nx"},  // lone LF and CR are line breaks too
      {"", [] { VelHeadlessTextInput("p\r\nq\nr"); }, "p\r\nq\r\nr"},  // a pasted text's lines
      {"", [] { VelHeadlessTextInput(u8"表"); Key(VEL_KEY_BACKSPACE); VelHeadlessTextInput(u8"ソ"); }, "ソ"},
  };
  for (const Case& c : cases) {
    c.act();
    TabToOkAndEnter();
    std::string out;
    EXPECT_EQ(Run(c.initial, 1023, &out), 1) << c.initial;
    EXPECT_EQ(out, c.result) << c.initial;
  }
}

TEST_F(DialogTest, CompositionCommitsAndHoldsTheKeys) {
  VelHeadlessTextEditing(u8"てすと", 3, 0);
  Key(VEL_KEY_BACKSPACE);  // the input method's, not the edit's
  Key(VEL_KEY_ENTER);      // likewise: no new line while composing
  Key(VEL_KEY_ESC);        // nor a cancel
  VelHeadlessTextEditing("", 0, 0);
  VelHeadlessTextInput(u8"テスト");
  TabToOkAndEnter();
  std::string out;
  EXPECT_EQ(Run("x", 1023, &out), 1);
  EXPECT_EQ(out, "xテスト");
}

TEST_F(DialogTest, TheByteCapCountsLineBreaksAsTwoAndDropsWhatCp932Lacks) {
  std::string out;
  // 2000 bytes given: the edit holds the first 1023, typing adds nothing.
  VelHeadlessTextInput("y");
  TabToOkAndEnter();
  EXPECT_EQ(Run(std::string(2000, 'x'), 1023, &out), 1);
  EXPECT_EQ(out, std::string(1023, 'x'));
  EXPECT_TRUE(Logged("characters left out", 16));
  // A cut never splits a character: 1022 bytes, then a double-byte one.
  EXPECT_EQ(Run(std::string(1022, 'x') + "あ", 1023, &out), 0);  // nothing queued: cancelled
  VelHeadlessFieldKey(VEL_FIELD_KEY_TAB);
  Key(VEL_KEY_ENTER);
  EXPECT_EQ(Run(std::string(1022, 'x') + "あ", 1023, &out), 1);
  EXPECT_EQ(out, std::string(1022, 'x'));
  // Cap 5: "ab" and one line break (4 bytes outside); a second break would pass 5.
  VelHeadlessTextInput("ab");
  Key(VEL_KEY_ENTER);
  Key(VEL_KEY_ENTER);
  TabToOkAndEnter();
  EXPECT_EQ(Run("", 5, &out), 1);
  EXPECT_EQ(out, "ab\r\n");
  // A character Shift-JIS lacks is left out, the rest goes in.
  ClearLogs();
  VelHeadlessTextInput(u8"a\U0001F600b");
  TabToOkAndEnter();
  EXPECT_EQ(Run("", 1023, &out), 1);
  EXPECT_EQ(out, "ab");
  int warnings = 0;
  for (const auto& l : Logs()) warnings += l.level == 16 && l.text.find("characters left out") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(DialogTest, TheCounterSeesCrLfAndGatesOk) {
  struct Seen {
    std::vector<std::string> texts;
  } seen;
  auto counter = [](const char* text, char* out, int cap, void* user) {
    static_cast<Seen*>(user)->texts.push_back(text);
    std::snprintf(out, static_cast<size_t>(cap), "%d", static_cast<int>(std::strlen(text)));
    return std::strlen(text) <= 3 ? 1 : 0;
  };
  // "abcd" is too long: OK is off, so Tab skips it to キャンセル, which Enter presses.
  VelHeadlessTextInput("d");
  TabToOkAndEnter();
  std::string out;
  EXPECT_EQ(Run("abc", 1023, &out, "t", counter, &seen), 0);
  ASSERT_GE(seen.texts.size(), 2u);
  EXPECT_EQ(seen.texts[0], "abc");
  EXPECT_EQ(seen.texts[1], "abcd");
  // A line break reaches the counter as CR LF.
  seen.texts.clear();
  Key(VEL_KEY_ENTER);
  TabToOkAndEnter();
  EXPECT_EQ(Run("a", 1023, &out, "t", counter, &seen), 1);
  EXPECT_EQ(seen.texts.back(), "a\r\n");
}

TEST_F(DialogTest, RefusesWhatItCannotShow) {
  char buf[8];
  VelTextDialog d{};
  d.text = "";
  d.max_bytes = 16;
  d.result = buf;
  d.result_size = sizeof buf;  // smaller than the cap
  EXPECT_EQ(VelTextInputDialog(&d), -1);
  EXPECT_EQ(VelTextInputDialog(nullptr), -1);
  d.max_bytes = 0;
  EXPECT_EQ(VelTextInputDialog(&d), -1);
}

// The dialog's frames as VEL_SHOTS keeps them: the template's boxes over the game's picture,
// the initial text's two lines one under the other.
class DialogShots : public DialogTest {
 protected:
  void SetUp() override {
    dir_ = sorvane_test::MakeTempDir("dialog_shots");
    setenv("VEL_SHOTS", dir_.c_str(), 1);
    DialogTest::SetUp();
  }
  void TearDown() override {
    DialogTest::TearDown();
    unsetenv("VEL_SHOTS");
    std::filesystem::remove_all(dir_);
  }
  // The shot of a frame, as 0xAARRGGBB words.
  std::vector<uint32_t> Shot(uint32_t frame) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%06u.png", frame);
    std::ifstream f(dir_ + name, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    int w = 0, h = 0;
    uint32_t* px = nullptr;
    if (bytes.empty() || !VelImageDecode(bytes.data(), bytes.size(), VEL_IMAGE_ANY, &w, &h, &px)) return {};
    std::vector<uint32_t> out(px, px + static_cast<size_t>(w) * h);
    std::free(px);
    return w == 1280 && h == 720 ? out : std::vector<uint32_t>{};
  }
  static bool Dark(uint32_t p) { return (p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40; }
  std::string dir_;
};

TEST_F(DialogShots, TwoLinesInTheEditOverTheGamePicture) {
  Key(VEL_KEY_ESC);
  ASSERT_EQ(Run("a\r\nb"), 0);
  const std::vector<uint32_t> f = Shot(VelHeadlessFrameCount());
  ASSERT_FALSE(f.empty());
  auto at = [&](int x, int y) { return f[static_cast<size_t>(y) * 1280 + x]; };
  const Px e = EditBox();
  // The edit is white inside; text starts 3 px in, 2 px down, one line (19 px) each.
  EXPECT_EQ(at(e.r - 10, e.b - 5) & 0xFFFFFF, 0xFFFFFFu);
  const int x = e.l + 3 + 4, y1 = e.t + 2 + 9, y2 = y1 + 19;
  EXPECT_TRUE(Dark(at(x, y1))) << "a on the first line";
  EXPECT_TRUE(Dark(at(x, y2))) << "b under it";
  EXPECT_FALSE(Dark(at(x + 9, y1))) << "nothing after a";
  // OK and キャンセル have their faces; outside the dialog the game's (black) frame shows.
  EXPECT_NE(at(OkBox().l + 6, OkBox().t + 4) & 0xFFFFFF, 0u);
  EXPECT_NE(at(CancelBox().r - 6, CancelBox().b - 4) & 0xFFFFFF, 0u);
  EXPECT_EQ(at(Window().l - 8, Window().t) & 0xFFFFFF, 0u);
  EXPECT_EQ(at(10, 10) & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace edit_test
