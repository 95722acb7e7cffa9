// Text on layer pictures: sp_text's three targets and the texts it remembers, draw_text's layout
// into an existing picture. The cell face draws every character as a solid box of its cell
// (10 x 20 for a single byte at size 20) less 1 px on the right and bottom, so pixels are exact.
#include "tests/graphics_sprites/sprites_fixture.h"

#include "text/text_layout.h"

namespace sprites_test {
namespace {

// Pixel gives back 0xRRGGBB with no alpha, so these constants have no top byte, while the script
// colours such as 0xFFFF0000 do.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kGrey = 0x202020;

class SpriteText : public SpritesTest {
 protected:
  // The base fixture is set up first, then the cell face and the font. The VelFont calls take no
  // context, so their state belongs to the process and would otherwise carry over from one test to
  // the next.
  void SetUp() override {
    SpritesTest::SetUp();
    VelHeadlessFontCellFace(1);
    ResetFont();
    TextSettings = {0, 0, 2, 2, 2};
  }
  // Undoes SetUp in reverse: the font state goes back to its defaults while the base fixture is
  // still up, and the base is torn down last.
  void TearDown() override {
    VelHeadlessFontCellFace(0);
    ResetFont();
    SpritesTest::TearDown();
  }
  // The size of 20 is what gives the 10 x 20 cells that the pixel checks count on. A test that
  // changes the size or colour in its script relies on this call to start from white on black.
  static void ResetFont() {
    VelFontSetType(0);
    VelFontSetFontSize(20);
    VelFontSetEffect(0);
    VelFontSetColor(0xFFFFFFFF, 0xFF000000);
  }
  // A layer may have no list at all, so a shared empty one stands in and size() or empty() can be
  // asked without a null test. The result is a reference into the layer and follows later changes.
  // Check the size before indexing, as the tests do with ASSERT_EQ.
  const TagTextList& Texts(int layer) {
    static const TagTextList none;
    return L(layer).VecTagTextPtr != nullptr ? *L(layer).VecTagTextPtr : none;
  }
  // Shows what the queue holds and composes a frame.
  void Show() {
    // The queue has to run before the frame is composed: a picture made by sp_text stays hidden
    // until its queued show is carried out, and the frame would come out without it.
    AdvDisplayQueueRun(ctx);
    Frame();
  }
};

// ---------------------------------------------------------------------------------------------
// sp_text

TEST_F(SpriteText, OnAnEmptyLayerMakesATransparentPictureOfTheTextsSizeShownAtTheNextRun) {
  // Two cells of 10 x 20 make a picture of 20 x 20. The edge colour is recorded with the text but
  // adds nothing to the size, because the effect is 0 here.
  Run("    call set_font_color(0xFFFF0000, 0xFF00FF00)\n"
      "    call sp_text(5, \"AB\", 100, 50, 3)\n");
  ASSERT_NE(Obj(5), nullptr);
  const GraphObject* o = Obj(5);
  EXPECT_EQ(VelSpriteGetWidth(o->hSprite), 20);
  EXPECT_EQ(VelSpriteGetHeight(o->hSprite), 20);
  EXPECT_EQ(o->dwImageRef, 0x10000000u) << "a restore makes a transparent picture of the saved size";
  EXPECT_STREQ(o->szName, "#00000000");
  const int32_t pos[3] = {100, 50, 3};
  // The position is kept both as integers and as floats, and the two must agree. Small whole
  // numbers are exact in a float, so plain equality is enough.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(o->a.nBasePos[i], pos[i]);
    EXPECT_EQ(o->a.fBasePos[i], static_cast<float>(pos[i]));
  }
  EXPECT_FLOAT_EQ(o->a.fBaseScale, 1.0f);
  // The priority falls as the layer number rises, 4999 - 5 = 4994 here, and the smaller value is
  // nearer the front.
  EXPECT_EQ(Info(o->hSprite).dwWord[13], static_cast<uint32_t>(4999 - 5));
  EXPECT_TRUE(Logged("sp_text  5, AB, 100, 50, 3", 10));

  ASSERT_EQ(Texts(5).size(), 1u);
  const TagText& t = Texts(5)[0];
  EXPECT_EQ(t.dwKind, 1u);
  EXPECT_EQ(t.dwFontSize, 20u);
  EXPECT_EQ(t.dwColor, 0xFFFF0000u);
  EXPECT_EQ(t.dwEdgeColor, 0xFF00FF00u);
  EXPECT_EQ(t.nX, 0) << "the text sits at the picture's origin";
  EXPECT_EQ(t.nY, 0);
  EXPECT_EQ(t.dwLength, 2u);
  // The string is built from an explicit length, so the check does not lean on a terminator after
  // the text.
  EXPECT_EQ(std::string(t.szText, t.dwLength), "AB");

  EXPECT_FALSE(Shown(o->hSprite)) << "hidden until the run";
  Show();
  EXPECT_TRUE(Shown(o->hSprite));
  EXPECT_EQ(Pixel(100, 50), kRed);
  // The A cell spans x 100..109 and y 50..69. Without its last column and row the ink ends at
  // (108, 68).
  EXPECT_EQ(Pixel(108, 68), kRed) << "the A cell's last inked pixel";
  EXPECT_EQ(Pixel(109, 50), 0u) << "the gap between the cells is transparent";
  EXPECT_EQ(Pixel(110, 50), kRed);
  EXPECT_EQ(Pixel(100, 69), 0u);
  EXPECT_EQ(Pixel(120, 50), 0u) << "nothing past the picture";
}

TEST_F(SpriteText, ASecondTextDrawsIntoThePictureAtItsOwnPlaceInTheFontOfItsTime) {
  // The first text makes the picture and fixes its place. The second finds a picture on the layer,
  // so its x and y count from the picture's corner and its z of 9 moves nothing.
  Run("    call set_font_color(0xFFFF0000, 0)\n"
      "    call sp_text(5, \"AB\", 100, 50, 0)\n"
      "    call set_font_color(0xFF0000FF, 0xFF00FF00)\n"
      "    call set_font_size(10)\n"
      "    call sp_text(5, \"C\", 10, 4, 9)\n");
  ASSERT_NE(Obj(5), nullptr);
  EXPECT_EQ(Obj(5)->a.nBasePos[0], 100) << "the picture stays where the first text put it";
  EXPECT_EQ(Obj(5)->a.nBasePos[2], 0);
  // Both records are kept in drawing order, each with the font state of its own call, so the later
  // size of 10 must not show up in the first.
  ASSERT_EQ(Texts(5).size(), 2u);
  const TagText& t = Texts(5)[1];
  EXPECT_EQ(t.nX, 10);
  EXPECT_EQ(t.nY, 4);
  EXPECT_EQ(t.dwFontSize, 10u);
  EXPECT_EQ(t.dwColor, 0xFF0000FFu);
  EXPECT_EQ(t.dwEdgeColor, 0xFF00FF00u);
  EXPECT_EQ(std::string(t.szText, t.dwLength), "C");
  Show();
  EXPECT_EQ(Pixel(100, 50), kRed);
  EXPECT_EQ(Pixel(110, 54), kBlue) << "C (5 x 10 cell) over B at (10, 4)";
  // At size 10 the cell is 5 x 10 and its ink 4 x 9. Drawn at (10, 4) in a picture at (100, 50),
  // it covers x 110..113 and y 54..62, so this is its last inked pixel.
  EXPECT_EQ(Pixel(113, 62), kBlue);
  EXPECT_EQ(Pixel(114, 54), kRed) << "B shows past C's cell";
  // Row 52 is above the top of C at 54, so B is still whole there.
  EXPECT_EQ(Pixel(110, 52), kRed);
}

TEST_F(SpriteText, TheRememberedTextTakesTheFontStateAndAtMost260Bytes) {
  Run("    call set_font_type(1)\n"
      "    call set_font_effect(3)\n"
      "    call sp_text(7, \"X\", 0, 0, 0)\n");
  ASSERT_EQ(Texts(7).size(), 1u);
  EXPECT_EQ(Texts(7)[0].dwFontType, 1u);
  EXPECT_EQ(Texts(7)[0].dwFontEffect, 3u);
  // The edge adds 2 px on each side of the 10 px cell, which makes the box 14 wide.
  EXPECT_EQ(VelSpriteGetWidth(Sprite(7)), 10 + 4) << "the thick edge's box";

  // 300 bytes are more than a record holds. The stored length has to be the cut one, since it says
  // how many bytes of szText belong to the text.
  const std::string long_text(300, 'a');
  Run("    call sp_text(8, \"" + long_text + "\", 0, 0, 0)\n");
  ASSERT_EQ(Texts(8).size(), 1u);
  EXPECT_EQ(Texts(8)[0].dwLength, 260u);
}

TEST_F(SpriteText, AnImageIdTargetDrawsOnThatPictureAndRemembersNothing) {
  // An opaque grey picture at the origin makes picture and screen coordinates the same, and an
  // untouched pixel reads grey instead of 0.
  Run("    call sp_create(5, f\"#FF202020\", 0, 0, 100, 40)\n");
  ASSERT_NE(Obj(5), nullptr);
  // 0x10005: an ImageId of layer 5 above the layer numbers.
  Run("    call set_font_color(0xFF00FF00, 0)\n"
      "    call sp_text(0x10005, \"D\", 30, 10, 0)\n");
  // With the plain layer number 5 the text would have been added to the list. Naming the same
  // picture by its ImageId draws on it but leaves the list alone.
  EXPECT_TRUE(Texts(5).empty());
  Show();
  EXPECT_EQ(Pixel(30, 10), kGreen);
  EXPECT_EQ(Pixel(29, 10), kGrey);
  // The trace shows the target as given, in decimal: 0x10005 is 65536 + 5 = 65541.
  EXPECT_TRUE(Logged("sp_text  65541, D, 30, 10, 0", 10));
}

TEST_F(SpriteText, TargetsWithNothingToDrawOnFailAndRememberNothing) {
  ExpectError("fail original image no");
  ExpectError("sp_text create error[");
  ExpectError("code = [0x00030016]");  // the interpreter's line for a refused command
  struct Case {
    const char* target;
    const char* why;
  };
  const Case cases[] = {
      {"0x05000000", "an ImageId of no kind"},
      {"-1", "no layer, no ImageId"},
      {"0x01000003", "a free system image"},
  };
  for (const Case& c : cases) {
    // The cases all log the same line, so the log is emptied each time. Otherwise the line of the
    // first case would satisfy the later ones.
    ClearLogs();
    Run(std::string("    call sp_text(") + c.target + ", \"E\", 0, 0, 0)\n");
    EXPECT_TRUE(Logged("sp_text create error[E]", 0)) << c.why;
  }
  // A layer whose picture was taken out as the old picture of a transition has none to draw on.
  Run("    call sp_create(6, f\"#FF202020\", 0, 0, 100, 40)\n"
      "    call sp_copy_image(6)\n");
  ClearLogs();
  // The handler is called directly to see its return value. Layer 6 is a valid number, yet the
  // result is 0 because its picture has been taken away, and no text may be recorded for it.
  EXPECT_EQ(Call(AdvCmdSpText, {6, static_cast<int32_t>(0x0FFFFFFF), 0, 0, 0}), 0);
  EXPECT_TRUE(Texts(6).empty());
}

TEST_F(SpriteText, ADrawFailureReturnsZero) {
  ExpectError("fail original image no");
  ExpectError("sp_text create error[");
  // A target that cannot be drawn on gives 0 even with no text. The next call differs only in its
  // target, the empty layer 3, and succeeds, so the result depends on the target and not on the
  // missing text.
  EXPECT_EQ(Call(AdvCmdSpText, {static_cast<int32_t>(0x05000000), static_cast<int32_t>(0x0FFFFFFF), 0, 0, 0}), 0);
  EXPECT_EQ(Call(AdvCmdSpText, {3, static_cast<int32_t>(0x0FFFFFFF), 0, 0, 0}), 1) << "no text is an empty text";
  ASSERT_NE(Obj(3), nullptr);
  // An empty text measures nothing, but the layer still gets a picture, with its size raised to 1
  // x 1.
  EXPECT_EQ(VelSpriteGetWidth(Sprite(3)), 1) << "at least 1 x 1";
}

TEST_F(SpriteText, AForcedSkipDrawsNothingOnAPictureButRemembersTheText) {
  Run("    call sp_create(5, f\"#FF202020\", 0, 0, 100, 40)\n");
  // The flag is raised after sp_create, so the grey picture is made in the usual way, and lowered
  // again before Show, so the skip covers sp_text alone.
  ctx->words.dwSceneSkip = 1;
  Run("    call set_font_color(0xFFFF0000, 0)\n"
      "    call sp_text(5, \"A\", 0, 0, 0)\n");
  ctx->words.dwSceneSkip = 0;
  ASSERT_EQ(Texts(5).size(), 1u) << "a restore draws it";
  EXPECT_EQ(Texts(5)[0].nX, 0);
  Show();
  // The cell of A starts at (0, 0), so this pixel would be red if the text had been drawn.
  EXPECT_EQ(Pixel(0, 0), kGrey);
}

TEST_F(SpriteText, PaintAndClearForgetTheTexts) {
  Run("    call sp_text(5, \"A\", 0, 0, 0)\n"
      "    call sp_text(5, \"B\", 0, 0, 0)\n");
  ASSERT_EQ(Texts(5).size(), 2u);
  // A width and height of 0 paint the whole picture. The drawn texts are covered by that, so the
  // list must be emptied or a restore would bring them back.
  Run("    call sp_paint(5, f\"#00000000\", 0, 0, 0, 0)\n");
  EXPECT_TRUE(Texts(5).empty());
  Run("    call sp_text(5, \"A\", 0, 0, 0)\n"
      "    call sp_cls(5)\n"
      "    call sp_text(5, \"CD\", 40, 0, 0)\n");
  ASSERT_EQ(Texts(5).size(), 1u) << "the cleared layer starts a new list";
  // The picture made for "A" was 10 wide. A width of 20 shows that "CD" got a new picture and was
  // not drawn into the old one.
  EXPECT_EQ(VelSpriteGetWidth(Sprite(5)), 20);
}

// ---------------------------------------------------------------------------------------------
// draw_text

// The message window takes red in a green edge at size 20, ruby 10; the VEL font is then left
// white in black at size 30, which the layout must not use.
class DrawText : public SpriteText {
 protected:
  void SetUp() override {
    SpriteText::SetUp();
    // The order matters: text_init takes the colours set just before it, and the calls after it
    // change the script's font alone. The red and green of the window can then be told from white
    // and black in the pixels.
    Run("    call set_font_color(0xFFFF0000, 0xFF00FF00)\n"
        "    call text_init(20, 0, 500, 600, 100, 0, 470, 10)\n"
        "    call set_font_color(0xFFFFFFFF, 0xFF000000)\n"
        "    call set_font_size(30)\n"
        "    call sp_create(5, f\"#FF202020\", 0, 0, 200, 100)\n");
    ASSERT_NE(Obj(5), nullptr);
  }
};

TEST_F(DrawText, LaysTheTextOutFromThePenInTheWindowsStyleAndTracesThePenAfter) {
  // The four letters start at x = 10, 20, 30 and 40 and the tags take no width, so the pen ends at
  // 50. That is the x in the trace, not the 10 that was passed in.
  Run("    call draw_text(5, \"AB<c#0000FF>C</c>A\", 10, 20, 7)\n");
  EXPECT_TRUE(Logged("draw_text  5, AB<c#0000FF>C</c>A, 50, 20, 7", 10));
  EXPECT_TRUE(Texts(5).empty()) << "not remembered for a restore";
  Show();
  // Every line keeps a ruby band (ruby size 10 + 1) above its base text.
  const int y = 20 + TextRubyGap(10);
  EXPECT_EQ(Pixel(10, y), kRed);
  EXPECT_EQ(Pixel(10, y - 1), kGrey);
  EXPECT_EQ(Pixel(20, y), kRed);
  EXPECT_EQ(Pixel(30, y), kBlue) << "the colour tag";
  EXPECT_EQ(Pixel(40, y), kRed) << "</c> goes back to the text colour";
  EXPECT_EQ(Pixel(9, y), kGrey);
  // Both start with values other than the expected ones, so a call that wrote nothing would be
  // noticed.
  uint32_t colour = 0, edge = 1;
  VelFontGetColor(&colour, &edge);
  EXPECT_EQ(colour, 0xFFFFFFFFu) << "the script's font stands after the layout";
  EXPECT_EQ(edge, 0xFF000000u);
  EXPECT_EQ(VelFontGetFontSize(), 30);
}

TEST_F(DrawText, WrapsAtThePicturesWidthAndDrawsRubyCentredAboveItsBase) {
  // The window's ruby (10): a 5 x 10 cell per single byte, centred over the 20-wide base.
  Run("    call draw_text(5, \"<rxy>AB</r>\", 0, 0, 0)\n");
  Show();
  // Base lowered by the ruby gap (ruby size + 1 with ruby on).
  const int base_y = TextRubyGap(10);
  EXPECT_EQ(Pixel(0, base_y), kRed);
  // The base line begins right at base_y, so the row above it must still show the picture's grey.
  EXPECT_EQ(Pixel(0, base_y - 1), kGrey) << "nothing between ruby and base";
  EXPECT_EQ(Pixel(5, 0), kRed) << "ruby x at (20 - 10) / 2";
  EXPECT_EQ(Pixel(4, 0), kGrey);
  EXPECT_EQ(Pixel(14, 0), kGrey) << "the second ruby cell ends at 13";

  ClearLogs();
  // The repaint removes the first drawing. 20 cells of 10 fill the 200 px exactly, so the 21st
  // starts again at x = 0 one line lower and the pen ends at x = 10.
  Run("    call sp_paint(5, f\"#FF202020\", 0, 0, 0, 0)\n"
      "    call draw_text(5, \"" + std::string(21, 'A') + "\", 0, 0, 0)\n");
  EXPECT_TRUE(Logged(", 10, " + std::to_string(TextLineHeight(20, 10, 0)) + ", 0", 10))
      << "the 21st cell went to the next line";
}

TEST_F(DrawText, UsesTheScriptsEffectWithTheWindowsEdgeColourAndKeepsThePicturesRect) {
  // The clip is smaller than the 200 x 100 picture, so a rect that was widened for drawing and not
  // put back would differ on the right and at the bottom.
  const VelRect clip{0, 0, 150, 80};
  VelSpriteSetRect(Sprite(5), &clip);
  // The effect comes from the script's font but the edge colour from the window: the edge must be
  // green, although the script's own edge colour is black at this point.
  Run("    call set_font_effect(3)\n"
      "    call draw_text(5, \"A\", 10, 10, 0)\n");
  VelRect after{};
  ASSERT_EQ(VelSpriteGetRect(Sprite(5), &after), 1);
  EXPECT_EQ(after.left, clip.left);
  EXPECT_EQ(after.top, clip.top);
  EXPECT_EQ(after.right, clip.right);
  EXPECT_EQ(after.bottom, clip.bottom);
  Show();
  const int y = 10 + TextRubyGap(10);
  // The box starts at (10, y) and its edge is 2 px thick, so the fill starts at (12, y + 2).
  EXPECT_EQ(Pixel(12, y + 2), kRed) << "the fill at (2, 2) of the box";
  EXPECT_EQ(Pixel(10, y + 2), kGreen) << "the thick edge around it";
  EXPECT_EQ(Pixel(12, y), kGreen);
  EXPECT_EQ(Pixel(10, y), kGrey) << "the edge has no corners";
}

TEST_F(DrawText, EmptyLayersDoNothingAndBadLayersAreRefused) {
  // The sprite count is taken first, to show that a call on an empty layer makes no hidden picture
  // either.
  const int before = SpritesNow();
  Run("    call draw_text(9, \"A\", 0, 0, 0)\n");
  EXPECT_EQ(Obj(9), nullptr);
  EXPECT_EQ(SpritesNow(), before);
  ExpectError("no = 128");
  // Layers run from 0 to 127, so 128 is the first refused number. An empty layer within the range,
  // such as 9 above, is passed over instead.
  EXPECT_EQ(Call(AdvCmdDrawText, {128, static_cast<int32_t>(0x0FFFFFFF), 0, 0, 0}), 0);
}

}  // namespace
}  // namespace sprites_test
