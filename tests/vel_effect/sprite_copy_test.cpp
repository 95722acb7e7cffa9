// VelSpriteCopy: exact at equal size, the cell grid scaled with the picture, info sources, and
// the refusals.
#include <vector>

#include "tests/vel_effect/effect_test_util.h"

namespace {

using render_test::RenderFixture;

class SpriteCopyTest : public RenderFixture {};

// A 32 x 16 sheet of two 16 x 16 cells: left cell opaque red with a see-through dot, right
// cell half-transparent blue.
VelHandle Sheet(VelHandle render) {
  VelHandle s = VelSpriteCreate(render, 32, 16, 50);
  // VelPaintRect holds x, y, width and height, while VelRect holds left, top, right and bottom, so
  // {16, 0, 16, 16} here is the same cell as {16, 0, 32, 16} in a VelRect.
  VelPaintRect left{0, 0, 16, 16}, right{16, 0, 16, 16}, dot{3, 3, 1, 1};
  VelSpritePaint(s, &left, 0xFFFF0000);
  VelSpritePaint(s, &right, 0x800000FF);
  // Painted last because the dot lies inside the left cell, which would otherwise cover it.
  VelSpritePaint(s, &dot, 0x00123456);
  VelSpriteSetRect(s, nullptr);
  VelSpriteSetOffsetRect(s, 16, 16);
  VelRect cell{0, 0, 16, 16};
  VelSpriteSetRect(s, &cell);
  return s;
}

TEST_F(SpriteCopyTest, EqualSizeIsAnExactCopyWithTheSameCells) {
  VelHandle src = Sheet(render_);
  VelHandle c = VelSpriteCopy(render_, src, nullptr, 32, 16, 7);
  ASSERT_NE(c, 0u);
  int w = 0, h = 0;
  // The two locks give the begin and end of one range of 512 pixels, so both must return the same
  // address. Holding the pixels in a vector lets src be unlocked before the copy is locked.
  std::vector<uint32_t> a(VelSpriteLock(src, &w, &h), VelSpriteLock(src, nullptr, nullptr) + 32 * 16);
  VelSpriteUnlock(src);
  const uint32_t* b = VelSpriteLock(c, &w, &h);
  ASSERT_EQ(w, 32);
  ASSERT_EQ(h, 16);
  for (int i = 0; i < 32 * 16; ++i) ASSERT_EQ(b[i], a[i]) << i;
  VelSpriteUnlock(c);
  VelSpriteInfo info{};
  ASSERT_EQ(VelSpriteGetInfo(c, &info), 1);
  EXPECT_EQ(info.dwWord[0], 0u) << "hidden";
  EXPECT_EQ(info.dwWord[13], 7u);
  EXPECT_EQ(info.dwWord[9], 16u);
  EXPECT_EQ(info.dwWord[10], 16u);
  // Moving to column 1 shows that the copy carries the grid and not just the current cell: 1 * 16
  // gives left 16, and one cell width more gives right 32.
  VelSpriteRectSetPos(c, 1, 0);
  VelRect r{};
  VelSpriteGetRect(c, &r);
  EXPECT_EQ(r.left, 16);
  EXPECT_EQ(r.right, 32);
  VelSpriteRelease(render_, c);
  VelSpriteRelease(render_, src);
}

TEST_F(SpriteCopyTest, HalfSizeScalesTheCellsAndBlendsOverPremultipliedPixels) {
  VelHandle src = Sheet(render_);
  VelHandle c = VelSpriteCopy(render_, src, nullptr, 16, 8, 7);
  ASSERT_NE(c, 0u);
  // Width and height are those of the current cell, not of the 16 x 8 sheet: 16 * 16 / 32 = 8
  // across and 16 * 8 / 16 = 8 down.
  EXPECT_EQ(VelSpriteGetWidth(c), 8);
  EXPECT_EQ(VelSpriteGetHeight(c), 8);
  VelSpriteRectSetPos(c, 1, 0);
  VelRect r{};
  VelSpriteGetRect(c, &r);
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.right, 16);
  int w = 0, h = 0;
  const uint32_t* px = VelSpriteLock(c, &w, &h);
  ASSERT_EQ(w, 16);
  // Inside each cell the colour is kept: no dark fringe from transparent neighbours.
  EXPECT_EQ(px[5 * 16 + 5] & 0xFFFFFFu, 0xFF0000u);
  // Pixel (12, 5) lies in the scaled right cell. Its blue must stay 0xFF beside alpha 0x80, so the
  // result is stored as straight colour, not multiplied by alpha.
  EXPECT_EQ(px[5 * 16 + 12] >> 24, 0x80u);
  EXPECT_EQ(px[5 * 16 + 12] & 0xFFFFFFu, 0x0000FFu);
  VelSpriteUnlock(c);
  VelSpriteRelease(render_, c);
  VelSpriteRelease(render_, src);
}

TEST_F(SpriteCopyTest, InfoSourcesBadRectsAndSizes) {
  VelHandle info = VelSpriteInfoCreate(nullptr, 64, 32, 10);
  VelHandle ic = VelSpriteCopy(render_, info, nullptr, 32, 16, 3);
  ASSERT_NE(ic, 0u);
  EXPECT_EQ(VelSpriteLock(ic, nullptr, nullptr), nullptr) << "an info copy has no pixels";
  VelSpriteInfo i{};
  VelSpriteGetInfo(ic, &i);
  EXPECT_EQ(i.dwWord[27], static_cast<uint32_t>(VEL_SPRITE_INFO));
  EXPECT_EQ(i.dwWord[7], 32u);
  VelHandle src = Sheet(render_);
  // On the 32 x 16 sheet, outside ends one row too low, empty has no width and negative starts
  // left of the picture. row is valid, so the later refusals come from the size or the handle
  // alone.
  const VelRect outside{0, 8, 32, 17}, empty{4, 4, 4, 8}, negative{-1, 0, 8, 8}, row{16, 0, 32, 16};
  EXPECT_EQ(VelSpriteCopy(render_, src, &outside, 8, 8, 0), 0u);
  EXPECT_EQ(VelSpriteCopy(render_, src, &empty, 8, 8, 0), 0u);
  EXPECT_EQ(VelSpriteCopy(render_, src, &negative, 8, 8, 0), 0u);
  EXPECT_EQ(VelSpriteCopy(render_, src, &row, 0, 8, 0), 0u);
  EXPECT_EQ(VelSpriteCopy(render_, src, &row, 8, 8193, 0), 0u);
  EXPECT_EQ(VelSpriteCopy(render_, 0, &row, 8, 8, 0), 0u);
  EXPECT_EQ(VelSpriteCopy(0, src, &row, 8, 8, 0), 0u);
  // The rect and the target are both 16 x 16, so nothing is scaled and pixel 0 is sheet pixel (16,
  // 0). A copy that ignored the rect would start with red.
  VelHandle part = VelSpriteCopy(render_, src, &row, 16, 16, 0);
  ASSERT_NE(part, 0u);
  const uint32_t* px = VelSpriteLock(part, nullptr, nullptr);
  EXPECT_EQ(px[0], 0x800000FFu) << "the rect's own pixels";
  VelSpriteUnlock(part);
  for (VelHandle h : {info, ic, src, part}) VelSpriteRelease(render_, h);
}

}  // namespace
