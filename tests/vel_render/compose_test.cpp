// The compositor: exact pixels where the maths is exact, tolerances where it is bilinear.
#include <cmath>
#include <cstring>
#include <random>

#include "tests/vel_render/render_test_util.h"

namespace {

using render_test::Mul;
using render_test::RenderFixture;
using render_test::Solid;

class ComposeTest : public RenderFixture {};

uint32_t Rgb(uint32_t p) { return p & 0xFFFFFFu; }
uint32_t C(uint32_t p, int sh) { return (p >> sh) & 255u; }

TEST_F(ComposeTest, EmptySceneIsBlackAndOpaqueCopyIsExact) {
  Compose();
  EXPECT_EQ(At(0, 0), 0u);
  VelHandle s = VelSpriteCreate(render_, 7, 5, 0);
  uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
  for (int i = 0; i < 35; ++i) px[i] = 0xFF000000u | (i * 0x9E3779B1u >> 8);
  VelSpriteUnlock(s);
  VelSpriteSetPos(s, 10, 20, 0);
  Compose();
  EXPECT_EQ(At(10, 20), 0u) << "hidden until shown";
  VelSpriteViewCtrl(s, 1);
  Compose();
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(At(10 + x, 20 + y), Rgb(px[y * 7 + x])) << x << "," << y;
  EXPECT_EQ(At(9, 20), 0u);
  EXPECT_EQ(At(17, 20), 0u);
  // Partly off screen: clipped, not wrapped.
  VelSpriteSetPos(s, -3, kH - 2, 0);
  Compose();
  EXPECT_EQ(At(0, kH - 2), Rgb(px[3]));
  EXPECT_EQ(At(3, kH - 1), Rgb(px[7 + 6]));
}

TEST_F(ComposeTest, OverModulateAddAndOurModesAreExact) {
  const uint32_t bg = 0xFF3060C0;
  Solid(kW, kH, bg, 100);
  struct Case {
    int mode;
    uint32_t pixel, colour;
  };
  const Case cases[] = {
      {0, 0x80FF0000, 0xFFFFFFFF}, {1, 0xFF20A040, 0x80FFFFFF}, {0, 0xFFFFFFFF, 0xC0FF8040},
      {2, 0xFF404040, 0xFFFFFFFF}, {2, 0xFFC0C0C0, 0x80FFFFFF}, {3, 0xFF204080, 0xFFFFFFFF},
      {3, 0x80FFFFFF, 0xFF80FF80}, {4, 0xFF808080, 0xFFFFFFFF}, {4, 0x80FF0000, 0xC0FFFFFF},
      {5, 0xFF808080, 0xFFFFFFFF}, {5, 0x40FF00FF, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    VelHandle s = Solid(4, 4, c.pixel, 10, 5, 5);
    VelSpriteSetColor(s, c.colour);
    VelSpriteSetRenderMode(s, c.mode);
    Compose();
    // Premultiply with the colour's RGB, then scale by its alpha (the opacity).
    uint32_t a = c.pixel >> 24, op = c.colour >> 24;
    uint32_t sa = Mul(a, op);
    uint32_t want = 0;
    for (int sh = 0; sh <= 16; sh += 8) {
      uint32_t sc = Mul(Mul(Mul(C(c.pixel, sh), C(c.colour, sh)), a), op), d = C(bg, sh), r;
      switch (c.mode) {
        case 2: r = std::min(255u, sc + d); break;
        case 3: r = d > sc ? d - sc : 0; break;
        case 4: r = Mul(d, sc + 255 - sa); break;
        case 5: r = sc + Mul(d, 255 - sc); break;
        default: r = sc + Mul(d, 255 - sa); break;
      }
      want |= r << sh;
    }
    EXPECT_EQ(At(6, 6), want) << "mode " << c.mode << " pixel " << std::hex << c.pixel << " colour " << c.colour;
    EXPECT_EQ(At(4, 4), Rgb(bg));
    VelSpriteRelease(render_, s);
  }
}

TEST_F(ComposeTest, OrderFollowsPriorityThenCreation) {
  Solid(10, 10, 0xFF0000FF, 50, 0, 0);   // blue, far
  Solid(10, 10, 0xFF00FF00, 20, 5, 0);   // green, nearer
  Solid(10, 10, 0xFFFF0000, 20, 8, 0);   // red, same priority, created later: in front
  VelHandle near = Solid(2, 2, 0xFFFFFFFF, 1, 9, 0);  // nearest, hidden below
  Compose();
  EXPECT_EQ(At(2, 0), 0x0000FFu);
  EXPECT_EQ(At(6, 0), 0x00FF00u);
  EXPECT_EQ(At(9, 1), 0xFFFFFFu);
  EXPECT_EQ(At(12, 0), 0xFF0000u);
  VelSpriteViewCtrl(near, 0);
  Compose();
  EXPECT_EQ(At(9, 1), 0xFF0000u);
  VelSpriteChangePriority(near, 0);
  VelSpriteViewCtrl(near, 1);
  VelSpriteSetColor(near, 0x00FFFFFF);  // alpha 0: skipped
  Compose();
  EXPECT_EQ(At(9, 1), 0xFF0000u);
}

TEST_F(ComposeTest, RectAndCellsPickThePartDrawn) {
  // A 4 x 2 sheet of 8 x 6 cells, each its own colour.
  VelHandle s = VelSpriteCreate(render_, 32, 12, 0);
  auto cell = [](int cx, int cy) { return 0xFF000000u | (cx * 60 + 10) << 16 | (cy * 200 + 20) << 8 | 0x33; };
  for (int cy = 0; cy < 2; ++cy)
    for (int cx = 0; cx < 4; ++cx) {
      VelPaintRect b{cx * 8, cy * 6, 8, 6};
      VelSpritePaint(s, &b, cell(cx, cy));
    }
  VelRect r{0, 0, 8, 6};
  VelSpriteSetRect(s, &r);
  VelSpriteSetPos(s, 30, 40, 0);
  VelSpriteViewCtrl(s, 1);
  VelSpriteRectSetPos(s, 2, 1);
  Compose();
  EXPECT_EQ(At(30, 40), Rgb(cell(2, 1)));
  EXPECT_EQ(At(37, 45), Rgb(cell(2, 1)));
  EXPECT_EQ(At(38, 40), 0u) << "only the rect is drawn";
  EXPECT_EQ(At(30, 46), 0u);
  // A rect reaching past the image: the outside is transparent, the inside in place.
  VelRect over{28, 8, 36, 14};
  VelSpriteSetRect(s, &over);
  Compose();
  EXPECT_EQ(At(30, 40), Rgb(cell(3, 1)));
  EXPECT_EQ(At(34, 40), 0u);
  EXPECT_EQ(At(30, 44), 0u);
  VelRect empty{5, 5, 5, 5};
  VelSpriteSetRect(s, &empty);
  Compose();
  EXPECT_EQ(At(30, 40), 0u);
}

TEST_F(ComposeTest, OffsetPositionAdds) {
  VelHandle s = Solid(2, 2, 0xFFFFFFFF, 0, 10, 10);
  VelSpriteSetOffsetPos(s, 5, -3);
  VelSpriteMovePos(s, 1, 1, 0);
  Compose();
  EXPECT_EQ(At(16, 8), 0xFFFFFFu);
  EXPECT_EQ(At(11, 11), 0u);
}

TEST_F(ComposeTest, ScaleAndRotationAreBilinearAboutThePivot) {
  // A 20 x 10 sprite, left half red, right half blue, centred at (80, 60).
  VelHandle s = VelSpriteCreate(render_, 20, 10, 0);
  VelPaintRect left{0, 0, 10, 10}, right{10, 0, 10, 10};
  VelSpritePaint(s, &left, 0xFFFF0000);
  VelSpritePaint(s, &right, 0xFF0000FF);
  VelSpriteSetPos(s, 70, 55, 0);
  VelSpriteViewCtrl(s, 1);

  VelSpriteSetScale(s, 2.0f);  // now 40 x 20 about (80, 60)
  Compose();
  EXPECT_EQ(At(65, 60), 0xFF0000u);
  EXPECT_EQ(At(95, 60), 0x0000FFu);
  EXPECT_EQ(At(80, 45), 0u) << "above the scaled sprite";
  EXPECT_EQ(At(58, 60), 0u);

  VelSpriteSetScale(s, 1.0f);
  VelSpriteSetRotateEx(s, 0, 0, 90);  // clockwise: red on top, blue below
  Compose();
  EXPECT_EQ(At(80, 53), 0xFF0000u);
  EXPECT_EQ(At(80, 67), 0x0000FFu);
  EXPECT_EQ(At(72, 60), 0u);

  // Moving the pivot turns the sprite about another point.
  VelSpriteSetCenterOffset(s, -10, 0);  // pivot = left edge centre (70, 60)
  Compose();
  EXPECT_EQ(At(70, 65), 0xFF0000u);
  EXPECT_EQ(At(70, 75), 0x0000FFu);

  // 45 degrees: the boundary between halves is soft (bilinear), the interior exact.
  VelSpriteSetCenterOffset(s, 0, 0);
  VelSpriteSetRotateExFloat(s, 0, 0, 45);
  Compose();
  // Pixel (79, 60)'s centre maps onto the source's x = 10 boundary: half red, half blue.
  uint32_t mid = At(79, 60);
  EXPECT_NEAR(static_cast<int>(C(mid, 16)), 128, 8);
  EXPECT_NEAR(static_cast<int>(C(mid, 0)), 128, 8);
  EXPECT_EQ(At(80, 60), 0x0000FFu);
  EXPECT_EQ(At(76, 56), 0xFF0000u);
}

TEST_F(ComposeTest, TiltIsDrawnInPerspective) {
  VelHandle s = Solid(40, 40, 0xFFFFFFFF, 0, 60, 40);
  VelSpriteSetRotateExFloat(s, 60, 0, 0);
  Compose();
  std::vector<uint32_t> f = FrameCopy();
  int top = kH, bottom = -1, lit_top_w = 0, lit_bottom_w = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (C(f[y * kW + x], 8) > 128) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(bottom, top);
  int h = bottom - top + 1;
  EXPECT_GE(h, 16);  // about cos 60 x 40 = 20
  EXPECT_LE(h, 24);
  for (int x = 0; x < kW; ++x) {
    lit_top_w += C(f[top * kW + x], 8) > 128;
    lit_bottom_w += C(f[bottom * kW + x], 8) > 128;
  }
  EXPECT_NE(lit_top_w, lit_bottom_w) << "the far edge is narrower than the near one";
  VelSpriteSetRotateExFloat(s, 90, 0, 0);  // edge-on: nothing visible, nothing breaks
  Compose();
}

TEST_F(ComposeTest, FiltersAndMosaicChangeWhatIsDrawn) {
  VelHandle s = VelSpriteCreate(render_, 16, 16, 0);
  uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
  for (int i = 0; i < 256; ++i) px[i] = 0xFF000000u | (i * 40503u & 0xFFFFFF);
  VelSpriteUnlock(s);
  VelSpriteViewCtrl(s, 1);
  uint32_t p0 = px[0] & 0xFFFFFF, p17 = px[17];
  VelSpriteSetOption(s, 3);
  Compose();
  EXPECT_EQ(At(0, 0), 0xFFFFFFu ^ p0);
  VelSpriteSetOption(s, 1);  // grey, then negative
  Compose();
  uint32_t y = (C(p17, 16) * 77 + C(p17, 8) * 150 + C(p17, 0) * 29 + 128) >> 8;
  EXPECT_EQ(At(1, 1), (255 - y) * 0x010101u);
  VelSpriteSetOption(s, 0);
  Compose();
  EXPECT_EQ(At(1, 1), Rgb(p17));
  VelSpriteSetOption(s, 0x105);  // 4 x 4 blocks
  Compose();
  for (int yy = 0; yy < 4; ++yy)
    for (int xx = 0; xx < 4; ++xx) EXPECT_EQ(At(xx, yy), At(0, 0));
  EXPECT_NE(At(0, 0), At(4, 0));
  // A set built in another order shows the same picture.
  std::vector<uint32_t> f1 = (VelSpriteSetOption(s, 2), VelSpriteSetOption(s, 0x305), Compose(), FrameCopy());
  VelSpriteSetOption(s, 0);
  VelSpriteSetOption(s, 0x305);
  VelSpriteSetOption(s, 2);
  VelSpriteSetOption(s, 0x105);
  Compose();
  EXPECT_EQ(FrameCopy(), f1);
}

TEST_F(ComposeTest, PixelChangesShowAfterUnlockAndPaint) {
  VelHandle s = Solid(4, 4, 0xFF102030, 0);
  Compose();
  EXPECT_EQ(At(1, 1), 0x102030u);
  VelPaintRect b{1, 1, 2, 2};
  VelSpritePaint(s, &b, 0xFFABCDEF);
  Compose();
  EXPECT_EQ(At(1, 1), 0xABCDEFu);
  EXPECT_EQ(At(0, 0), 0x102030u);
  uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
  px[0] = 0xFF00FF00;
  VelSpriteUnlock(s);
  Compose();
  EXPECT_EQ(At(0, 0), 0x00FF00u);
  VelPaintRect off{-10, -10, 5, 5};  // clipped away entirely
  VelSpritePaint(s, &off, 0);
  Compose();
  EXPECT_EQ(At(0, 0), 0x00FF00u);
}

TEST_F(ComposeTest, BackBufferCopyTakesThePresentedFrame) {
  Solid(kW, kH, 0xFF112233, 10);
  VelHeadlessStep(16);
  VelHandle copy = VelSpriteCreate(render_, 8, 4, 0);
  VelSpriteBackBafferCopy(copy);
  uint32_t* px = VelSpriteLock(copy, nullptr, nullptr);
  EXPECT_EQ(px[0], 0xFF112233u);
  EXPECT_EQ(px[31], 0xFF112233u);
  VelHandle big = VelSpriteCreate(render_, kW + 10, 2, 0);  // wider than the frame: clipped
  VelSpriteBackBafferCopy(big);
  px = VelSpriteLock(big, nullptr, nullptr);
  EXPECT_EQ(px[kW - 1], 0xFF112233u);
  EXPECT_EQ(px[kW], 0u);
}

TEST_F(ComposeTest, ThreadedBandsDrawWhatOneThreadDraws) {
  VelHandle s = VelSpriteCreate(render_, 300, 200, 0);
  uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
  for (int i = 0; i < 300 * 200; ++i) px[i] = (i * 2654435761u) | 0x80000000u;
  VelSpriteUnlock(s);
  VelSpriteSetPos(s, -70, -40, 0);
  VelSpriteSetRotateExFloat(s, 0, 0, 17);
  VelSpriteSetScale(s, 1.3f);
  VelSpriteViewCtrl(s, 1);
  for (int mode : {0, 4}) {
    VelSpriteSetRenderMode(s, mode);
    VelRenderSetThreads(1);
    Compose();
    std::vector<uint32_t> one = FrameCopy();
    VelRenderSetThreads(0);
    Compose();
    EXPECT_EQ(FrameCopy(), one) << "mode " << mode;
  }
}

// The SSE2 loops against their scalar references, over random pixels and odd lengths.
TEST(BlendLoopTest, Sse2MatchesScalarReference) {
  std::mt19937 rng(7);
  for (int n : {1, 3, 4, 7, 64, 1001}) {
    std::vector<uint32_t> straight(n), premul(n), dst(n);
    // Runs of see-through pixels that keep a colour, as in a cleared text picture.
    for (int i = 0; i < n; ++i) straight[i] = (i / 5) % 3 == 1 ? rng() & 0x00FFFFFFu : rng();
    for (uint32_t& v : dst) v = rng() | 0xFF000000u;
    for (uint32_t rgb : {0xFFFFFFu, 0x80FF40u, 0x000000u, 0x123456u}) {
      std::vector<uint32_t> a(n), b(n);
      int oa = VelRenderTestPremultiplyRow(0, a.data(), straight.data(), n, rgb);
      int ob = VelRenderTestPremultiplyRow(1, b.data(), straight.data(), n, rgb);
      ASSERT_EQ(a, b) << "premultiply n=" << n << " rgb=" << rgb;
      EXPECT_EQ(oa, ob);
      premul = a;
    }
    for (int mode : {3, 4, 5})
      for (uint32_t op : {255u, 128u, 1u, 0u}) {
        std::vector<uint32_t> a = dst, b = dst;
        VelRenderTestBlendRow(0, mode, a.data(), premul.data(), n, op);
        VelRenderTestBlendRow(1, mode, b.data(), premul.data(), n, op);
        ASSERT_EQ(a, b) << "mode " << mode << " n=" << n << " op=" << op;
      }
    for (uint32_t filters = 0; filters < 32; filters += 2) {
      std::vector<uint32_t> a = straight, b = straight;
      VelRenderTestFilterRow(0, filters, a.data(), n);
      VelRenderTestFilterRow(1, filters, b.data(), n);
      ASSERT_EQ(a, b) << "filters " << filters << " n=" << n;
    }
  }
  std::vector<uint32_t> opaque(9, 0xFF808080u), out(9);
  EXPECT_EQ(VelRenderTestPremultiplyRow(1, out.data(), opaque.data(), 9, 0xFFFFFF), 1);
  opaque[8] = 0xFE808080u;
  EXPECT_EQ(VelRenderTestPremultiplyRow(1, out.data(), opaque.data(), 9, 0xFFFFFF), 0);
}

}  // namespace
