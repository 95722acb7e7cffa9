// Font state, measuring, the effect box and text sprites, on the headless cell face (every
// character a solid box of its cell less 1 px), so every pixel is known.
#include <cstring>
#include <thread>

#include "tests/vel_font/font_test_util.h"

namespace {

using font_test::Canvas;
using font_test::FontFixture;

// Runs each test on the cell face, so expected numbers follow from the font size alone. At the
// size of 24 these tests expect, a double-byte cell is 24 px wide and its box 23 x 23; a
// single-byte cell is 12 px and its box 11 px wide.
class CellFaceTest : public FontFixture {
 protected:
  // The base set-up runs first; the cell face is switched on over it.
  void SetUp() override {
    FontFixture::SetUp();
    VelHeadlessFontCellFace(1);
  }
};

// Type and effect come back exactly as set, even values such as 5 and 9 that name no effect or
// face of their own. Only the font size is forced into 1 to 1024.
TEST_F(CellFaceTest, StateIsStoredAsGivenAndSizesAreClamped) {
  VelFontSetColor(0x00123456, 0x80ABCDEF);
  uint32_t c = 0, e = 0;
  VelFontGetColor(&c, &e);
  EXPECT_EQ(c, 0x00123456u);
  EXPECT_EQ(e, 0x80ABCDEFu);
  // Both out pointers are optional, so a null pair must simply return.
  VelFontGetColor(nullptr, nullptr);
  VelFontSetType(5);
  VelFontSetEffect(9);
  EXPECT_EQ(VelFontGetType(), 5);
  EXPECT_EQ(VelFontGetEffect(), 9);
  for (auto [given, kept] : {std::pair{0, 1}, {-5, 1}, {1, 1}, {1024, 1024}, {5000, 1024}}) {
    VelFontSetFontSize(given);
    EXPECT_EQ(VelFontGetFontSize(), kept) << given;
  }
  EXPECT_TRUE(Logged("font size 0 out of range", 16));
  // The step is the extra room an effect needs to the right and below: 2 px for effects 1 and 2, 4
  // px for 3. An effect outside 1 to 3 adds nothing.
  for (auto [effect, step] : {std::pair{0, 0}, {1, 2}, {2, 2}, {3, 4}, {4, 0}, {-1, 0}})
    EXPECT_EQ(VelDrawTextStepX(effect), step) << effect;
}

// A unit drawn at (x, y) ends at x + its measured width + StepX, whatever the unit and effect,
// and every draw (blank ones too) leaves a rect.
TEST_F(CellFaceTest, RectRightIsPenPlusWidthPlusStepForEveryUnitAndEffect) {
  // Each string but the last is one unit, including the escape, the picture code and the unmapped
  // double-byte code. In the last, the carriage return has no width, so A and B give 12 + 12 = 24.
  struct Case {
    const char* unit;
    int width;
  } cases[] = {
      {"あ", 24}, {"ｱ", 12}, {"\\<", 12}, {"%12", 24}, {"\x85\x40", 24}, {" ", 12}, {"　", 24}, {"A\rB", 24},
  };
  for (int effect = 0; effect <= 3; ++effect) {
    VelFontSetEffect(effect);
    for (const Case& c : cases) {
      int w = -1, h = -1;
      ASSERT_EQ(VelFontGetSize(c.unit, &w, &h), 1);
      EXPECT_EQ(w, c.width) << c.unit;
      EXPECT_EQ(h, 24);
      Canvas cv(128, 64);
      VelFontBegin();
      // The previous pass left a rect behind, so this shows that VelFontBegin clears it.
      EXPECT_EQ(VelFontHasDrawTextRect(), 0);
      ASSERT_EQ(VelFontDrawText(cv.Data(), c.unit, 5, 7, cv.w, cv.h), 1);
      VelFontEnd();
      ASSERT_EQ(VelFontHasDrawTextRect(), 1) << c.unit << " effect " << effect;
      VelRect r{};
      ASSERT_EQ(VelFontGetDrawTextRect(&r), 1);
      EXPECT_EQ(r.left, 5);
      EXPECT_EQ(r.top, 7);
      // The rect starts at the pen and grows only right and down. With a 24 px unit and effect 3,
      // right is 5 + 24 + 4 = 33 and bottom is 7 + 24 + 4 = 35.
      EXPECT_EQ(r.right - VelDrawTextStepX(effect), 5 + w) << c.unit << " effect " << effect;
      EXPECT_EQ(r.bottom, 7 + 24 + VelDrawTextStepX(effect));
    }
  }
}

TEST_F(CellFaceTest, BlankUnitsDrawNothingAndLineFeedsAdvanceNothingInDraw) {
  Canvas cv(128, 64);
  ASSERT_EQ(VelFontDrawText(cv.Data(), " 　\x85\x40%3", 0, 0, cv.w, cv.h), 1);
  EXPECT_EQ(cv.InkCount(), 0) << "spaces, unmapped codes and pictures without a sheet";
  // Measuring breaks lines at a line feed, but drawing a string does not: A takes x 0 to 11 and B
  // starts at 12, so the rect ends at 24 and the ink one pixel earlier.
  VelFontDrawText(cv.Data(), "A\nB", 0, 0, cv.w, cv.h);
  VelRect r{};
  VelFontGetDrawTextRect(&r);
  EXPECT_EQ(r.right, 24);
  EXPECT_EQ(cv.Ink().right, 23) << "B drawn right after A";
  EXPECT_EQ(cv.Ink().bottom, 23);
}

// Exact pixels of a 4 px double-byte character (a 3 x 3 box) in every effect: F fill colour,
// E edge colour, . nothing.
TEST_F(CellFaceTest, EffectPixelsAreExact) {
  // Effect 1 puts an edge-coloured copy 2 px right and down, with the fill on top. Effect 2 moves
  // the fill in by 1 px and surrounds it. Effect 3 moves it in by 2 px and surrounds it with a 2
  // px edge that lacks its corners. The widest picture is 3 + 4 = 7 px, which sets the canvas
  // size.
  struct Case {
    int effect;
    const char* rows[7];
  } cases[] = {
      {0, {"FFF....", "FFF....", "FFF....", ".......", ".......", ".......", "......."}},
      {1, {"FFF....", "FFF....", "FFFEE..", "..EEE..", "..EEE..", ".......", "......."}},
      {2, {"EEEEE..", "EFFFE..", "EFFFE..", "EFFFE..", "EEEEE..", ".......", "......."}},
      {3, {".EEEEE.", "EEEEEEE", "EEFFFEE", "EEFFFEE", "EEFFFEE", "EEEEEEE", ".EEEEE."}},
  };
  VelFontSetFontSize(4);
  VelFontSetColor(0x00FF0000, 0xFF0000FF);  // alpha bytes play no part
  for (const Case& c : cases) {
    VelFontSetEffect(c.effect);
    Canvas cv(7, 7);
    ASSERT_EQ(VelFontDrawText(cv.Data(), "あ", 0, 0, cv.w, cv.h), 1);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x) {
        char want = c.rows[y][x];
        uint32_t p = cv.At(x, y);
        uint32_t expect = want == 'F' ? 0xFFFF0000u : want == 'E' ? 0xFF0000FFu : 0u;
        EXPECT_EQ(p, expect) << "effect " << c.effect << " at " << x << "," << y;
      }
  }
}

// An opaque glyph pixel replaces both colour and alpha of what lies below. The box covers x 0 to
// 2, so x 3 must keep even its partial alpha.
TEST_F(CellFaceTest, DrawingIsStraightAlphaOver) {
  VelFontSetFontSize(4);
  VelFontSetColor(0x000000FF, 0);
  Canvas cv(4, 4);
  cv.px[0] = 0x80FF0000;  // half-covered red under an opaque blue glyph
  cv.px[3] = 0x40FFFFFF;  // outside the glyph: untouched
  VelFontDrawText(cv.Data(), "あ", 0, 0, cv.w, cv.h);
  EXPECT_EQ(cv.At(0, 0), 0xFF0000FFu);
  EXPECT_EQ(cv.At(3, 0), 0x40FFFFFFu);
}

// A text of n lines is 24n + 2(n - 1) px high, and a final line feed opens one more, empty line.
// "A\nあいう\n" therefore has three lines: 72 + 4 = 76 high, and 3 x 24 = 72 wide.
TEST_F(CellFaceTest, GetSizeCountsLinesAndTheWidestLine) {
  struct Case {
    const char* text;
    int w, h;
  } cases[] = {{"", 0, 24}, {"あい\nA", 48, 50}, {"A\nあいう\n", 72, 76}, {"\r\n\r\n", 0, 76}};
  for (const Case& c : cases) {
    int w = -1, h = -1;
    EXPECT_EQ(VelFontGetSize(c.text, &w, &h), 1);
    EXPECT_EQ(w, c.w) << c.text;
    EXPECT_EQ(h, c.h) << c.text;
  }
  // The non-zero start value proves that a failed measure writes 0 to the width instead of leaving
  // it alone.
  int w = 7, h = 7;
  EXPECT_EQ(VelFontGetSize(nullptr, &w, &h), 0);
  EXPECT_EQ(w, 0);
}

TEST_F(CellFaceTest, NullBufferOrTextFails) {
  EXPECT_EQ(VelFontDrawText(nullptr, "あ", 0, 0, 10, 10), 0);
  Canvas cv(4, 4);
  EXPECT_EQ(VelFontDrawText(cv.Data(), nullptr, 0, 0, 4, 4), 0);
}

// Glyphs cut at every edge of the lock (ASan watches the exact-size buffer).
TEST_F(CellFaceTest, DrawsAreClippedToTheLock) {
  VelFontSetFontSize(8);
  VelFontSetEffect(3);
  // The pairs cover partial cuts at the corners and draws that miss the buffer altogether. Missing
  // it is still a success, so the return value stays 1.
  for (auto [x, y] : {std::pair{-6, -6}, {7, 7}, {-100, 0}, {0, 100}, {9, -3}}) {
    Canvas cv(10, 10);
    ASSERT_EQ(VelFontDrawText(cv.Data(), "あい", x, y, cv.w, cv.h), 1);
  }
  VelFontSetEffect(0);
  Canvas cv(10, 10);
  // At size 8 the box is 7 x 7. From -4 it spans -4 to 2, leaving 3 x 3 = 9 pixels; from 6 it
  // spans 6 to 12, leaving columns and rows 6 to 9, or 16 pixels.
  VelFontDrawText(cv.Data(), "あ", -4, -4, cv.w, cv.h);
  VelRect ink = cv.Ink();
  EXPECT_EQ(ink.right, 3);
  EXPECT_EQ(ink.bottom, 3);
  EXPECT_EQ(cv.InkCount(), 9);
  Canvas cv2(10, 10);
  VelFontDrawText(cv2.Data(), "あ", 6, 6, cv2.w, cv2.h);
  EXPECT_EQ(cv2.InkCount(), 16);
  EXPECT_EQ(cv2.At(9, 9), 0xFFFFFFFFu);
}

// The work thread may draw (under the render lock) while the main thread changes the font; the
// family serialises itself, so a draw sees one consistent state.
TEST_F(CellFaceTest, DrawsFromTwoThreadsSeeOneStateEach) {
  VelHeadlessFontCellFace(0);  // the real face and its cache are the shared parts
  // Each pass draws into a canvas of its own, so the two threads share nothing but the font
  // module's state and cache.
  std::thread worker([] {
    for (int i = 0; i < 200; ++i) {
      Canvas cv(64, 32);
      VelFontDrawText(cv.Data(), "漢字A", 0, 0, cv.w, cv.h);
      int w = 0, h = 0;
      VelFontGetSize("あい", &w, &h);
    }
  });
  // Sizes run from 8 to 31 and effects from 0 to 3, so the worker keeps meeting changed settings.
  for (int i = 0; i < 200; ++i) {
    VelFontSetFontSize(8 + i % 24);
    VelFontSetEffect(i % 4);
    VelFontSetColor(static_cast<uint32_t>(i), 0);
  }
  // The join must come before the last check, which needs the size of 24 to be final: two
  // full-width characters then measure 48.
  worker.join();
  VelFontSetFontSize(24);
  int w = 0, h = 0;
  VelFontGetSize("あい", &w, &h);
  EXPECT_EQ(w, 48);
}

// Adds a 320 x 240 renderer to the cell face, because text sprites are created against a render
// handle.
class TextSpriteTest : public CellFaceTest {
 protected:
  void SetUp() override {
    CellFaceTest::SetUp();
    InitVel(320, 240);
    render_ = VelRenderInit();
    ASSERT_NE(render_, 0u);
  }
  VelHandle render_ = 0;
};

// The sprite is the measured text plus the effect's step on both axes: 48 + 4 by 50 + 4 for effect
// 3. Empty text measures 0 wide, yet its sprite is 1 px wide and one line high.
TEST_F(TextSpriteTest, CreateTextFitsTheTextAndItsEffect) {
  VelFontSetEffect(3);
  VelHandle s = VelSpriteCreateText(render_, "あい\nA", 10, -1);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(VelSpriteGetWidth(s), 48 + 4);
  EXPECT_EQ(VelSpriteGetHeight(s), 50 + 4);
  VelSpriteInfo info{};
  ASSERT_EQ(VelSpriteGetInfo(s, &info), 1);
  EXPECT_EQ(info.dwWord[27], static_cast<uint32_t>(VEL_SPRITE_TEXT));
  VelFontSetEffect(0);
  VelHandle e = VelSpriteCreateText(render_, "", 10, -1);
  ASSERT_NE(e, 0u);
  EXPECT_EQ(VelSpriteGetWidth(e), 1);
  EXPECT_EQ(VelSpriteGetHeight(e), 24);
  EXPECT_EQ(VelSpriteCreateText(0, "A", 10, -1), 0u);
  EXPECT_EQ(VelSpriteCreateText(render_, nullptr, 10, -1), 0u);
}

// Unlike a plain draw, a text sprite does break lines. The second starts at 24 + 2 = 26, so row 25
// is gap, and its box ends at column 22 of 24.
TEST_F(TextSpriteTest, TextLinesAreSizePlusTwoApart) {
  VelHandle s = VelSpriteCreateText(render_, "A\nあ", 10, -1);
  int w = 0, h = 0;
  // The lock reports the size, and pixel (x, y) is found at y * w + x.
  uint32_t* px = VelSpriteLock(s, &w, &h);
  ASSERT_NE(px, nullptr);
  ASSERT_EQ(w, 24);
  ASSERT_EQ(h, 50);
  EXPECT_EQ(px[0], 0xFFFFFFFFu);
  EXPECT_EQ(px[10], 0xFFFFFFFFu);
  EXPECT_EQ(px[11], 0u) << "A's box is 11 px wide";
  EXPECT_EQ(px[23 * w], 0u) << "the box less 1 px";
  EXPECT_EQ(px[26 * w + 22], 0xFFFFFFFFu) << "second line at y 26";
  EXPECT_EQ(px[25 * w], 0u);
  VelSpriteUnlock(s);
}

// The pen is relative to the sprite. A's box would reach x 41 and y 53 in a 40 x 40 sprite, so it
// is cut at the edges and the call still succeeds.
TEST_F(TextSpriteTest, CreateTextExDrawsIntoAnExistingSprite) {
  VelHandle s = VelSpriteCreate(render_, 40, 40, 10);
  ASSERT_EQ(VelSpriteCreateTextEx(s, "A", 30, 30, -1), 1);
  int w = 0, h = 0;
  uint32_t* px = VelSpriteLock(s, &w, &h);
  EXPECT_EQ(px[30 * w + 30], 0xFFFFFFFFu);
  EXPECT_EQ(px[29 * w + 30], 0u);
  VelSpriteUnlock(s);
  EXPECT_EQ(VelSpriteCreateTextEx(0, "A", 0, 0, -1), 0);
  VelHandle info = VelSpriteInfoCreate(nullptr, 10, 10, 0);
  EXPECT_EQ(VelSpriteCreateTextEx(info, "A", 0, 0, -1), 0) << "cannot be locked";
}

}  // namespace
