// The player-name box through assembled scripts: begin, typing into its field, the check, the
// end, the direct set, the reset, and the name the text expansion reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include <vel/ui.h>
#include "engine/engine_context.h"
#include "engine/script/script_state.h"
#include "engine/startup/startup_globals.h"
#include "platform/cp932.h"
#include "tests/support/engine_harness.h"
#include "tests/support/vel_fixture.h"
#include "text/name_box_state.h"
#include "text/text_expand.h"
#include "vel/ui/ui_control.h"

namespace {

// Expected values are written in UTF-8 but compared as CP932 bytes. Each kana or kanji used here
// takes two bytes there, so ソラ has a length of 4, and lengths in these tests count bytes, not
// characters.
std::string Sj(const char* utf8) { return platform::Utf8ToCp932(utf8); }

class NameBox : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    ScreenWidth = 1280;
    ScreenHeight = 720;
    InitVel(1280, 720);
    VelHeadlessFontCellFace(1);
    VelHeadlessStart();
    // The hook gets this fixture as its user pointer, so it must be unhooked before the fixture
    // goes away; TearDown does that before anything else.
    VelHeadlessSetBoxHook(&NameBox::BoxSeen, this);
  }
  void TearDown() override {
    VelHeadlessSetBoxHook(nullptr, nullptr);
    // A test may stop with its box still open. Closing it here, while the engine is still up,
    // keeps its text field from outliving the test.
    AdvNameBoxDestroy(h_.ctx());
    VelHeadlessFontCellFace(0);
    VelFixture::TearDown();
  }
  // A static function, because the hook takes a plain function pointer. Each box is appended as
  // "caption|text;", so a test can search for a caption and the start of its text in one string.
  static void BoxSeen(const char* caption, const char* text, int, void* user) {
    static_cast<NameBox*>(user)->boxes_ += std::string(caption) + "|" + text + ";";
  }
  int Run(const std::string& source) {
    h_.Assemble(source);
    return h_.Run();
  }
  // Opens the box with the default ソラ, limit 6.
  void Begin(const std::string& def = u8"ソラ", int limit = 6) {
    // The default goes in as UTF-8 source text and the limit as a decimal literal. The box itself
    // stays at (100, 100), 300 x 40, with a font height of 24.
    Run(".text def \"" + def + "\"\n    call player_name_set_begin(def, " + std::to_string(limit) +
        ", 100, 100, 300, 40, 24)\n");
  }
  // The command's result comes back through script register r1: 1 for an accepted name, 0 for a
  // refused one.
  int32_t Check() {
    Run("    call player_name_set_check -> r1\n");
    return R(1);
  }
  void End() { Run("    call player_name_set_end\n"); }
  PlayerName& P() { return h_.ctx()->playerName; }
  // Gives 0 when no box is open, so the tests also use it to ask whether begin made a box and
  // whether end closed it.
  uint32_t Field() { return P().lpNameBox ? P().lpNameBox->hField : 0; }
  std::string FieldText() {
    char buf[300];
    VelTextFieldGetText(Field(), buf, sizeof buf);
    return buf;
  }
  std::string Name() { return AdvPlayerNameGet(h_.ctx()); }
  int32_t R(int n) { return h_.ctx()->script.RegisterFile[n]; }

  sorvane_test::EngineHarness h_;
  std::string boxes_;
};

TEST_F(NameBox, CheckAcceptsFullWidthNamesOnly) {
  struct Case {
    const char* typed_utf8;
    bool accept;
  } cases[] = {{"Taro", false}, {u8"太 郎", false}, {"", false}, {u8"　　　", false}, {u8"ＡＢ", true}};
  // Every turn opens a new box with ソラ, so a refused name cannot leak into the next case. The
  // accepted ＡＢ has to come last, because the checks after the loop read the name it leaves
  // behind.
  for (const Case& c : cases) {
    Begin();
    ASSERT_NE(Field(), 0u);
    EXPECT_EQ(FieldText(), Sj(u8"ソラ"));
    VelTextFieldSetText(Field(), Sj(c.typed_utf8).c_str());
    // The beep counter runs on across cases, so only the difference around this one check shows
    // that a refusal beeps exactly once.
    const uint32_t beeps = VelHeadlessBeepCount();
    EXPECT_EQ(Check(), c.accept ? 1 : 0) << c.typed_utf8;
    if (!c.accept) {
      EXPECT_EQ(FieldText(), Sj(u8"ソラ")) << "the old name back";
      EXPECT_EQ(VelHeadlessBeepCount() - beeps, 1u);
    }
    End();
    EXPECT_EQ(Field(), 0u);
  }
  EXPECT_EQ(Name(), Sj(u8"ＡＢ"));
  EXPECT_EQ(P().nNameLength, 4);
  // The limit counts characters and this field counts bytes: 6 x 2 = 12. The name length above is
  // 2 x 2 = 4 in the same way.
  EXPECT_EQ(P().nNameMaxBytes, 12);
  EXPECT_EQ(VelHeadlessTextFieldCount(), 0);
}

TEST_F(NameBox, TypedNameGoesThroughTheFieldAndIntoExpansion) {
  Begin();
  // Emptied first, so that the typed characters make up the whole name instead of joining the
  // default ソラ.
  VelTextFieldSetText(Field(), "");
  VelHeadlessTextInput(u8"太郎");
  // The typed text needs a frame to go through the field before the check reads it.
  VelHeadlessStep(16);
  EXPECT_EQ(Check(), 1);
  EXPECT_EQ(P().bNameChanged, 1u);
  // Typing after the check changes nothing: the accepted text is kept.
  VelHeadlessTextInput("x");
  VelHeadlessStep(16);
  End();
  EXPECT_EQ(Name(), Sj(u8"太郎"));
  Run("    call is_playername -> r2\n");
  EXPECT_EQ(R(2), 1);
  char out[64];
  // The /n in the text is replaced by the current name, and さん follows it directly.
  AdvTextExpand(h_.ctx(), out, sizeof out, Sj(u8"/nさん").c_str());
  EXPECT_EQ(std::string(out), Sj(u8"太郎さん"));
}

TEST_F(NameBox, UnchangedDefaultAndEndBeforeCheck) {
  Begin(u8"ソラ");
  EXPECT_EQ(Check(), 1);
  End();
  Run("    call is_playername -> r2\n");
  // The check accepts ソラ, but a name equal to the default does not count as changed. Accepting and
  // changing are separate results.
  EXPECT_EQ(R(2), 0);
  EXPECT_EQ(P().nNameLength, 4);
  // End before any check keeps the name; begin leaves nNameLength alone.
  P().nNameLength = 4;
  Begin(u8"ユウ");
  EXPECT_EQ(P().nNameLength, 4);
  End();
  EXPECT_EQ(P().nNameLength, 4);
  EXPECT_EQ(Name(), Sj(u8"ユウ")) << "begin's copy is the name until a check accepts another";
}

TEST_F(NameBox, SetDirectFillsRefusesAndZeroes) {
  const std::string full = u8"あいうえおかきくけこさしすせそた";  // 32 bytes in CP932
  Run(".text t \"" + full + "\"\n    call player_name_set_direct(t)\n");
  // The 16 characters fill all 32 bytes and leave no room for a NUL, so the buffer is compared by
  // length and not as a string.
  EXPECT_EQ(std::memcmp(P().szPlayerName, Sj(full.c_str()).data(), 32), 0);
  EXPECT_EQ(P().nNameLength, 32);
  EXPECT_EQ(P().nNameMaxBytes, 32);
  EXPECT_EQ(Name(), Sj(full.c_str())) << "no NUL in the name: the reader stops at 32";
  ExpectError("内部エラー");  // the command fails
  // One more byte makes 33. The text is refused with a box naming the command, and the length of
  // the earlier name stays at 32.
  Run(".text t \"" + full + "a\"\n    call player_name_set_direct(t)\n");
  EXPECT_NE(boxes_.find("player_name_set_direct"), std::string::npos);
  EXPECT_EQ(P().nNameLength, 32);
  // A ten-byte name followed by a four-byte one: bytes 4 to 31 must then be zero, or the tail of
  // the longer name would remain behind the shorter.
  Run(u8".text t \"あいうえお\"\n    call player_name_set_direct(t)\n");
  Run(u8".text t \"ユウ\"\n    call player_name_set_direct(t)\n");
  for (int i = 4; i < 32; ++i) EXPECT_EQ(P().szPlayerName[i], 0) << i;
  // A stale length with a NUL inside: the NUL ends the name.
  P().nNameLength = 10;
  EXPECT_EQ(Name().size(), 4u);
}

TEST_F(NameBox, BadDefaultsAndLimits) {
  ExpectError("内部エラー");  // the command fails
  Begin(u8"あいうえおかきくけこさしすせそたa");  // 33 bytes
  EXPECT_NE(boxes_.find(u8"player_name_set_begin|バッファオーバー"), std::string::npos);
  EXPECT_EQ(Field(), 0u);
  // A limit of 0 or above 16 takes the whole 32 bytes; the copy cuts on a whole character.
  for (int limit : {0, 17, 100}) {
    // Filling with Z makes the bytes begin writes, zeros included, distinct from those it leaves
    // alone.
    std::memset(P().szPlayerName, 'Z', sizeof P().szPlayerName);
    Begin(u8"あいうえおかきくけこさしすせそた", limit);
    EXPECT_EQ(std::string(P().szPlayerName, 32), Sj(u8"あいうえおかきくけこさしすせそた")) << limit;
    End();
  }
  std::memset(P().szPlayerName, 'Z', sizeof P().szPlayerName);
  Begin(u8"あaいう", 2);  // k = 4: あa fits, い would split
  // あ takes two bytes and a one, so い would need bytes 3 and 4 while k ends at 4. The copy stops
  // after three bytes and the fourth is zeroed.
  EXPECT_EQ(std::string(P().szPlayerName, 4), std::string(Sj(u8"あa").c_str(), 3) + '\0');
  EXPECT_EQ(P().szPlayerName[4], 'Z') << "zero-filled up to k only";
  EXPECT_EQ(FieldText(), Sj(u8"あa"));
  End();
}

TEST_F(NameBox, BeginTwiceAndResetLeaveOneFieldThenNone) {
  Begin();
  // The second begin closes the first box before opening its own, which is why one field is
  // counted and not two.
  Begin();
  EXPECT_EQ(VelHeadlessTextFieldCount(), 1);
  EXPECT_TRUE(Logged("the open name box is closed first", 16));
  Run("    call player_name_reset\n");
  EXPECT_TRUE(Logged("player_name_reset"));
  AdvScriptReset(h_.ctx());
  EXPECT_EQ(VelHeadlessTextFieldCount(), 0);
  EXPECT_EQ(P().lpNameBox, nullptr);
  PlayerName zero{};
  EXPECT_EQ(std::memcmp(&P(), &zero, sizeof zero), 0);
  // With no box open and the name already cleared, each of the three commands only logs that it
  // did not run; the script carries on to the next one.
  Run("    call player_name_set_check -> r1\n    call player_name_set_end\n    call player_name_reset\n");
  EXPECT_TRUE(Logged("player_name_set_check not run", 16));
  EXPECT_TRUE(Logged("player_name_set_end not run", 16));
  EXPECT_TRUE(Logged("player_name_reset not run", 16));
}

TEST_F(NameBox, BeginFromAWorkBlock) {
  VelHeadlessSetWorkSync(1);
  Run(u8".text def \"ソラ\"\n    call work_process_begin\n"
      "    call player_name_set_begin(def, 6, 100, 100, 300, 40, 24)\n    call work_process_end\n");
  // The box may appear some frames after the script has called begin from the work block, so up to
  // five frames are stepped until its field exists.
  for (int i = 0; i < 5 && VelHeadlessTextFieldCount() == 0; ++i) VelHeadlessStep(16);
  EXPECT_EQ(VelHeadlessTextFieldCount(), 1);
  // The setting belongs to the headless layer and not to this fixture, so it is put back by hand
  // for the tests that follow.
  VelHeadlessSetWorkSync(0);
}

TEST(NameBoxLayout, ScalesToTheWindowAndAddsThePositionOutOfWindowMode) {
  struct Case {
    int win_w, win_h, mode, x, y;
    int ret, dx, dy, dw, dh, dfh;
  } cases[] = {
      {1280, 720, 0, 0, 0, 0, 0, 0, 0, 0, 0},           // as opened: no change
      {2560, 1440, 0, 50, 60, 1, 200, 200, 600, 80, 48},
      {2560, 1440, 1, 50, 60, 1, 250, 260, 600, 80, 48},
      {1920, 1080, 1, 0, 0, 1, 150, 150, 450, 60, 36},
  };
  // At 2560 x 1440 the scale is 2, so x 100 becomes 200 and the font 24 becomes 48. Mode 1 then
  // adds the window position: 200 + 50 = 250 and 200 + 60 = 260. At 1920 x 1080 the scale is 1.5.
  for (const Case& c : cases) {
    NameInputBox b{};
    b.nWinWidth = 1280;
    b.nWinHeight = 720;
    b.nBoxX = b.nBoxY = 100;
    b.nBoxW = 300;
    b.nBoxH = 40;
    b.nBoxFontHeight = 24;
    EXPECT_EQ(AdvNameBoxLayoutFor(&b, 1280, 720, c.win_w, c.win_h, c.mode, c.x, c.y), c.ret);
    // A return of 0 means the layout did not change, so there are no draw values to compare.
    if (c.ret == 0) continue;
    EXPECT_EQ(b.nDrawX, c.dx);
    EXPECT_EQ(b.nDrawY, c.dy);
    EXPECT_EQ(b.nDrawW, c.dw);
    EXPECT_EQ(b.nDrawH, c.dh);
    EXPECT_EQ(b.nDrawFontHeight, c.dfh);
    EXPECT_EQ(b.nWinMode, c.mode);
  }
}

}  // namespace
