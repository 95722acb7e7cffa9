// The layout engine on the cell face: glyph rectangles, pens, results and visible rects for a
// table of texts and settings, then pixels for ruby and colours, and the odd inputs.
#include <string>

#include "tests/text/text_test_util.h"

// Rect comparisons for the tables (GlyphRect is a plain record without them).
inline bool operator==(const GlyphRect& a, const GlyphRect& b) {
  // These operators stay in the global namespace with GlyphRect, because the vector comparison and
  // gtest's printing find them by argument-dependent lookup; inside the unnamed namespace below
  // they would be missed.
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& o, const GlyphRect& r) {
  return o << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

namespace {

using text_test::TextFixture;

// One row of the table: the settings and box for a layout, then the expected glyph rects, final
// pen, return value and visible rect.
struct Case {
  const char* name;
  std::string text;
  int size, ruby, width, height, effect, spacing, proportional;
  std::vector<GlyphRect> rects;
  int penX, penY, result;
  VelRect visible;
};


std::string Repeat(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

class LayoutTest : public TextFixture {
 protected:
  void Run(const Case& c) {
    SCOPED_TRACE(c.name);
    VelFontSetFontSize(c.size);
    VelFontSetEffect(c.effect);
    TextSettings.nSpacing = c.spacing;
    TextSettings.bProportional = c.proportional;
    VelHandle s = Sprite();
    int32_t x = 0, y = 0;
    // The pens start at 0, 0 and are updated in place; the return value is the reveal length,
    // which is built from the stride in mask_.
    int32_t r = AdvTextLayout(ctx_, s, c.text.c_str(), &x, &y, c.width, c.height, c.size, c.ruby, pair_, &mask_);
    EXPECT_EQ(Rects(), c.rects);
    EXPECT_EQ(x, c.penX);
    EXPECT_EQ(y, c.penY);
    EXPECT_EQ(r, c.result);
    VelRect v{};
    VelSpriteGetRect(s, &v);
    // Only right and bottom are compared; the left and top values in the table are not checked.
    EXPECT_EQ(v.right, c.visible.right);
    EXPECT_EQ(v.bottom, c.visible.bottom);
    // Size tags and ruby change the font size during a layout, so it must be back at the caller's
    // value afterwards.
    EXPECT_EQ(VelFontGetFontSize(), c.size) << "size set back";
    VelSpriteRelease(render_, s);
    // Puts back the fixture's settings, so the spacing and pitch of one row do not reach the next
    // test.
    TextSettings = {0, 0, 2, 2, 2};
  }
};

TEST_F(LayoutTest, RectsPensResultsAndVisibleRects) {
  // First row: five 20 px characters fill the 100 px box, so the sixth starts at y 22, the size
  // plus the line interval of 2. The result is 808 for the line change, 20 for the last right edge
  // and 64 on top, 892 in all. The visible rect is the box width plus size plus 2, here 122, by
  // the last pen y plus size plus 4, here 46; a ruby gap is added to the height.
  const Case cases[] = {
      {"fixed pitch: the sixth full-width character starts line two", "あいうえおか", 20, 0, 100, 200, 0, 0, 0,
       {{0, 0, 20, 20}, {20, 0, 40, 20}, {40, 0, 60, 20}, {60, 0, 80, 20}, {80, 0, 100, 20}, {0, 22, 20, 42}},
       20, 22, 808 + 20 + 64, {0, 0, 122, 46}},
      {"a full stop hangs past the margin, a closing bracket after it breaks", "あいうえお。」", 20, 0, 100, 200, 0, 0, 0,
       {{0, 0, 20, 20}, {20, 0, 40, 20}, {40, 0, 60, 20}, {60, 0, 80, 20}, {80, 0, 100, 20}, {100, 0, 120, 20},
        {0, 22, 20, 42}},
       20, 22, 808 + 20 + 64, {0, 0, 122, 46}},
      {"proportional with a shadow: glyphs at the last right edge less the step", "ABC", 20, 0, 25, 200, 1, 0, 1,
       {{0, 0, 12, 22}, {10, 0, 22, 22}, {0, 22, 12, 44}}, 10, 22, 808 + 12 + 64, {0, 0, 47, 46}},
      {"fixed pitch keeps the same text on one line", "ABC", 20, 0, 25, 200, 1, 0, 0,
       {{0, 0, 12, 22}, {10, 0, 22, 22}, {20, 0, 32, 22}}, 30, 0, 32 + 64, {0, 0, 47, 24}},
      {"a smaller size tag lowers what follows", "あ<s12>い", 24, 0, 400, 200, 0, 0, 0,
       {{0, 0, 24, 24}, {24, 12, 36, 24}}, 36, 0, 36 + 64, {0, 0, 426, 28}},
      // Growth stays until "<reset>"; the reveal length compares each rect with the one before,
      // so the last line (26 below a 30 high rect) adds no stride.
      {"a larger size tag makes lines taller until reset", "あ<s30>い<br>う<br><reset>え<br>お", 24, 0, 400, 400, 0, 0,
       0, {{0, 0, 24, 24}, {24, 0, 54, 30}, {0, 32, 30, 62}, {0, 64, 30, 94}, {0, 90, 30, 120}}, 30, 90,
       2 * 808 + 30 + 64, {0, 0, 426, 118}},
      {"ruby: the base is lowered by the gap, its rect raised back", "<rかな>漢</r>", 20, 10, 100, 200, 0, 0, 0,
       {{0, 0, 20, 31}}, 20, 0, 20 + 64, {0, 0, 122, 35}},
      {"the reveal length adds a stride per line", "あ<br>" + Repeat("あ", 15), 20, 0, 1000, 200, 0, 0, 0,
       [] {
         // One glyph on line one and fifteen on line two, the last ending at x 300, which gives
         // 808 + 300 + 64 = 1172.
         std::vector<GlyphRect> v{{0, 0, 20, 20}};
         for (int i = 0; i < 15; ++i) v.push_back({20 * i, 22, 20 * i + 20, 42});
         return v;
       }(),
       300, 22, 1172, {0, 0, 1022, 46}},
      {"a picture run over six digits is cut at six", "%1234567", 20, 0, 100, 200, 0, 0, 0,
       {{0, 0, 20, 20}, {20, 0, 30, 20}}, 30, 0, 30 + 64, {0, 0, 122, 24}},
      {"the layout stops at the first line past the box", "あいうえおか", 20, 0, 40, 44, 0, 0, 0,
       {{0, 0, 20, 20}, {20, 0, 40, 20}, {0, 22, 20, 42}, {20, 22, 40, 42}}, 0, 44, 808 + 40 + 64, {0, 0, 62, 68}},
      {"centre: the line is placed in the middle of the box", "<center>あい", 20, 0, 200, 100, 0, 0, 0,
       {{80, 40, 100, 60}, {100, 40, 120, 60}}, 120, 40, 120 + 64, {0, 0, 222, 64}},
      {"spacing widens each rect and moves the next glyph", "あい", 20, 0, 100, 200, 0, 3, 0,
       {{0, 0, 23, 20}, {23, 0, 46, 20}}, 43, 0, 46 + 64, {0, 0, 122, 24}},
      {"a tag left open at the end stops the text", "あ<c#FF", 20, 0, 100, 200, 0, 0, 0, {{0, 0, 20, 20}}, 20, 0, 84,
       {0, 0, 122, 24}},
      {"a close link tag outside a link is ignored", "</d>あ<d3>い</d>", 20, 0, 100, 200, 0, 0, 0,
       {{0, 0, 20, 20}, {20, 0, 40, 20}}, 40, 0, 40 + 64, {0, 0, 122, 24}},
      {"unknown tags and </r> draw nothing", "<zz>あ</r><g>い</g>", 20, 0, 100, 200, 0, 0, 0,
       {{0, 0, 20, 20}, {20, 0, 40, 20}}, 40, 0, 40 + 64, {0, 0, 122, 24}},
  };
  for (const Case& c : cases) Run(c);
}

TEST_F(LayoutTest, ThickEdgeAddsTwoToTheLineHeight) {
  // Effect 3 makes a 20 px glyph 24 px high, and the second line starts at 24 instead of 22.
  VelFontSetEffect(3);
  VelHandle s = Sprite();
  int32_t x = 0, y = 0;
  AdvTextLayout(ctx_, s, "あ<br>い", &x, &y, 100, 200, 20, 0, pair_, &mask_);
  // An ASSERT, because the lines below index the second rect.
  ASSERT_EQ(LineGlyphRects.nCount, 2);
  EXPECT_EQ(LineGlyphRects.lpRects[1].top, 24);
  EXPECT_EQ(LineGlyphRects.lpRects[1].bottom, 24 + 24);
}

TEST_F(LayoutTest, SizeTagGrowthAddsUpAndReachesTheRevealRecord) {
  VelFontSetFontSize(24);
  VelHandle s = Sprite();
  int32_t x = 0, y = 0;
  // Size 24 plus the interval of 2; the fixture's value of 22 belongs to size 20.
  mask_.nLineHeight = 26;
  AdvTextLayout(ctx_, s, "<s30>あ<s36>い<br>う", &x, &y, 400, 400, 24, 0, pair_, &mask_);
  // The first tag adds 30 - 24 = 6 and the second 36 - 30 = 6, so the line grows from 26 to 38 and
  // the second line starts there. The grown height is also written back to the mask.
  EXPECT_EQ(y, 26 + 6 + 6) << "the growth of both tags counts";
  EXPECT_EQ(mask_.nLineHeight, 38);
}

TEST_F(LayoutTest, RubyIsCentredAboveItsBase) {
  VelHandle s = Sprite();
  int32_t x = 0, y = 0;
  AdvTextLayout(ctx_, s, "<rか>漢</r>", &x, &y, 100, 200, 20, 10, pair_, &mask_);
  // The reading (10 px, a 9 x 9 box) is centred over the 20 px base: x 5..13, rows 0..8.
  EXPECT_EQ(Pixel(s, 4, 0), 0u);
  EXPECT_EQ(Pixel(s, 5, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(s, 13, 8), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(s, 14, 0), 0u);
  EXPECT_EQ(Pixel(s, 5, 9), 0u);
  // The base starts below the ruby gap (11).
  EXPECT_EQ(Pixel(s, 0, 10), 0u);
  EXPECT_EQ(Pixel(s, 0, 11), 0xFFFFFFFFu);
  // The reading is drawn at size 10, so both the size and the type must be back at the caller's
  // values.
  EXPECT_EQ(VelFontGetFontSize(), 20);
  EXPECT_EQ(VelFontGetType(), 0);
}

TEST_F(LayoutTest, TwoReadingsOverOneBaseAndTheBreakBeforeAGroup) {
  VelHandle s = Sprite();
  int32_t x = 0, y = 0;
  // The first group fits; the second group's reading (30 px) would pass the 60 px box from
  // pen 40, so the group starts a new line before its base is measured.
  AdvTextLayout(ctx_, s, "あい<rかな>漢</r><rかなか>字</r>", &x, &y, 60, 200, 20, 10, pair_, &mask_);
  std::vector<GlyphRect> r = Rects();
  ASSERT_EQ(r.size(), 4u);
  // The rect is 31 high: the 20 px base plus the ruby gap of 11.
  EXPECT_EQ(r[2], (GlyphRect{40, 0, 60, 31}));
  // The new line starts at 33, the line height of 22 plus the gap of 11 from the ruby on the line
  // above.
  EXPECT_EQ(r[3], (GlyphRect{0, 33, 20, 64}));
  EXPECT_EQ(Pixel(s, 0, 33), 0xFFFFFFFFu) << "the second reading, at the new line's top";
  EXPECT_EQ(Pixel(s, 0, 43), 0u);
  EXPECT_EQ(Pixel(s, 0, 44), 0xFFFFFFFFu) << "the second base, lowered by the gap";
}

TEST_F(LayoutTest, ColourTagsAndTheirRestore) {
  struct {
    const char* text;
    uint32_t first, edge;
  } cases[] = {
      {"<c#FF0000>あ</c>い", 0xFFFF0000u, 0xFF0000FFu},
      {"<c#00FF00#0000FF>あ</c>い", 0xFF00FF00u, 0xFF0000FFu},
      {"<c#12345678>あ</c>い", 0xFF123456u, 0xFF0000FFu},  // six digits read
      {"<cfoo>あ</c>い", 0xFFFFFFFFu, 0xFF0000FFu},        // no '#': the colour stays
  };
  // A blue edge can be told from the white text and from the tag colours checked at the same
  // pixels.
  pair_[1] = 0xFF0000FF;
  for (auto& c : cases) {
    SCOPED_TRACE(c.text);
    VelFontSetColor(pair_[0], pair_[1]);
    VelFontSetEffect(2);
    VelHandle s = Sprite();
    int32_t x = 0, y = 0;
    AdvTextLayout(ctx_, s, c.text, &x, &y, 100, 200, 20, 0, pair_, nullptr);
    // Tag digits are RRGGBB and the alpha comes out as FF, so FF0000 reads back as 0xFFFF0000. The
    // edge effect moves the glyph body in by one pixel, hence 1, 1 here and 0, 0 for the edge.
    EXPECT_EQ(Pixel(s, 1, 1), c.first);
    EXPECT_EQ(Pixel(s, 23, 1), 0xFFFFFFFFu) << "</c> restores the pair";
    EXPECT_EQ(Pixel(s, 0, 0), 0xFF0000FFu) << "the edge";
    uint32_t col = 0, edge = 0;
    // The font's own colour pair must be restored too, or a tag's colour would carry over into
    // later drawing.
    VelFontGetColor(&col, &edge);
    EXPECT_EQ(col, pair_[0]);
    EXPECT_EQ(edge, pair_[1]);
    VelSpriteRelease(render_, s);
  }
}

TEST_F(LayoutTest, ForcedSkipDrawsNothingAndTouchesNothing) {
  // A rect is placed in the list beforehand, so a count of 1 afterwards proves that a skipped
  // layout neither clears the list nor adds to it.
  GlyphRectListAppend(&LineGlyphRects, GlyphRect{1, 2, 3, 4});
  // The first pass sets only the scene skip and the second only the history skip; either one alone
  // must stop the layout.
  for (int which = 0; which < 2; ++which) {
    ctx_->words.dwSceneSkip = which == 0;
    ctx_->words.dwHistorySkip = which == 1;
    VelHandle s = Sprite();
    int32_t x = 7, y = 9;
    EXPECT_EQ(AdvTextLayout(ctx_, s, "あい", &x, &y, 100, 200, 20, 0, pair_, &mask_), 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    EXPECT_EQ(LineGlyphRects.nCount, 1);
    EXPECT_EQ(Pixel(s, 1, 1), 0u);
  }
}

TEST_F(LayoutTest, ResultIsZeroWithoutAMaskOrASpriteToDrawInto) {
  VelHandle s = Sprite();
  int32_t x = 0, y = 0;
  // Without a mask the text is still drawn and the pen still moves to 40, but no rects are
  // recorded, so there is no reveal length to return.
  EXPECT_EQ(AdvTextLayout(ctx_, s, "あい", &x, &y, 100, 200, 20, 0, pair_, nullptr), 0);
  EXPECT_EQ(x, 40);
  EXPECT_EQ(LineGlyphRects.nCount, 0);
  EXPECT_EQ(Pixel(s, 1, 1), 0xFFFFFFFFu);
  // An info sprite cannot be locked: laid out (the pens move, ruby skipped whole), not drawn.
  VelHandle info = VelSpriteInfoCreate(nullptr, 100, 100, 0);
  x = y = 0;
  EXPECT_EQ(AdvTextLayout(ctx_, info, "<rかな>漢</r>あ", &x, &y, 100, 200, 20, 10, pair_, &mask_), 0);
  EXPECT_EQ(x, 40);
  // Null pens start at 0.
  EXPECT_EQ(AdvTextLayout(ctx_, s, "あ", nullptr, nullptr, 100, 200, 20, 0, pair_, &mask_), 20 + 64);
}

TEST_F(LayoutTest, RevealLengthInOtherModesIsTheWidthSum) {
  TextRevealMode.nRevealType = 1;
  VelHandle s = Sprite();
  int32_t x = 0, y = 0;
  // In this mode a new line adds no stride: the two widths of 20 and the fixed 64 give 104.
  EXPECT_EQ(AdvTextLayout(ctx_, s, "あ<br>い", &x, &y, 100, 200, 20, 0, pair_, &mask_), 40 + 64);
  TextRevealMode = {0, 1, 0};
  // The page's earlier glyphs count before this call's.
  GlyphRectListAppend(&PageGlyphRects, GlyphRect{0, 0, 50, 20});
  x = 60, y = 22;
  // The page rect at the top and this glyph at y 22 count as two lines, so the result is one
  // stride of 808, the right edge 80 and 64.
  EXPECT_EQ(AdvTextLayout(ctx_, s, "あ", &x, &y, 100, 200, 20, 0, pair_, &mask_), 808 + 80 + 64);
  GlyphRectListClear(&PageGlyphRects);
  // With the page list cleared and no text, only the fixed 64 remains; the previous call's line
  // rects do not count.
  EXPECT_EQ(AdvTextLayout(ctx_, s, "", nullptr, nullptr, 100, 200, 20, 0, pair_, &mask_), 64);
}

TEST_F(LayoutTest, RubyWithoutItsCloseIsLoggedAndSkippedByItsReading) {
  // The message ends with the text after the reading. It is a level-0 line, so without this
  // declaration TearDown would fail the test.
  ExpectError("ruby error : not </r> : 漢");
  VelHandle s = Sprite();
  int32_t x = 0, y = 0;
  AdvTextLayout(ctx_, s, "<rよみ>漢", &x, &y, 100, 200, 20, 10, pair_, &mask_);
  EXPECT_TRUE(Logged("ruby error : not </r> : 漢", 0));
  // The base is still laid out with the ruby gap, so its rect is 20 + 11 = 31 high although no
  // group was closed.
  EXPECT_EQ(Rects(), (std::vector<GlyphRect>{{0, 0, 20, 31}}));
  EXPECT_EQ(x, 20);
}

TEST_F(LayoutTest, SizeTagsOutOfRangeAreClamped) {
  VelHandle s = Sprite();
  int32_t x = 0, y = 0;
  // A size tag without a number and one with a negative number both end up at size 1, so each
  // glyph advances the pen by 1. The oversized tag comes last, where no glyph follows it.
  AdvTextLayout(ctx_, s, "<sup>あ<s-5>い<s99999>", &x, &y, 100, 200, 20, 0, pair_, &mask_);
  EXPECT_EQ(x, 2) << "two glyphs at size 1";
  EXPECT_TRUE(Logged("text size tag", 16));
  EXPECT_EQ(VelFontGetFontSize(), 20);
}

TEST(TextMeasureTest, KinsokuTableAndWidths) {
  // The table is by exact code: the small kana 0x829F is in it and its neighbour 0x82A0 is not,
  // just as the full stop 0x8142 is in and the comma 0x8143 is out.
  for (uint32_t code : {0x8140u, 0x8142u, 0x8176u, 0x815Bu, 0x8396u, 0x829Fu})
    EXPECT_EQ(IsKinsokuChar(code), 1) << std::hex << code;
  for (uint32_t code : {0x82A0u, 0x8143u, 0x4100u, 0u, 0x8397u}) EXPECT_EQ(IsKinsokuChar(code), 0) << std::hex << code;
  TextSettings = {0, 0, 2, 2, 2};
  VelFontSetType(0);
  // Proportions by character: 20 + 10 + 20 = 50. With font type 1 the 5 bytes make 2 whole cells
  // of 20, since the division rounds down.
  EXPECT_EQ(TextWidthMeasure("あaい", 20), 50);
  VelFontSetType(1);
  EXPECT_EQ(TextWidthMeasure("あaい", 20), 40) << "byte length / 2 cells";
  VelFontSetType(0);
  TextSettings.nSpacing = 1;
  // Spacing is added once per character, half-width ones included: 21 + 11 = 32.
  EXPECT_EQ(TextWidthMeasure("あa", 20), 32);
  TextSettings.nSpacing = 0;
  // The centre measure: size tags raise the height, <br> is crossed, a hanging stop is let in.
  TextExtent e = TextCenterLineMeasure("あ<s30>い<br>A", 20, 1000);
  // The size tag also applies after the line break, so the half-width A is 15 wide.
  EXPECT_EQ(e.w, 20 + 30 + 15);
  EXPECT_EQ(e.h, 30);
  // The character that passes the limit is still counted before the measure stops: the second one
  // brings the sum to 40, past 30, and the third is never reached.
  EXPECT_EQ(TextCenterLineMeasure("あいう", 20, 30).w, 40);
  // The first character already passes 10 and is not one that may hang, so the stops after it are
  // not measured.
  EXPECT_EQ(TextCenterLineMeasure("あ。。", 20, 10).w, 20);
  EXPECT_EQ(TextCenterLineMeasure("。。", 20, 10).w, 40) << "the first hangs (20 <= 30), the second stops it";
}

}  // namespace
