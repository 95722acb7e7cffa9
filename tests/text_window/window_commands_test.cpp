// The window's set-up commands, their refusals, frame and icons, show and hide, speaker colours.
#include "engine/frame/skip_state.h"
#include "engine/frame/wait_commands.h"
#include "tests/text_window/window_fixture.h"
#include "text/message_window_update.h"

namespace {

using window_test::WindowTest;

// Checks the sizes derived from the arguments. The font size is added to the box width before the
// sprite is sized, which leaves room for a glyph that starts at the right edge.
TEST_F(WindowTest, InitSizesTheBoxSpritesAndPlanes) {
  ASSERT_EQ(Run(AdvCmdTextInit, {24, 10, 20, 798, 200, 30, 40, 0}), 1);
  EXPECT_TRUE(Logged("text_init 24, 10, 20, 798, 200, 30, 40, 0", 10));
  const MessageWindow& w = W();
  EXPECT_EQ(w.bInit, 1);
  EXPECT_EQ(w.nWidth, 800) << "raised to a multiple of 4";
  EXPECT_EQ(w.wButtonGroup, 0xFFFF);
  EXPECT_EQ(w.nPenX, 10);
  EXPECT_EQ(w.nPenY, 20);
  EXPECT_EQ(w.bVisible, 0);
  EXPECT_EQ(VelFontGetFontSize(), 24);
  ASSERT_NE(w.lpTextObject, nullptr);
  EXPECT_EQ(Width(w.lpTextObject), 1024) << "800 + 24 -> 1024";
  // The sprite sides are powers of two here, so the 200 rows of text sit in a sprite 256 high.
  EXPECT_EQ(Height(w.lpTextObject), 256);
  EXPECT_EQ(w.lpTextObject->nIndex, 4u);
  EXPECT_EQ(Width(w.lpNameObject), 1024);
  EXPECT_EQ(Height(w.lpNameObject), 64);
  EXPECT_EQ(w.lpNameObject->nIndex, 5u);
  EXPECT_FALSE(Shown(w.lpTextObject));
  EXPECT_EQ(w.RevealMask.nStride, 832) << "824 is a multiple of 4, plus 8";
  // The mask is as tall as the box itself, 200 rows, and not as tall as the sprite.
  EXPECT_EQ(w.RevealMask.nRows, 200);
  EXPECT_EQ(w.RevealMask.dwBytes, 832u * 200u);
  EXPECT_NE(w.RevealMask.lpAlpha, nullptr);
  EXPECT_EQ(w.RevealMask.nDefLineHeight, TextLineHeight(24, 0, 0));

  // A second init replaces the sprites; the planes follow the new spacing.
  TextSettings.nSpacing = 8;
  ASSERT_EQ(Run(AdvCmdTextInit, {24, 0, 0, 1000, 100, 0, 0, 0}), 1);
  EXPECT_EQ(Width(W().lpTextObject), 2048) << "1000 + 24 + 8 passes 1024";
  EXPECT_EQ(W().RevealMask.nStride, 1032 + 8);
}

// A refused text_init must not disturb the window that is up. Both the object and its sprite
// handle are compared, because an init that released the old sprite and then failed would leave
// the object pointer unchanged.
TEST_F(WindowTest, InitRefusalsLeaveTheWindowAsItWas) {
  Init();
  const GraphObject* text = W().lpTextObject;
  const VelHandle sprite = text->hSprite;
  // The width 8180 looks acceptable until the font size is added, which makes 8204. 0x7FFFFFFF
  // plus 24 would overflow 32 bits and turn negative, so that case also covers the arithmetic of
  // the check.
  struct Case {
    std::initializer_list<int32_t> args;
    const char* line;
  } cases[] = {
      {{24, 0, 0, 0, 100, 0, 0, 0}, "text_init : invalid size 0 x 100"},
      {{24, 0, 0, 100, -1, 0, 0, 0}, "text_init : invalid size 100 x -1"},
      {{24, 0, 0, 8180, 100, 0, 0, 0}, "text_init : text sprite too large"},
      {{24, 0, 0, 100, 8193, 0, 0, 0}, "text_init : text sprite too large"},
      {{24, 0, 0, 0x7FFFFFFF, 10, 0, 0, 0}, "text_init : text sprite too large"},
  };
  for (const Case& c : cases) {
    ExpectError(c.line);
    ClearLogs();
    EXPECT_EQ(Run(AdvCmdTextInit, c.args), 0) << c.line;
    EXPECT_TRUE(Logged(c.line, 0)) << c.line;
    // 960 is the width given by Init; none of the refused sizes may be stored.
    EXPECT_EQ(W().nWidth, 960);
    EXPECT_EQ(W().lpTextObject, text);
    EXPECT_EQ(W().lpTextObject->hSprite, sprite);
  }
  // Sizes are clamped into 1..1024 rather than refused: nothing later divides by zero.
  ASSERT_EQ(Run(AdvCmdTextInit, {0, 0, 0, 100, 100, 0, 0, 0}), 1);
  EXPECT_EQ(W().nFontSize, 1);
  ASSERT_EQ(Run(AdvCmdTextInit, {-5, 0, 0, 100, 100, 0, 0, 0}), 1);
  EXPECT_EQ(W().nFontSize, 1);
  ASSERT_EQ(Run(AdvCmdTextInit, {5000, 0, 0, 100, 100, 0, 0, 0}), 1);
  EXPECT_EQ(W().nFontSize, 1024);
}

// Without a window these commands return 0 and log their own name. The arguments are pushed all
// the same, because Run also checks that a refusing handler has popped them; a word left behind
// would shift the arguments of the next command.
TEST_F(WindowTest, CommandsBeforeInitAreRefusedByName) {
  struct Case {
    int (*handler)(EngineContext*);
    std::initializer_list<int32_t> args;
    const char* name;
  } cases[] = {
      {AdvCmdTextSetIcon, {0, 0, 0, 0}, "text_set_icon"},
      {AdvCmdTextSetBtn, {1}, "text_set_btn"},
      {AdvCmdTextUninit, {}, "text_uninit"},
      {AdvCmdTextSetRect, {0, 1, 1, 0, 0}, "text_set_rect"},
      {AdvCmdTextClear, {}, "text_clear"},
      {AdvCmdTextWindowSetAlpha, {128, 0}, "text_window_set_alpha"},
      {AdvCmdTextVoicePlay, {0}, "text_voice_play"},
      {AdvCmdTextSetIconAnimationTime, {0, 50}, "text_set_icon_animation_time"},
      {AdvCmdIsTextVisible, {}, "is_text_visible"},
      {AdvCmdTextSetBase, {0, 0, 0, 0}, "text_set_base"},
      {AdvCmdTextShow, {0}, "_text_show"},
  };
  for (const Case& c : cases) {
    const std::string line = std::string("text initialize error : ") + c.name;
    ExpectError(line);
    ClearLogs();
    EXPECT_EQ(Run(c.handler, c.args), 0) << c.name;
    EXPECT_TRUE(Logged(line, 0)) << c.name;
  }
  ExpectError("text initialize error : is_text_visible");
  // Run fills the result register with 0x5A5A5A5A beforehand, so a 0 can only have been written by
  // the handler.
  Run(AdvCmdIsTextVisible);
  EXPECT_EQ(Result(), 0) << "is_text_visible writes its result before it refuses";
  ClearLogs();
  EXPECT_EQ(Run(AdvCmdTextHide, {1}), 1) << "text_hide before init succeeds";
  EXPECT_TRUE(Logs().empty());
  // With no window to hide, text_hide doesn't make the script yield, unlike the same call on a
  // window that is up.
  EXPECT_EQ(ctx->script.runner.bYield, 0);
}

TEST_F(WindowTest, OutOfRangeValuesAreRefusedAndTouchNothing) {
  Init();
  // The icon mode and the button group get values other than their defaults first; otherwise a
  // refused command that reset them would go unnoticed.
  Run(AdvCmdTextSetIconMode, {1});
  Run(AdvCmdTextSetBtn, {3});
  struct Case {
    int (*handler)(EngineContext*);
    std::initializer_list<int32_t> args;
    const char* line;
  } cases[] = {
      {AdvCmdTextSetRect, {4, 1, 1, 0, 0}, "text_set_rect : invalid param 4"},
      {AdvCmdTextSetRect, {-1, 1, 1, 0, 0}, "text_set_rect : invalid param -1"},
      {AdvCmdSetTextMode, {3}, "set_text_mode : invalid param 3"},
      {AdvCmdSetTextMode, {-1}, "set_text_mode : invalid param -1"},
      {AdvCmdTextSetIconMode, {2}, "text_set_icon_mode : invalid param 2"},
      {AdvCmdTextSetIcon, {3, Id("f_icon"), 0, 0}, "text_set_icon : invalid param 3"},
      {AdvCmdTextSetIcon, {-1, Id("f_icon"), 0, 0}, "text_set_icon : invalid param -1"},
      {AdvCmdTextSetBtn, {16}, "text_set_btn : invalid param 16"},
      {AdvCmdTextSetBtn, {-2}, "text_set_btn : invalid param -2"},
  };
  for (const Case& c : cases) {
    ExpectError(c.line);
    ClearLogs();
    EXPECT_EQ(Run(c.handler, c.args), 0) << c.line;
    EXPECT_TRUE(Logged(c.line, 0)) << c.line;
  }
  EXPECT_EQ(W().nType, 0);
  EXPECT_EQ(W().nIconMode, 1);
  EXPECT_EQ(W().wButtonGroup, 3);
  EXPECT_EQ(W().Icon[0].lpObject, nullptr);
  EXPECT_EQ(Run(AdvCmdTextSetBtn, {-1}), 1) << "-1 detaches the group";
  EXPECT_EQ(W().wButtonGroup, 0xFFFF);
  ExpectError("over : text_set_color 16");
  // 16 is one past the end of the name colour table, whose entries are 0 to 15.
  EXPECT_EQ(Run(AdvCmdTextSetColor, {16, Id("t_hero"), 0, 0}), 0);
  EXPECT_TRUE(Logged("over : text_set_color 16", 0));
}

// Follows one icon from loading through its animation to the click wait, the point where icon 0
// becomes visible.
TEST_F(WindowTest, IconsLoadAnimateAndShowWithTheClickWait) {
  Init();
  ASSERT_EQ(Run(AdvCmdTextSetIcon, {0, Id("f_icon"), 1100, 690}), 1);
  EXPECT_TRUE(Logged("text_set_icon 0, ICON, 1100, 690", 10));
  GraphObject* icon = W().Icon[0].lpObject;
  ASSERT_NE(icon, nullptr);
  // Slot n uses graph object n + 1: object 0 is the frame, 4 the text and 5 the name. The priority
  // is counted down in the same way from the frame's 0x1307.
  EXPECT_EQ(icon->nIndex, 1u);
  EXPECT_EQ(icon->dwImageRef, static_cast<uint32_t>(Id("f_icon")));
  EXPECT_EQ(icon->a.nBasePos[0], 1100);
  VelSpriteInfo info = Info(icon->hSprite);
  EXPECT_EQ(VelSpriteGetWidth(icon->hSprite), 16) << "one cell of the sheet";
  // Word 7 is the width of the whole 64-pixel sheet, while VelSpriteGetWidth gives the width of
  // the cell on show.
  EXPECT_EQ(info.dwWord[7], 64u);
  EXPECT_EQ(info.dwWord[13], 0x1306u) << "0x1307 - (slot + 1)";
  EXPECT_EQ(VelAnimationGetTime(W().Icon[0].hAnimation), 100);
  EXPECT_EQ(Run(AdvCmdTextSetIconAnimationTime, {0, 40}), 1);
  EXPECT_EQ(VelAnimationGetTime(W().Icon[0].hAnimation), 40);
  EXPECT_EQ(Run(AdvCmdTextSetIconAnimationTime, {7, 40}), 1) << "another slot does nothing";

  // The missing file fails after object 2 has been taken for slot 1, so the handler has to give
  // the object back as well as return 0.
  ExpectError("sprite load error [MISSING_ICON]");
  EXPECT_EQ(Run(AdvCmdTextSetIcon, {1, Id("f_missing"), 0, 0}), 0);
  EXPECT_EQ(W().Icon[1].lpObject, nullptr);
  EXPECT_EQ(AdvGraphObjectGet(2)->hSprite, 0u) << "the failed load released its object";

  // wait_click -1 on the window: icon 0 shown and restarted while an advance key is down.
  Run(AdvCmdTextShow, {0});
  EXPECT_FALSE(Shown(icon)) << "no click wait yet";
  // The animation runs while the icon is hidden: 300 / 40 gives 7 whole frames, and 7 modulo the
  // sheet's 6 cells is cell 1. A cell other than 0 is needed here for the restart below to show.
  VelHeadlessStep(300);
  EXPECT_EQ(VelAnimationGetCell(W().Icon[0].hAnimation), 1) << "7 frames of 40 ms over 6 cells";
  VelHeadlessKeyDown(VEL_KEY_ENTER);
  VelHeadlessStep(1);
  ASSERT_NE(isAdvSkipIs(ctx) & kSkipAdvance, 0u);
  Run(AdvCmdWaitClick, {-1});
  EXPECT_TRUE(Shown(icon));
  EXPECT_EQ(VelAnimationGetCell(W().Icon[0].hAnimation), 0) << "restarted";
  // The low half of TextState holds the phase, and 2 is the click wait.
  EXPECT_EQ(W().TextState & 0xFFFF, 2u);
  VelHeadlessKeyUp(VEL_KEY_ENTER);
  VelHeadlessStep(1);
  // The key is released first, so the latch set by hand is what the update acts on when it ends
  // the wait.
  W().bClickLatch = 1;
  AdvMessageWindowUpdate(ctx);
  EXPECT_EQ(W().TextState, 0u);
  EXPECT_FALSE(Shown(icon)) << "hidden at the end of the wait";
  EXPECT_TRUE(Shown(W().lpTextObject));

  Run(AdvCmdTextHide, {1});
  EXPECT_FALSE(Shown(W().lpTextObject));
  // Hiding a window that is up makes the script yield, so the hidden state can reach the screen
  // before the next command.
  EXPECT_EQ(ctx->script.runner.bYield, 1);
}

// The wait in auto mode is the number of characters, estimated as the revealed pixels over size
// plus spacing, times the auto speed, plus 500.
TEST_F(WindowTest, AutoWaitFollowsTheTextLengthAndNeverDividesByZero) {
  Init();
  // The settings outlive the window; TearDown copies the saved ones back, so a test may change
  // them freely.
  settings_->nAutoSpeed = 50;
  W().nRevealLength = 480;
  MessageWindowClickWaitBegin(ctx);
  EXPECT_EQ(W().dwPhaseTime, 1500u) << "480 / 24 x 50 + 500";
  EXPECT_EQ(W().dwPhaseStart, VeltimeGetTime());
  // A spacing of -24 cancels the font size. With a divisor of 1 each pixel counts as a character,
  // which makes the wait very long, 24500, but keeps it defined.
  TextSettings.nSpacing = -24;
  MessageWindowClickWaitBegin(ctx);
  EXPECT_EQ(W().dwPhaseTime, 480u * 50u + 500u) << "size + spacing 0 divides by 1";
  TextSettings.nSpacing = 6;
  // 24 + 6 gives a 30-pixel step, and 480 / 30 is 16 characters.
  MessageWindowClickWaitBegin(ctx);
  EXPECT_EQ(W().dwPhaseTime, 16u * 50u + 500u);
}

// Ending a wait hides icon 0 but leaves the skip icon alone, since that one shows the mode and not
// the wait. The voice cut is switched on first, because the release of the voice depends on it.
TEST_F(WindowTest, WaitEndKeepsTheSkipIconAndCutsTheVoiceOnlyForWaitingLines) {
  Init();
  Run(AdvCmdTextSetIcon, {0, Id("f_icon"), 0, 0});
  Run(AdvCmdTextSetIcon, {1, Id("f_icon"), 0, 0});
  Run(AdvCmdTextShow, {0});
  Run(AdvCmdEnableVoiceCut, {1});
  Run(AdvCmdIsVoiceCut);
  EXPECT_EQ(Result(), 1);
  MessageWindowModeIconSet(ctx, &W(), 1);
  EXPECT_TRUE(Shown(W().Icon[1].lpObject)) << "the skip icon shows outside a click wait";
  // The low half is 2, the click wait, so the line counts as waiting when the wait is ended.
  W().TextState = 0x10002;
  // A voice still sounding on channel 0 (a handle VEL no longer knows does for the release).
  ctx->soundState.voiceChannels[0].hSound = 0x7FFFFFF0;
  MessageWindowWaitEnd(ctx);
  EXPECT_TRUE(Shown(W().Icon[1].lpObject));
  EXPECT_EQ(W().TextState, 0u);
  EXPECT_EQ(ctx->soundState.voiceChannels[0].hSound, 0u) << "the voice cut released it";

  // Leaving the mode hides icon 1. Icon 0 doesn't take its place, because the text state is 0 by
  // now.
  MessageWindowModeIconSet(ctx, &W(), 0);
  EXPECT_FALSE(Shown(W().Icon[1].lpObject));
  EXPECT_FALSE(Shown(W().Icon[0].lpObject)) << "icon 0 waits for a click wait";
  // TextState is 2 this time, so icon 0 would be due; with bExternal set it stays hidden and a
  // line is logged instead.
  W().bExternal = 1;
  W().TextState = 2;
  MessageWindowModeIconSet(ctx, &W(), 0);
  EXPECT_FALSE(Shown(W().Icon[0].lpObject));
  EXPECT_TRUE(Logged("bExternal = 1 : ", 16));
}

// The frame is loaded, sized, faded and then shown along with the window.
TEST_F(WindowTest, FrameAlphaAndTheDefaults) {
  Init();
  ASSERT_EQ(Run(AdvCmdTextSetBase, {Id("f_base"), 160, 560, 1}), 1);
  EXPECT_TRUE(Logged("text_set_base #B4101828, 160, 560, 1", 10));
  GraphObject* base = W().lpBaseObject;
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(base->nIndex, 0u);
  EXPECT_EQ(Info(base->hSprite).dwWord[13], 0x1307u);
  EXPECT_EQ(Width(base), 1280) << "a colour name fills the screen size";
  EXPECT_EQ(settings_->nWindowBaseFileId, Id("f_base"));
  // The frame takes its size from text_set_rect, which cuts the 1280 of the colour fill down to
  // 960 x 150.
  ASSERT_EQ(Run(AdvCmdTextSetRect, {0, 960, 150, 0, 0}), 1);
  EXPECT_EQ(VelSpriteGetWidth(base->hSprite), 960);
  EXPECT_EQ(VelSpriteGetHeight(base->hSprite), 150);
  // An offset left on the alpha would shift the new value, so the command has to clear it along
  // with setting the top byte of the base colour.
  base->a.nLinkColor[kColorA] = -20;
  ASSERT_EQ(Run(AdvCmdTextWindowSetAlpha, {128, 0}), 1);
  EXPECT_EQ(base->a.dwBaseColor >> 24, 128u);
  EXPECT_EQ(base->a.nLinkColor[kColorA], 0);
  EXPECT_EQ(settings_->nWindowAlpha, saved_.nWindowAlpha) << "keep 0 stores nothing";
  // The second argument decides whether the alpha is also kept in the settings; with 0 above, only
  // the sprite changed.
  ASSERT_EQ(Run(AdvCmdTextWindowSetAlpha, {200, 1}), 1);
  EXPECT_EQ(settings_->nWindowAlpha, 200);
  // The frame shows and hides with the window.
  Run(AdvCmdTextShow, {0});
  EXPECT_TRUE(Shown(base));
  Run(AdvCmdIsTextVisible);
  EXPECT_EQ(Result(), 1);
  EXPECT_EQ(AdvMessageWindowShownIs(ctx), 1);
  Run(AdvCmdTextHide, {0});
  EXPECT_FALSE(Shown(base));
  EXPECT_EQ(AdvMessageWindowShownIs(ctx), 0);
}

// These commands work before text_init. They change settings and globals, which the next init then
// picks up.
TEST_F(WindowTest, SpeedsPaintColourAndPriority) {
  Run(AdvCmdTextSetTime, {70});
  Run(AdvCmdTextGetTime);
  EXPECT_EQ(Result(), 70);
  // Read as unsigned, -1 is the largest 32-bit value, so the upper limit of 100 catches it.
  Run(AdvCmdTextSetTime, {-1});
  EXPECT_EQ(settings_->nTextSpeed, 100) << "compared unsigned";
  // The command returns the colour it replaces: first the 0 from SetUp, then the value set here.
  EXPECT_EQ(Run(AdvCmdTextSetPaintColor, {0x40FFFFFF}), 1);
  EXPECT_EQ(Result(), 0);
  Run(AdvCmdTextSetPaintColor, {0});
  EXPECT_EQ(Result(), 0x40FFFFFF);
  // The priority is given before Init because the sprites are created with it; both the text and
  // the name sprite take it.
  Run(AdvCmdTextSetSpritePriority, {0x200});
  Init();
  EXPECT_EQ(Info(W().lpTextObject->hSprite).dwWord[13], 0x200u);
  EXPECT_EQ(Info(W().lpNameObject->hSprite).dwWord[13], 0x200u);
}

TEST_F(WindowTest, UninitReleasesEverythingButThePreview) {
  Init();
  Run(AdvCmdTextSetIcon, {0, Id("f_icon"), 0, 0});
  Run(AdvCmdTextSetBase, {Id("f_base"), 0, 0, 0});
  W().hPreviewTask = 1234;
  // The handle is copied out first, since the window no longer holds it after the uninit.
  const VelHandle anim = W().Icon[0].hAnimation;
  ASSERT_EQ(Run(AdvCmdTextUninit), 1);
  EXPECT_EQ(W().bInit, 0);
  EXPECT_EQ(W().lpTextObject, nullptr);
  EXPECT_EQ(W().RevealMask.lpAlpha, nullptr);
  EXPECT_EQ(W().hPreviewTask, 1234u) << "text_time_check_uninit still frees it";
  EXPECT_EQ(VelAnimationGetTime(anim), 0) << "the icon's animation is gone";
  // Objects 0 to 6 cover the frame, the three icon slots, the text, the name and the novel page. A
  // null lpPrev shows that an object is no longer linked into a list, including those this test
  // never used.
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(AdvGraphObjectGet(i)->lpPrev, nullptr) << "object " << i;
  // 1234 is a made-up task handle, so it is taken out before TearDown releases the window.
  W().hPreviewTask = 0;
}

// Resolving a speaker does two things: it gives the name to display, and it sets the window's and
// the font's colours from the table entry whose text matches.
TEST_F(WindowTest, SpeakerNamesTakeTheirEntrysColours) {
  Init();
  ASSERT_EQ(Run(AdvCmdTextSetColor, {2, Id("t_hero"), static_cast<int32_t>(0xFF2040FF), static_cast<int32_t>(0xFF000010)}), 1);
  EXPECT_TRUE(Logged("text_set_color 2, Aki, FF2040FF, FF000010", 10));
  ASSERT_EQ(Run(AdvCmdTextSetColor, {5, Id("t_player"), static_cast<int32_t>(0xFFFFC000), static_cast<int32_t>(0xFF301000)}), 1);
  // An entry whose stored length is out of range (from a damaged system.dat) matches nothing.
  NameColorEntry bad{1, 0xFF123456, 0xFF654321, 40, "Aki"};
  // The damaged entry stands in slot 0, ahead of the good "Aki" in slot 2. If its length of 40
  // were accepted, the name would come out in 0xFF123456.
  NameColorEntrySet(settings_, 0, bad);

  char name[260];
  // The displayed name replaces the /n, but the colour lookup uses the text as written, so the
  // player keeps a colour whatever name is chosen, even an empty one.
  EXPECT_EQ(SpeakerNameResolve(ctx, &W(), Id("t_player"), name), 1);
  EXPECT_STREQ(name, "") << "the player name (none kept yet)";
  EXPECT_EQ(W().dwColour, 0xFFFFC000u) << "coloured by the entry holding the raw /n";
  uint32_t c = 0, e = 0;
  VelFontGetColor(&c, &e);
  EXPECT_EQ(c, 0xFFFFC000u);
  EXPECT_EQ(SpeakerNameResolve(ctx, &W(), Id("t_hero"), name), 1);
  EXPECT_STREQ(name, "Aki");
  EXPECT_EQ(W().dwColour, 0xFF2040FFu);
  EXPECT_EQ(W().dwEdgeColour, 0xFF000010u);
  // 7 is a marker: were the colour rewritten for a speaker without an entry, it would be gone.
  W().dwColour = 7;
  EXPECT_EQ(SpeakerNameResolve(ctx, &W(), Id("t_line"), name), 1);
  EXPECT_EQ(W().dwColour, 7u) << "no entry: nothing changes";
  // With no text id there is no name to resolve, and the result is 0 rather than 1.
  EXPECT_EQ(SpeakerNameResolve(ctx, &W(), kTextIdNone, name), 0);
}

}  // namespace
