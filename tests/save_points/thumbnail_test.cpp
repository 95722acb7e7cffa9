// Screen thumbnails on small known frames: the box filter, the mosaic and the refusals.
#include <gtest/gtest.h>

#include <vector>

#include <vel/vel.h>
#include "tests/support/vel_fixture.h"

namespace save_test {
namespace {

// Puts one sprite with known pixels over a whole small frame, presents it and compares the
// thumbnails with averages worked out by hand. A test calls PresentFrame first, which also starts
// the library at the frame's size, and then asks for thumbnails of the last presented frame. The
// sprite handle is kept so that a test can repaint it afterwards. A test that presents nothing
// leaves render_ at 0, and TearDown then skips its release.
class ThumbnailTest : public sorvane_test::VelFixture {
 public:
  // Presents a frame of w x h opaque pixels given as 0xRRGGBB.
  void PresentFrame(int w, int h, const std::vector<uint32_t>& rgb) {
    InitVel(w, h);
    render_ = VelRenderInit();
    VelHandle s = VelSpriteCreate(render_, w, h, 10);
    uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
    for (int i = 0; i < w * h; ++i) px[i] = 0xFF000000u | rgb[i];
    VelSpriteUnlock(s);
    VelSpriteViewCtrl(s, 1);
    sprite_ = s;
    VelHeadlessStep(16);
  }
  void TearDown() override {
    if (render_) VelRenderUninit(render_);
    VelFixture::TearDown();
  }
  VelHandle render_ = 0, sprite_ = 0;
};

TEST_F(ThumbnailTest, EachPixelIsTheRoundedAverageOfItsCell) {
  // 5 x 3 -> 2 x 2: columns [0,2) and [2,5), rows [0,1) and [1,3).
  PresentFrame(5, 3, {
      0x000000, 0x010203, 0x0A0000, 0x0A0000, 0x0B0000,
      0x000000, 0x000001, 0x000000, 0x000000, 0x000000,
      0x000000, 0x000001, 0x000000, 0x000000, 0xFF0000,
  });
  std::vector<uint32_t> t(4, 0x12345678);
  ASSERT_EQ(VelThumbnailCreate(t.data(), t.size() * 4, 2, 2), 1);
  EXPECT_EQ(t[0], 0xFF010102u);  // (0+1)/2 -> 1 (0.5 rounds up), (0+2)/2, (0+3)/2 -> 2
  EXPECT_EQ(t[1], 0xFF0A0000u);  // 31 / 3 = 10.33
  EXPECT_EQ(t[2], 0xFF000001u);  // blue 2 / 4 = 0.5 -> 1
  EXPECT_EQ(t[3], 0xFF2B0000u);  // 255 / 6 = 42.5 -> 43
  // Upscaling: every cell is at least one pixel.
  std::vector<uint32_t> big(10 * 6);
  // Column x starts at source column x * 5 / 10, rounded down. Columns 0 and 1 both start at 0, so
  // column 0 would span [0,0) and is widened to one pixel. Column 2 reads source column 1, and the
  // last pixel reads source (4,2).
  ASSERT_EQ(VelThumbnailCreate(big.data(), big.size() * 4, 10, 6), 1);
  EXPECT_EQ(big[1], 0xFF000000u);
  EXPECT_EQ(big[2], 0xFF010203u);
  EXPECT_EQ(big[5 * 10 + 9], 0xFFFF0000u);
}

TEST_F(ThumbnailTest, CellsOfMoreThan256PixelsDoNotOverflow) {
  std::vector<uint32_t> rgb(17 * 17, 0xFF80FF);
  // The red and blue sums are 288 x 255 + 254 = 73694, more than 16 bits can hold. Divided by 289
  // that is 254.997, so the expected channel is 255.
  rgb[0] = 0xFE80FE;  // 288 x 255 + 254: rounds back to 255
  PresentFrame(17, 17, rgb);
  uint32_t t = 0;
  ASSERT_EQ(VelThumbnailCreate(&t, 4, 1, 1), 1);
  EXPECT_EQ(t, 0xFFFF80FFu);
}

TEST_F(ThumbnailTest, MosaicAveragesBlocksFromTheTopLeft) {
  // A 3 x 3 frame at 3 x 3 is itself; blocks of 2 leave partial cells at the right and bottom.
  PresentFrame(3, 3, {
      0x000010, 0x000020, 0x000005,
      0x000030, 0x000042, 0x000007,
      0x000001, 0x000002, 0x000009,
  });
  std::vector<uint32_t> t(9);
  ASSERT_EQ(VelThumbnailCreateMosaic(t.data(), t.size() * 4, 3, 3, 2), 1);
  const uint32_t tl = 0xFF000029u;  // (16+32+48+66)/4 = 40.5 -> 41
  EXPECT_EQ(t[0], tl);
  EXPECT_EQ(t[1], tl);
  EXPECT_EQ(t[3], tl);
  EXPECT_EQ(t[4], tl);
  EXPECT_EQ(t[2], 0xFF000006u);  // (5+7)/2
  EXPECT_EQ(t[5], 0xFF000006u);
  EXPECT_EQ(t[6], 0xFF000002u);  // (1+2)/2 = 1.5 -> 2
  EXPECT_EQ(t[8], 0xFF000009u);
}

TEST_F(ThumbnailTest, RefusalsWriteNothingAndBlackComesBeforeAnyFrame) {
  InitVel(64, 32);
  std::vector<uint32_t> t(8, 0x12345678);
  EXPECT_EQ(VelThumbnailCreate(t.data(), t.size() * 4, 4, 2), 1);
  EXPECT_EQ(t[7], 0xFF000000u);
  // Refilled so that the final check shows that none of the refused calls wrote its first pixel.
  t.assign(8, 0x12345678);
  // 4 x 2 pixels need exactly 32 bytes; 31 must be refused.
  EXPECT_EQ(VelThumbnailCreate(t.data(), t.size() * 4 - 1, 4, 2), 0);
  EXPECT_EQ(VelThumbnailCreate(t.data(), t.size() * 4, 0, 2), 0);
  EXPECT_EQ(VelThumbnailCreateMosaic(t.data(), t.size() * 4, 4, -1, 6), 0);
  // The true size is 2 to the power 62 bytes, which becomes 0 in 32 bits and would then seem to
  // fit.
  EXPECT_EQ(VelThumbnailCreate(t.data(), t.size() * 4, 0x40000000, 0x40000000), 0);
  EXPECT_EQ(t[0], 0x12345678u);
}

TEST_F(ThumbnailTest, FollowsThePresentedFrameNotTheSprites) {
  PresentFrame(2, 2, {0x102030, 0x102030, 0x102030, 0x102030});
  uint32_t t = 0;
  ASSERT_EQ(VelThumbnailCreate(&t, 4, 1, 1), 1);
  EXPECT_EQ(t, 0xFF102030u);
  // Painting changes the sprite only; the thumbnail keeps the old colour until the next step
  // presents it.
  VelSpritePaint(sprite_, nullptr, 0xFF405060u);
  ASSERT_EQ(VelThumbnailCreate(&t, 4, 1, 1), 1);
  EXPECT_EQ(t, 0xFF102030u);  // not presented yet
  VelHeadlessStep(16);
  ASSERT_EQ(VelThumbnailCreate(&t, 4, 1, 1), 1);
  EXPECT_EQ(t, 0xFF405060u);
}

}  // namespace
}  // namespace save_test
