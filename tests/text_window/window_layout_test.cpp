// The window's button sync, the mode icons' places, the novel-mode page and the line height.
#include <string>
#include <vector>

#include "tests/text_window/window_fixture.h"

namespace {

using window_test::WindowTest;

// The replacement functions below capture nothing, so what they record has to live at namespace
// scope.
std::vector<std::string> Calls;

// Puts recording functions in place of the button calls for as long as the object lives. Each call
// becomes one short line of text, so a test can compare the order as well as the arguments.
struct ButtonFake {
  ButtonFake(int32_t voice2Slot = 3) {
    // The slot is a static for the same reason as Calls: the style lookup can't reach a member of
    // this object. Tests may change it while the fake is in place.
    Voice2 = voice2Slot;
    Calls.clear();
    ButtonCallSeam.lpVisibleSet = [](int32_t g, int32_t s, int32_t show) {
      Calls.push_back("vis " + std::to_string(g) + " " + std::to_string(s) + " " + std::to_string(show));
    };
    ButtonCallSeam.lpStateSet = [](int32_t g, int32_t s, int32_t e, int32_t st) {
      Calls.push_back("set " + std::to_string(g) + " " + std::to_string(s) + " " + std::to_string(e) + " " +
                      std::to_string(st));
    };
    ButtonCallSeam.lpStateReset = [](int32_t g, int32_t s) {
      Calls.push_back("reset " + std::to_string(g) + " " + std::to_string(s));
    };
    ButtonCallSeam.lpLockSet = [](int32_t g, int32_t lock) {
      Calls.push_back("lock " + std::to_string(g) + " " + std::to_string(lock));
    };
    // Slots: name 0, voice 1, rec 2, voice2 3 (or none).
    ButtonCallSeam.lpStyleSlotGet = [](int32_t, int which) { return which == kButtonStyleVoice2 ? Voice2 : which; };
  }
  // An empty seam is put back, so later tests don't record into Calls.
  ~ButtonFake() { ButtonCallSeam = {}; }
  static inline int32_t Voice2 = 3;
};

// Checks the exact sequence of button calls for the combinations of voice mode, shown name, voice
// file and the voiced flag.
TEST_F(WindowTest, ButtonsSyncFollowsNameVoiceAndTheVoiceMode) {
  Init();
  ButtonFake fake;
  // The fake must already be in place here, since attaching a group calls into the buttons at
  // once.
  ASSERT_EQ(Run(AdvCmdTextSetBtn, {7}), 1);
  EXPECT_EQ(Calls, std::vector<std::string>{"lock 7 0"}) << "attaching unlocks the group";
  // A line with a voice sets its buttons to "1 0" when the flag v is on and to "0 3" when it is
  // off; a line without one resets them. Mode 0 hides the voice buttons together with the name.
  // Modes 1 to 3 keep them without a name, and modes 2 and 3 also handle slot 3, ahead of slots 1
  // and 2.
  struct Case {
    int32_t mode;  // SystemMemory[510]
    bool named, voiced, v;
    std::vector<std::string> calls;
  } cases[] = {
      {0, true, true, true, {"vis 7 0 1", "set 7 1 1 0", "set 7 2 1 0"}},
      {0, true, true, false, {"vis 7 0 1", "set 7 1 0 3", "set 7 2 0 3"}},
      {0, true, false, false, {"vis 7 0 1", "reset 7 1", "reset 7 2"}},
      {0, false, true, true, {"vis 7 0 0", "vis 7 1 0", "vis 7 2 0"}},
      {1, true, true, true, {"vis 7 0 1", "set 7 0 1 0", "set 7 1 1 0", "set 7 2 1 0"}},
      {1, true, true, false, {"vis 7 0 1", "set 7 0 1 0", "set 7 1 0 3", "set 7 2 0 3"}},
      {1, true, false, false, {"vis 7 0 1", "set 7 0 0 0", "reset 7 1", "reset 7 2"}},
      {1, false, true, true, {"vis 7 0 0", "set 7 1 1 0", "set 7 2 1 0"}},
      {2, true, true, true, {"vis 7 0 1", "set 7 0 1 0", "set 7 3 1 0", "set 7 1 1 0", "set 7 2 1 0"}},
      {2, false, false, false, {"vis 7 0 0", "reset 7 3", "reset 7 1", "reset 7 2"}},
      {3, true, true, false, {"vis 7 0 1", "set 7 0 1 0", "set 7 3 0 3", "set 7 1 0 3", "set 7 2 0 3"}},
      {3, false, true, false, {"vis 7 0 0", "set 7 3 0 3", "set 7 1 0 3", "set 7 2 0 3"}},
  };
  for (const Case& c : cases) {
    ctx->script.SystemMemory[510] = c.mode;
    std::strcpy(W().szName, c.named ? "Aki" : "");
    std::strcpy(W().szVoice, c.voiced ? "v001" : "");
    // Bit 0 of the line flags goes with the name and bit 1 is v. The voice file name is set apart
    // from them, which is why a line can have a voice while v is off.
    W().dwLineFlags = (c.named ? 1u : 0u) | (c.v ? 2u : 0u);
    Calls.clear();
    MessageWindowButtonsSync(ctx, &W());
    EXPECT_EQ(Calls, c.calls) << "mode " << c.mode << " N " << c.named << " H " << c.voiced << " v " << c.v;
  }
  // A name in a type-2 window is not shown: N is false.
  ctx->script.SystemMemory[510] = 0;
  W().nType = 2;
  std::strcpy(W().szName, "Aki");
  W().dwLineFlags = 1;
  Calls.clear();
  MessageWindowButtonsSync(ctx, &W());
  EXPECT_EQ(Calls.front(), "vis 7 0 0");
  // A missing style slot is skipped.
  ButtonFake::Voice2 = -1;
  W().nType = 0;
  ctx->script.SystemMemory[510] = 2;
  Calls.clear();
  MessageWindowButtonsSync(ctx, &W());
  for (const std::string& call : Calls) EXPECT_EQ(call.find(" 7 3"), std::string::npos) << call;
  // Showing the window shows the whole group and syncs it; no group, no calls.
  Calls.clear();
  MessageWindowShow(ctx, &W(), 1);
  // Slot -1 addresses the whole group. It has to come first, because the sync after it hides
  // single buttons again.
  EXPECT_EQ(Calls.front(), "vis 7 -1 1");
  // 0xFFFF means that no group is attached, the value text_set_btn -1 stores.
  W().wButtonGroup = 0xFFFF;
  Calls.clear();
  MessageWindowShow(ctx, &W(), 0);
  MessageWindowButtonsSync(ctx, &W());
  EXPECT_TRUE(Calls.empty());
}

// Icon places are worked out from the pen, the window position and the ruby height. The window is
// moved to (100, 500) to make the sums easy to follow.
TEST_F(WindowTest, IconsFollowTheTextWhereTheModeSaysSo) {
  Init(24, 800, 150, 12);
  W().nX = 100;
  W().nY = 500;
  Run(AdvCmdTextSetIcon, {0, Id("f_icon"), 0, 0});
  // Slot 1 is left empty on purpose, so that slot 2 lies behind a gap.
  Run(AdvCmdTextSetIcon, {2, Id("f_icon"), 0, 0});
  // With ruby support r is 12 + 4 = 16. After the text, x = 100 + 200 + 2 and y = 500 + 30 + 16 =
  // 546. A pen at 810 is past the width of 800, so x returns to 100 and y moves down by 24 + 16:
  // 500 + 30 + 40 + 16 = 586. At pen row 120 the sum 24 + 12 + 120 = 156 exceeds the height of
  // 150, so y stays on its line at 500 + 120 + 16 = 636.
  struct Case {
    int32_t iconMode, type, penX, penY;
    uint8_t ruby;
    int32_t x, y;
  } cases[] = {
      {0, 0, 200, 30, 1, 0, 0},
      {1, 1, 200, 30, 1, 302, 416},    // the novel page's end + width offset, + ruby 12 + 4
      {1, 0, 200, 30, 1, 302, 546},    // after the text
      {1, 2, 200, 30, 0, 302, 542},    // without ruby support r is the ruby size alone
      {1, 0, 810, 30, 1, 100, 586},    // past the right edge: the next line, which fits
      {1, 0, 810, 120, 1, 100, 636},   // past the right edge, no room below: same line
      {1, 2, 810, 114, 1, 100, 670},   // 150 >= 24 + 12 + 114: exactly room for one more
  };
  W().novelPage.nPageEndX = 300;
  W().novelPage.nPageEndY = 400;
  for (const Case& c : cases) {
    W().nIconMode = c.iconMode;
    W().nType = c.type;
    W().nPenX = c.penX;
    W().nPenY = c.penY;
    bRubyEnable = c.ruby;
    MessageWindowIconsPlace(ctx, &W());
    const GraphObject* icon = W().Icon[0].lpObject;
    EXPECT_EQ(icon->a.nLinkPos[0], c.x) << c.iconMode << "/" << c.type << "/" << c.penX << "/" << c.penY;
    EXPECT_EQ(icon->a.nLinkPos[1], c.y) << c.iconMode << "/" << c.type << "/" << c.penX << "/" << c.penY;
    // The position is kept as an integer and as a float, and both have to be written together.
    EXPECT_EQ(icon->a.fLinkPos[1], static_cast<float>(c.y));
  }
  bRubyEnable = 1;
  EXPECT_EQ(W().Icon[2].lpObject->a.nLinkPos[0], 0) << "placing stops at the first missing icon";
  ctx->words.dwSceneSkip = 1;
  // A pen at 0 would put the icon at 100 + 0 + 2 = 102, so the 100 left from the last case shows
  // that nothing was placed.
  W().nPenX = 0;
  MessageWindowIconsPlace(ctx, &W());
  EXPECT_EQ(W().Icon[0].lpObject->a.nLinkPos[0], 100) << "nothing moves during a scene skip";
  ctx->words.dwSceneSkip = 0;
}

// Starts each test in novel mode with the page's top left at (50, 40) and a bottom of 2000, low
// enough for a few lines to stack without clearing the page.
class NovelTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Init(24, 960, 150, 0);
    ASSERT_EQ(Run(AdvCmdSetTextMode, {1}), 1);
    ASSERT_EQ(Run(AdvCmdTextInitVisualNovelMode, {50, 40, 9, 2000}), 1);
  }
  // Lays out one line as if it had just been shown. The name id and the name text are set
  // together, and the pen stands after three 24-pixel characters, which is where the page end x of
  // 50 + 72 = 122 comes from.
  void Line(bool named, const char* text) {
    W().dwNameId = named ? static_cast<uint32_t>(Id("t_hero")) : kTextIdNone;
    std::strcpy(W().szName, named ? "Aki" : "");
    std::strcpy(W().szText, text);
    W().nPenX = 72;
    W().nPenY = 0;
    MessageWindowNovelLayout(ctx, &W());
  }
  int32_t Y(const GraphObject* o) const { return o->a.nBasePos[1]; }
};

// Each layout call places the sprites from the height of the page text gathered so far and then
// appends its own line to that text, so the positions of a line depend on all the lines before it.
TEST_F(NovelTest, LinesStackDownThePage) {
  GraphObject* novel = W().lpNovelObject;
  ASSERT_NE(novel, nullptr);
  EXPECT_EQ(novel->nIndex, 6u);
  EXPECT_EQ(Info(novel->hSprite).dwWord[13], 0u);
  EXPECT_EQ(Width(novel), 1280);
  EXPECT_EQ(W().nNovelArg3, 9);
  // One line is 24 + 2 (interval) = 26 rows; the step between lines adds ruby's gap (1).
  Line(true, "abc");
  EXPECT_EQ(Y(W().lpNameObject), 40);
  EXPECT_EQ(Y(W().lpTextObject), 66) << "below the name: size + interval";
  EXPECT_EQ(W().lpTextObject->a.nBasePos[0], 50);
  EXPECT_STREQ(W().novelPage.szPage, "Aki<br>abc<br><reset>");
  EXPECT_EQ(W().novelPage.nPageEndX, 122);
  EXPECT_EQ(W().novelPage.nPageEndY, 66);
  // The next y adds the height of the text sprite, 256 for a box of 150, and not the height of the
  // line.
  EXPECT_EQ(W().novelPage.nNextY, 66 + 256);
  Line(true, "def");
  // The page so far lays out two lines (52 rows); a break and one step (27) part the speakers.
  EXPECT_EQ(Y(W().lpNameObject), 40 + 52 + 27);
  EXPECT_EQ(Y(W().lpTextObject), 40 + 52 + 27 + 26);
  // The five lines are Aki, abc, the empty one from the break between speakers, Aki and def: 5 *
  // 26 = 130.
  Line(false, "ghi");
  EXPECT_EQ(Y(W().lpTextObject), 40 + 130 + 27) << "five lines, then the step that ends the named run";
  EXPECT_EQ(W().novelPage.bNamed, 0);
  EXPECT_STREQ(W().novelPage.szPage, "Aki<br>abc<br><reset><br>Aki<br>def<br><reset><br>ghi<br><reset>");
}

// Two limits clear the page: the bottom of the screen area and the size of the text buffer.
TEST_F(NovelTest, ThePageIsClearedAtTheBottomAndWhenFull) {
  Line(true, "abc");
  W().nNovelBottom = 600;  // 322 + 24 + 40 + 2 + 256 passes it
  Line(false, "next");
  // The line that didn't fit is the first on the fresh page, so it is kept and starts at the top
  // again, y = 40.
  EXPECT_STREQ(W().novelPage.szPage, "next<br><reset>");
  EXPECT_EQ(Y(W().lpTextObject), 40);

  // The buffer takes 4095 characters and the terminating zero. The page is cleared before the
  // break is appended, so the break itself isn't lost.
  std::memset(W().novelPage.szPage, 'a', 4093);
  W().novelPage.szPage[4093] = 0;
  ASSERT_EQ(Run(AdvCmdTextVnBr), 1);
  EXPECT_STREQ(W().novelPage.szPage, "<br>") << "4093 + 4 bytes do not fit in 4095";
  EXPECT_TRUE(Logged("novel page full: the page is cleared", 16));
  // 4091 + 4 = 4095 is the largest text that still fits, one below the point where the page would
  // be cleared.
  std::memset(W().novelPage.szPage, 'a', 4091);
  W().novelPage.szPage[4091] = 0;
  Run(AdvCmdTextVnBr);
  EXPECT_EQ(std::strlen(W().novelPage.szPage), 4095u) << "exactly full still fits";

  // Leaving novel mode drops the page and puts the sprites back.
  ASSERT_EQ(Run(AdvCmdSetTextMode, {0}), 1);
  EXPECT_EQ(W().lpNovelObject, nullptr);
  EXPECT_EQ(W().nNovelX, 0);
  EXPECT_EQ(W().nNovelBottom, 0);
  EXPECT_EQ(W().novelPage.szPage[0], 0);
  EXPECT_EQ(Y(W().lpTextObject), 560);
  EXPECT_EQ(Y(W().lpNameObject), 520);
}

// The mask stores its line height, so a change of the interval has to recompute it at once;
// otherwise the reveal would go on with the height from text_init.
TEST_F(WindowTest, LineIntervalRewritesTheRevealLineHeight) {
  Init(24, 960, 150, 12);
  // The effect is set after Init, so its 2 extra rows can only come from the recomputation. That
  // gives 24 + 6 + 2 + 12 + 1 = 45.
  VelFontSetEffect(3);
  h->Assemble(".stamp 1\ncall text_set_line_interval -> r1\nnop\n");
  for (int32_t v : {0, 0, 6}) AdvStackPush(ctx, v);  // pushed last = popped first: interval 6
  ctx->script.nResultIndex = 1;
  ASSERT_EQ(h->Run(), 1);
  // size + interval + 2 for effect 3, then ruby + 1.
  EXPECT_EQ(W().RevealMask.nDefLineHeight, 24 + 6 + 2 + 12 + 1);
  // The font effect belongs to the font and not to the window, so it is put back by hand.
  VelFontSetEffect(0);
}

}  // namespace
