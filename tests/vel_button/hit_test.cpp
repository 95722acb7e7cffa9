// Hit tests agree with what the compositor draws; the foreground query follows its order.
#include <vel/vel.h>
#include "tests/vel_render/render_test_util.h"

namespace {

using render_test::RenderFixture;
using render_test::Solid;

// The first test holds VelSpriteHit against composed pixels over many poses, and the second pins
// exact edges worked out by hand. The last two cover the foreground query and clipped copies.
class HitTest : public RenderFixture {};

struct Pose {
  const char* what;
  float scale;
  float rx, ry, rz;
  int cx, cy;  // centre offset
};

// Every pixel the compositor fills completely is a hit, every untouched one a miss (pixels
// on the bilinear edge may go either way).
TEST_F(HitTest, HitMatchesTheComposedPixels) {
  const Pose poses[] = {
      {"plain", 1, 0, 0, 0, 0, 0},         {"scale 2", 2, 0, 0, 0, 0, 0},
      {"scale 0.5", 0.5f, 0, 0, 0, 0, 0}, {"z 30", 1, 0, 0, 30, 0, 0},
      {"z 90 scaled", 1.5f, 0, 0, 90, 0, 0}, {"x 60", 1, 60, 0, 0, 0, 0},
      {"y 50 z 20", 1, 0, 50, 20, 0, 0},  {"x 40 off centre", 1.2f, 40, 0, 10, 8, -4},
  };
  for (const Pose& p : poses) {
    VelHandle s = Solid(40, 24, 0xFFFFFFFF, 10, 60, 48);
    VelSpriteSetScale(s, p.scale);
    VelSpriteSetRotateExFloat(s, p.rx, p.ry, p.rz);
    VelSpriteSetCenterOffset(s, p.cx, p.cy);
    Compose();
    int full = 0, empty = 0;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        uint32_t px = At(x, y);
        int hit = VelSpriteHit(s, x, y, 0);
        // The composed pixel carries no alpha, so full white reads 0xFFFFFF. A value between that
        // and 0 is an edge pixel and is skipped.
        if (px == 0xFFFFFF) {
          ++full;
          ASSERT_EQ(hit, 1) << p.what << " at " << x << "," << y;
        } else if (px == 0) {
          ++empty;
          ASSERT_EQ(hit, 0) << p.what << " at " << x << "," << y;
        }
      }
    }
    // Without these counts a pose that drew nothing would pass. Even scale 0.5 still covers 20 x
    // 12 = 240 pixels.
    EXPECT_GT(full, 50) << p.what;
    EXPECT_GT(empty, 50) << p.what;
    VelSpriteRelease(render_, s);
  }
}

TEST_F(HitTest, EdgesOfAScaledAndARotatedSprite) {
  // 20 x 10 at (50, 40), scale 2 about its centre (60, 45): [40, 80) x [35, 55).
  VelHandle s = Solid(20, 10, 0xFFFFFFFF, 10, 50, 40);
  VelSpriteSetScale(s, 2);
  struct P { int x, y, hit; };
  // The points come in pairs, one on each side of an edge. Left and top edges are inside, right
  // and bottom ones outside: x 40 hits and x 80 misses.
  const P scaled[] = {{40, 45, 1}, {39, 45, 0}, {79, 45, 1}, {80, 45, 0},
                      {60, 35, 1}, {60, 34, 0}, {60, 54, 1}, {60, 55, 0}};
  for (const P& p : scaled) EXPECT_EQ(VelSpriteHit(s, p.x, p.y, 0), p.hit) << p.x << "," << p.y;
  // Turned 90 degrees about z (scale 1): [55, 65) x [35, 55).
  VelSpriteSetScale(s, 1);
  VelSpriteSetRotateEx(s, 0, 0, 90);
  const P turned[] = {{55, 45, 1}, {54, 45, 0}, {64, 45, 1}, {65, 45, 0},
                      {60, 35, 1}, {60, 34, 0}, {60, 54, 1}, {60, 55, 0}};
  for (const P& p : turned) EXPECT_EQ(VelSpriteHit(s, p.x, p.y, 0), p.hit) << p.x << "," << p.y;
  // Tilted about x by 89.9 degrees: seen edge-on, nearly nothing is left to hit.
  VelSpriteSetRotateExFloat(s, 89.9f, 0, 0);
  // Upright, y 40 is the sprite's top row. Tilted, the half height of 5 shrinks to about 5 x cos
  // 89.9 = 0.009 around y 45, so the point lies well outside.
  EXPECT_EQ(VelSpriteHit(s, 60, 40, 0), 0);
  // Hidden, 0 and released sprites never hit.
  VelSpriteSetRotateEx(s, 0, 0, 0);
  // This hit comes first so that the misses below are due to hiding and releasing, not to a
  // leftover tilt.
  EXPECT_EQ(VelSpriteHit(s, 55, 45, 0), 1);
  VelSpriteViewCtrl(s, 0);
  EXPECT_EQ(VelSpriteHit(s, 55, 45, 0), 0);
  EXPECT_EQ(VelSpriteHit(0, 55, 45, 0), 0);
  VelSpriteRelease(render_, s);
  EXPECT_EQ(VelSpriteHit(s, 55, 45, 0), 0);
}

TEST_F(HitTest, ForegroundIsTheNearestDrawnSprite) {
  VelHandle back = Solid(50, 50, 0xFFFF0000, 20, 10, 10);
  VelHandle front = Solid(20, 20, 0xFF00FF00, 10, 20, 20);
  VelHandle same_later = Solid(10, 10, 0xFF0000FF, 10, 22, 22);
  EXPECT_EQ(VelSpriteGetForeground(12, 12, 0), back);
  EXPECT_EQ(VelSpriteGetForeground(21, 21, 0), front);
  EXPECT_EQ(VelSpriteGetForeground(25, 25, 0), same_later) << "equal priority: the later one is in front";
  VelSpriteSetColor(same_later, 0x00FFFFFF);
  EXPECT_EQ(VelSpriteGetForeground(25, 25, 0), front) << "alpha 0 is not drawn";
  VelSpriteViewCtrl(front, 0);
  // same_later still has alpha 0 and front is now hidden, so the query falls through to back.
  EXPECT_EQ(VelSpriteGetForeground(25, 25, 0), back);
  EXPECT_EQ(VelSpriteGetForeground(100, 100, 0), 0u);
}

TEST_F(HitTest, CopySpriteToSpriteIsClipped) {
  VelHandle src = VelSpriteCreate(render_, 4, 3, 0);
  uint32_t* sp = VelSpriteLock(src, nullptr, nullptr);
  for (int i = 0; i < 12; ++i) sp[i] = 0x80000000u + i;
  VelSpriteUnlock(src);
  VelHandle dst = VelSpriteCreate(render_, 3, 3, 0);
  VelCopySpriteToSpriteRGB(dst, 1, 1, src, 0, 0, 4, 3);
  const uint32_t* dp = VelSpriteLock(dst, nullptr, nullptr);
  // From (1, 1) only 2 x 2 pixels fit: source pixels 0, 1, 4 and 5 land at 4, 5, 7 and 8, top byte
  // included.
  const uint32_t want[9] = {0, 0, 0, 0, 0x80000000u, 0x80000001u, 0, 0x80000004u, 0x80000005u};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(dp[i], want[i]) << i;
  // Negative and huge boxes stay inside both images.
  VelCopySpriteToSpriteRGB(dst, -2, -2, src, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF);
  // Cutting 2 off the left and top moves the source start as well: pixel (2, 2) is 2 x 4 + 2 = 10,
  // or 0x0A.
  EXPECT_EQ(dp[0], 0x8000000Au);
  EXPECT_EQ(dp[1], 0x8000000Bu);
  // Neither call has anything to copy, with a source box wholly outside the image and then a
  // source of 0; they only have to return.
  VelCopySpriteToSpriteRGB(dst, 0, 0, src, -5, -5, 3, 3);
  VelCopySpriteToSpriteRGB(dst, 0, 0, 0, 0, 0, 3, 3);
}

}  // namespace
