// StretchImage: nearest and bilinear resampling of a whole picture to the destination's size.
#include <gtest/gtest.h>

#include <vector>

#include <vel/vel.h>
#include "tests/vel_filter/filter_fixture.h"

namespace {

using filter_test::Pixels;

class Stretch : public filter_test::FilterFixture {
};

const Pixels k2x2 = {0xFF102030, 0x80405060, 0x00000000, 0xFFFFFFFF};

TEST_F(Stretch, NearestDoublesEachPixelExactly) {
  const VelHandle src = Make(2, 2, k2x2);
  const VelHandle dst = Make(4, 4, Pixels(16, 0x12345678));
  ASSERT_EQ(StretchImage(dst, src, 1), 1);
  const Pixels want = {0xFF102030, 0xFF102030, 0x80405060, 0x80405060, 0xFF102030, 0xFF102030,
                       0x80405060, 0x80405060, 0x00000000, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF,
                       0x00000000, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF};
  EXPECT_EQ(Get(dst), want);
  // Shrinking by nearest takes the pixel under each destination centre.
  const VelHandle small = Make(1, 1, {0});
  ASSERT_EQ(StretchImage(small, dst, 1), 1);
  EXPECT_EQ(Get(small), Pixels{0xFFFFFFFF}) << "centre (2, 2) of the 4x4";
}

TEST_F(Stretch, BilinearKeepsFlatColourAndBlendsPremultiplied) {
  const VelHandle flat = Make(3, 2, Pixels(6, 0xC0336699));
  const VelHandle big = Make(7, 5, Pixels(35, 0));
  ASSERT_EQ(StretchImage(big, flat, 0), 1);
  EXPECT_EQ(Get(big), Pixels(35, 0xC0336699)) << "a flat picture stays flat";

  // Opaque red beside transparent green: the blend between them is red with half the alpha,
  // never a green tint from the invisible pixel.
  const VelHandle edge = Make(2, 1, {0xFFFF0000, 0x0000FF00});
  const VelHandle wide = Make(4, 1, Pixels(4, 0));
  ASSERT_EQ(StretchImage(wide, edge, 0), 1);
  const Pixels out = Get(wide);
  EXPECT_EQ(out[0], 0xFFFF0000u) << "the edge is clamped";
  EXPECT_EQ(out[3], 0x00000000u);
  for (uint32_t p : {out[1], out[2]}) {
    EXPECT_EQ(p & 0x0000FFFF, 0u) << std::hex << p;
    EXPECT_EQ(p >> 16 & 0xFF, p >> 24 ? 0xFFu : 0u) << std::hex << p;
  }
  EXPECT_EQ(out[1] >> 24, 0xBFu) << "3/4 of the way to red (191.25)";
  EXPECT_EQ(out[2] >> 24, 0x40u);

  // Same size: an exact copy of opaque pixels.
  const VelHandle a = Make(2, 2, {0xFF010203, 0xFF040506, 0xFF070809, 0xFF0A0B0C});
  const VelHandle b = Make(2, 2, Pixels(4, 0));
  ASSERT_EQ(StretchImage(b, a, 0), 1);
  EXPECT_EQ(Get(b), Get(a));
}

TEST_F(Stretch, OtherParametersActAsBilinearAndBadHandlesDoNothing) {
  const VelHandle src = Make(2, 1, {0xFF000000, 0xFFFFFFFF});
  const VelHandle d0 = Make(4, 1, Pixels(4, 0));
  const VelHandle d7 = Make(4, 1, Pixels(4, 0));
  ASSERT_EQ(StretchImage(d0, src, 0), 1);
  ASSERT_EQ(StretchImage(d7, src, 7), 1);
  ASSERT_EQ(StretchImage(d7, src, -2), 1);
  EXPECT_EQ(Get(d7), Get(d0));
  int lines = 0;
  for (const auto& l : Logs()) lines += l.text.find("StretchImage: parameter") != std::string::npos;
  EXPECT_LE(lines, 1) << "logged once";
  EXPECT_EQ(StretchImage(0, src, 0), 0);
  EXPECT_EQ(StretchImage(d0, 0, 0), 0);
  const VelHandle info = VelSpriteInfoCreate(nullptr, 3, 3, 0);
  EXPECT_EQ(StretchImage(info, src, 0), 0);
  // The source may be the destination: the picture is read before it is written.
  const VelHandle self = Make(2, 1, {0xFF000000, 0xFFFFFFFF});
  ASSERT_EQ(StretchImage(self, self, 1), 1);
  EXPECT_EQ(Get(self), (Pixels{0xFF000000, 0xFFFFFFFF}));
}

}  // namespace
