// Cell animations on the manual clock: cells step per frame time, loop over the grid, restart,
// change pace, and end with their sprite.
#include "tests/vel_render/render_test_util.h"

namespace {

using render_test::RenderFixture;

// Attaches an animation to a sprite, steps the headless clock by hand and reads back both the cell
// number and the sprite's source rect, so a mismatch between the two shows up. SetUp builds the
// render target before it starts the headless run, and time moves forward only through
// VelHeadlessStep. The sheet of the first two tests is given as one cell plus a stride, and the
// animation's columns and rows follow from these and the image size.
class SpriteAnimationTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    ASSERT_EQ(VelHeadlessStart(), 1);
  }
  // A 48 x 32 sheet of 16 x 16 cells: three columns, two rows.
  VelHandle Sheet() {
    VelHandle s = VelSpriteCreate(render_, 48, 32, 0);
    const VelRect cell{0, 0, 16, 16};
    VelSpriteSetRect(s, &cell);
    VelSpriteSetOffsetRect(s, 16, 16);
    return s;
  }
  static VelRect Rect(VelHandle s) {
    VelRect r{};
    VelSpriteGetRect(s, &r);
    return r;
  }
};

TEST_F(SpriteAnimationTest, CellsAdvanceRowMajorAndLoop) {
  VelHandle s = Sheet();
  VelHandle a = VelAnimation(s, 1, 100);
  ASSERT_NE(a, 0u);
  struct Step {
    uint32_t advance;
    int cell, left, top;
  } steps[] = {
      {50, 0, 0, 0},   {50, 1, 16, 0},  {100, 2, 32, 0}, {100, 3, 0, 16},
      {199, 4, 16, 16}, {1, 5, 32, 16}, {100, 0, 0, 0},  {350, 3, 0, 16},
  };
  // The cell is the total time / 100, modulo 6. After +350 the clock stands at 950, nine cells on,
  // and 9 % 6 = 3 is column 0 of row 1, at (0, 16).
  for (const Step& st : steps) {
    VelHeadlessStep(st.advance);
    EXPECT_EQ(VelAnimationGetCell(a), st.cell) << "after +" << st.advance;
    const VelRect r = Rect(s);
    EXPECT_EQ(r.left, st.left);
    EXPECT_EQ(r.top, st.top);
    EXPECT_EQ(r.right - r.left, 16) << "the cell size stays";
  }
}

TEST_F(SpriteAnimationTest, ResetSetTimeAndRelease) {
  VelHandle s = Sheet();
  VelHandle a = VelAnimation(s, 1, 100);
  VelHeadlessStep(250);
  EXPECT_EQ(VelAnimationGetCell(a), 2);
  VelAnimationReset(a);
  EXPECT_EQ(VelAnimationGetCell(a), 0);
  EXPECT_EQ(Rect(s).left, 0) << "cell 0 at once";
  // The reset came 50 into cell 2. Had that remainder been kept, 99 more would already reach cell
  // 1.
  VelHeadlessStep(99);
  EXPECT_EQ(VelAnimationGetCell(a), 0) << "timing restarted at the reset";
  VelHeadlessStep(1);
  EXPECT_EQ(VelAnimationGetCell(a), 1);

  VelAnimationSetTime(a, 10);
  EXPECT_EQ(VelAnimationGetTime(a), 10);
  VelHeadlessStep(0);
  EXPECT_EQ(VelAnimationGetCell(a), 1) << "a new pace keeps the cell";
  VelHeadlessStep(10);
  EXPECT_EQ(VelAnimationGetCell(a), 2);
  VelAnimationSetTime(a, 0);
  EXPECT_EQ(VelAnimationGetTime(a), 10) << "non-positive times are ignored";

  VelSpriteRelease(render_, s);
  VelHeadlessStep(10);
  EXPECT_EQ(VelAnimationGetTime(a), 0) << "a released sprite ends its animation";
  EXPECT_EQ(VelAnimationGetCell(a), -1);
  VelAnimationRelease(a);  // stale: harmless

  VelHandle b = VelAnimation(Sheet(), 1, 100);
  VelAnimationRelease(b);
  EXPECT_EQ(VelAnimationGetTime(b), 0);
  // A zero sprite or a zero frame time gives no animation, only handle 0.
  EXPECT_EQ(VelAnimation(0, 1, 100), 0u);
  EXPECT_EQ(VelAnimation(Sheet(), 1, 0), 0u);
}

TEST_F(SpriteAnimationTest, ASpriteWithoutAGridStaysOnItsCell) {
  VelHandle s = VelSpriteCreate(render_, 40, 20, 0);
  VelHandle a = VelAnimation(s, 1, 10);
  VelHeadlessStep(55);
  EXPECT_EQ(VelAnimationGetCell(a), 0);
  EXPECT_EQ(Rect(s).right, 40);
  // A horizontal strip: a zero vertical stride keeps the first row.
  VelHandle strip = VelSpriteCreate(render_, 40, 20, 0);
  const VelRect cell{0, 0, 10, 20};
  VelSpriteSetRect(strip, &cell);
  VelSpriteSetOffsetRect(strip, 10, 0);
  VelHandle b = VelAnimation(strip, 1, 10);
  // 35 at 10 per cell is cell 3 of the four that fit in 40 pixels, so left is 3 * 10 = 30.
  VelHeadlessStep(35);
  EXPECT_EQ(VelAnimationGetCell(b), 3);
  EXPECT_EQ(Rect(strip).left, 30);
  EXPECT_EQ(Rect(strip).top, 0);
}

}  // namespace
