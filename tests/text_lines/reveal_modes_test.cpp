// The glyph reveal modes on real layouts and on synthetic glyph lists: a full reveal gives the
// sprite back byte for byte in every mode and effect, whole glyphs fade one after the other,
// the column wipe, the margins, and fills that reach past the sprite.
#include <gtest/gtest.h>

#include <vector>

#include "tests/text/text_test_util.h"
#include "text/message_window_state.h"
#include "text/text_reveal.h"

namespace {

class RevealModes : public text_test::TextFixture {
 protected:
  void TearDown() override {
    TextRevealBufferFree(&m_);
    if (sprite_) VelSpriteRelease(render_, sprite_);
    TextFixture::TearDown();
  }
  void Make(int w, int h, int32_t maskWidth, int32_t fontSize, int32_t ruby) {
    if (sprite_) VelSpriteRelease(render_, sprite_);
    sprite_ = VelSpriteCreate(render_, w, h, 0);
    ASSERT_NE(sprite_, 0u);
    w_ = w;
    h_ = h;
    ASSERT_EQ(TextRevealBufferAlloc(maskWidth, h, fontSize, ruby, &m_), 1);
  }
  // Every pixel opaque, with a colour of its own.
  void FillOpaque() {
    uint32_t* px = VelSpriteLock(sprite_, nullptr, nullptr);
    for (int i = 0; i < w_ * h_; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 13);
    VelSpriteUnlock(sprite_);
  }
  std::vector<uint32_t> Pixels() {
    const uint32_t* px = VelSpriteLock(sprite_, nullptr, nullptr);
    std::vector<uint32_t> v(px, px + w_ * h_);
    VelSpriteUnlock(sprite_);
    return v;
  }
  uint32_t Alpha(int x, int y) { return Pixels()[static_cast<size_t>(y) * w_ + x] >> 24; }
  uint32_t Index(int x, int y) const { return m_.lpIndex[static_cast<size_t>(y) * m_.nStride + x]; }
  static void SetLines(std::vector<GlyphRect> page, std::vector<GlyphRect> line) {
    GlyphRectListClear(&PageGlyphRects);
    GlyphRectListClear(&LineGlyphRects);
    for (const GlyphRect& r : page) GlyphRectListAppend(&PageGlyphRects, r);
    for (const GlyphRect& r : line) GlyphRectListAppend(&LineGlyphRects, r);
  }

  // Pixels with ink that no glyph rectangle of this call covers.
  int InkOutsideRects() {
    const std::vector<uint32_t> px = Pixels();
    int n = 0;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        if ((px[static_cast<size_t>(y) * w_ + x] >> 24) == 0) continue;
        bool inside = false;
        for (int i = 0; i < LineGlyphRects.nCount && !inside; ++i) {
          const GlyphRect& r = LineGlyphRects.lpRects[i];
          inside = x >= r.left && x < r.right + 4 && y >= r.top && y < r.bottom + 4;
        }
        n += inside ? 0 : 1;
      }
    return n;
  }

  TextRevealMask m_{};
  VelHandle sprite_ = 0;
  int w_ = 0, h_ = 0;
};

TEST_F(RevealModes, AFullRevealGivesTheSpriteBackInEveryModeAndEffect) {
  // A ruby reading wider than its base (ink outside every glyph rectangle), a size tag that grows
  // the line, two lines, then a continuation of the page as text_cat lays it out.
  const TextRevealModeState modes[] = {{0, 1, 0}, {0, 0, 0}, {0, 1, 1}, {1, 1, 0}, {2, 1, 0}};
  for (const TextRevealModeState& mode : modes) {
    for (int effect = 0; effect <= 3; ++effect) {
      SCOPED_TRACE(testing::Message() << "mode " << mode.nRevealType << "," << mode.bRevealFade << ","
                                      << mode.bRevealSpaceSkip << " effect " << effect);
      text_test::ResetTextGlobals();
      TextRevealMode = mode;
      VelFontSetEffect(effect);
      Make(512, 256, 420, 20, 10);
      int32_t x = 0, y = 0;
      int32_t len = AdvTextLayout(ctx_, sprite_, "あい<s30>う</s>え<rふりがなよみ>漢</r><br>おか", &x, &y, 400, 200,
                                  20, 10, pair_, &m_);
      ASSERT_GT(len, 0);
      ASSERT_GT(InkOutsideRects(), 0) << "the reading must reach past its base";
      if (mode.bRevealSpaceSkip) len += kRevealEdge;  // as the line flow does for a new page
      std::vector<uint32_t> drawn = Pixels();
      TextRevealPrepare(ctx_, sprite_, &m_);
      TextRevealApply(sprite_, &m_, len + kRevealEdge);
      ASSERT_EQ(Pixels(), drawn) << "first call";

      GlyphRectListAppendList(&PageGlyphRects, &LineGlyphRects);
      len += AdvTextLayout(ctx_, sprite_, "きく<br>けこ", &x, &y, 400, 200, 20, 10, pair_, &m_);
      drawn = Pixels();
      TextRevealPrepare(ctx_, sprite_, &m_);
      TextRevealApply(sprite_, &m_, 1);
      if (mode.nRevealType != 0 || !TextRevealModeDefaultIs()) {
        // The page's earlier glyphs are back as soon as the threshold is above 0.
        const GlyphRect& g = PageGlyphRects.lpRects[0];
        EXPECT_EQ(Alpha((g.left + g.right) / 2, (g.top + g.bottom) / 2),
                  drawn[static_cast<size_t>((g.top + g.bottom) / 2) * w_ + (g.left + g.right) / 2] >> 24);
      }
      TextRevealApply(sprite_, &m_, len + kRevealEdge);
      ASSERT_EQ(Pixels(), drawn) << "continuation";
    }
  }
  VelFontSetEffect(0);
}

TEST_F(RevealModes, WholeGlyphsFadeInOneAfterTheOther) {
  TextRevealMode = {1, 1, 0};
  VelFontSetFontSize(40);
  Make(256, 64, 240, 40, 0);
  int32_t x = 0, y = 0;
  AdvTextLayout(ctx_, sprite_, "あいうえ", &x, &y, 240, 64, 40, 0, pair_, &m_);
  ASSERT_EQ(LineGlyphRects.nCount, 4);
  const std::vector<GlyphRect> r(LineGlyphRects.lpRects, LineGlyphRects.lpRects + 4);
  const std::vector<uint32_t> drawn = Pixels();
  TextRevealPrepare(ctx_, sprite_, &m_);
  int32_t base = r[0].right - r[0].left;  // glyph 1 starts after glyph 0's width
  TextRevealApply(sprite_, &m_, base + 32);
  const std::vector<uint32_t> px = Pixels();
  // The middle of each glyph, clear of its neighbours' rectangles.
  auto inked = [&](int k, uint32_t want) {
    for (int yy = r[k].top + 2; yy < r[k].bottom - 2; ++yy)
      for (int xx = r[k].left + 4; xx < r[k].right - 6; ++xx) {
        const size_t i = static_cast<size_t>(yy) * w_ + xx;
        if ((drawn[i] >> 24) != 0xFF) continue;
        ASSERT_EQ(px[i] >> 24, want) << "glyph " << k << " at " << xx << "," << yy;
      }
  };
  inked(0, 255);  // index below t - 64: whole
  inked(1, 127);  // half through the edge: ((t - 64) - base + 64) x 255 x 4 >> 8
  inked(2, 0);    // index at t: not yet
  inked(3, 0);
  VelFontSetFontSize(20);
}

TEST_F(RevealModes, FadeOffWipesEachGlyphColumnByColumn) {
  TextRevealMode = {0, 0, 0};
  Make(128, 64, 120, 20, 0);
  FillOpaque();
  VelFontSetEffect(0);
  SetLines({}, {{0, 0, 20, 20}, {20, 0, 40, 20}, {40, 0, 60, 20}});
  TextRevealPrepare(ctx_, sprite_, &m_);
  // Glyph 1 starts at base 20 and is not widened on the left (not the start of a line).
  TextRevealApply(sprite_, &m_, 20 + 10);
  for (int x = 0; x < 64; ++x) {
    const uint32_t want = x < 30 ? 255u : 0u;
    EXPECT_EQ(Alpha(x, 10), want) << "column " << x;
  }
  // The last glyph's right margin and its bottom margin are part of its wipe.
  EXPECT_EQ(Index(63, 20), 40u + 23u);
  EXPECT_EQ(Index(64, 10), 0u) << "outside every rectangle";
}

TEST_F(RevealModes, MarginsFollowTheFontEffect) {
  struct Case {
    int effect;
    TextRevealMargin want;
  } cases[] = {{0, {1, 1, 4}}, {1, {2, 2, 4}}, {2, {2, 2, 4}}, {3, {3, 4, 4}}, {4, {0, 0, 0}}, {-1, {0, 0, 0}}};
  TextRevealMode = {1, 1, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.effect);
    const TextRevealMargin m = TextRevealMarginGet(c.effect);
    EXPECT_EQ(m.left, c.want.left);
    EXPECT_EQ(m.bottom, c.want.bottom);
    EXPECT_EQ(m.right, c.want.right);
    // Line 1: two glyphs; line 2 (top 40 >= the previous height below) one glyph.
    Make(128, 80, 120, 20, 0);
    FillOpaque();
    VelFontSetEffect(c.effect);
    SetLines({}, {{10, 0, 30, 20}, {30, 0, 50, 20}, {10, 40, 30, 60}});
    TextRevealPrepare(ctx_, sprite_, &m_);
    const int L = m.left, B = m.bottom, R = m.right;
    EXPECT_EQ(Alpha(10 - L, 5), 0u) << "first glyph widened left";
    EXPECT_EQ(Alpha(9 - L, 5), 255u);
    EXPECT_EQ(Alpha(15, 19 + B), 0u) << "bottom";
    EXPECT_EQ(Alpha(15, 20 + B), 255u);
    EXPECT_EQ(Alpha(49 + R, 5), 0u) << "last of its line widened right";
    EXPECT_EQ(Alpha(50 + R, 5), 255u);
    EXPECT_EQ(Index(29, 5), 0u) << "a glyph mid-line is not widened left";
    EXPECT_EQ(Index(10 - L, 45), 40u) << "a new line's first glyph is widened left";
    EXPECT_EQ(Alpha(29 + R, 45), 0u) << "the last glyph is widened right";
    EXPECT_EQ(Alpha(30 + R, 45), 255u);
  }
  VelFontSetEffect(0);
}

TEST_F(RevealModes, PageAndLineGlyphsRunAsOneSequence) {
  TextRevealMode = {1, 1, 0};
  VelFontSetEffect(0);
  Make(128, 80, 120, 20, 0);
  FillOpaque();
  // The line's first glyph follows the page's last on the same line: no left margin; the page
  // glyphs take index 0 and the line starts at 64.
  SetLines({{0, 0, 20, 20}}, {{20, 0, 40, 20}, {0, 30, 20, 50}});
  TextRevealPrepare(ctx_, sprite_, &m_);
  EXPECT_EQ(Index(10, 5), 0u);
  EXPECT_EQ(Index(19, 5), 0u) << "not widened left over the page glyph";
  EXPECT_EQ(Index(20, 5), 64u);
  EXPECT_EQ(Index(0, 35), 84u);
  EXPECT_EQ(Alpha(10, 5), 0u) << "hidden until the threshold passes 0";
  TextRevealApply(sprite_, &m_, 1);
  EXPECT_EQ(Alpha(10, 5), 255u);
  EXPECT_EQ(Alpha(25, 5), 0u);
}

TEST_F(RevealModes, FillsStayInsideASpriteNarrowerThanThePlanes) {
  // 1020 wide on a stride of 1028; rectangles past the right and bottom edges and above the top.
  Make(1020, 40, 1020, 20, 0);
  ASSERT_EQ(m_.nStride, 1028);
  FillOpaque();
  const std::vector<uint32_t> before = Pixels();
  for (const TextRevealModeState& mode : {TextRevealModeState{1, 1, 0}, TextRevealModeState{0, 0, 0}}) {
    TextRevealMode = mode;
    VelFontSetEffect(3);
    SetLines({{-5, -5, 1030, 30}}, {{1000, 0, 1027, 45}, {0, 20, 1040, 60}});
    TextRevealPrepare(ctx_, sprite_, &m_);
    TextRevealApply(sprite_, &m_, 1 << 20);
    EXPECT_EQ(Pixels(), before);
  }
  VelFontSetEffect(0);
}

}  // namespace
