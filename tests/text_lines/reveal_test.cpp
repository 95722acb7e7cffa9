// The default reveal sweep on real sprites: the index it builds, the soft edge, fade off, the
// planes wider than the sprite, and a full-HD page whose indexes pass 16 bits.
#include <gtest/gtest.h>

#include <vector>

#include "tests/text/text_test_util.h"
#include "text/message_window_state.h"
#include "text/text_reveal.h"

namespace {

class Reveal : public text_test::TextFixture {
 protected:
  void TearDown() override {
    TextRevealBufferFree(&m_);
    if (sprite_) VelSpriteRelease(render_, sprite_);
    TextFixture::TearDown();
  }
  // A w x h sprite whose pixel (x, y) has alpha (x + y) & 0xFF and a colour of its own.
  void Make(int w, int h, int32_t maskWidth, int32_t lineHeight) {
    sprite_ = VelSpriteCreate(render_, w, h, 0);
    ASSERT_NE(sprite_, 0u);
    uint32_t* px = VelSpriteLock(sprite_, nullptr, nullptr);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        px[y * w + x] = (static_cast<uint32_t>((x + y) & 0xFF) << 24) | static_cast<uint32_t>(x * 7 + y);
    VelSpriteUnlock(sprite_);
    ASSERT_EQ(TextRevealBufferAlloc(maskWidth, h, 24, 0, &m_), 1);
    m_.nLineHeight = lineHeight;
  }
  std::vector<uint32_t> Pixels(int w, int h) {
    const uint32_t* px = VelSpriteLock(sprite_, nullptr, nullptr);
    std::vector<uint32_t> v(px, px + w * h);
    VelSpriteUnlock(sprite_);
    return v;
  }
  uint32_t Alpha(int w, int x, int y) { return Pixels(w, y + 1)[y * w + x] >> 24; }
  void SetAlpha(int w, int x, int y, uint8_t a) {
    uint32_t* px = VelSpriteLock(sprite_, nullptr, nullptr);
    px[y * w + x] = (px[y * w + x] & 0xFFFFFF) | (static_cast<uint32_t>(a) << 24);
    VelSpriteUnlock(sprite_);
  }

  TextRevealMask m_{};
  VelHandle sprite_ = 0;
};

TEST_F(Reveal, IndexSweepsLineByLineAndTheEdgeFadesIn) {
  Make(800, 64, 800, 26);
  ASSERT_EQ(m_.nStride, 808);
  SetAlpha(800, 240, 3, 255);
  TextRevealPrepare(ctx_, sprite_, &m_);
  EXPECT_EQ(m_.bReady, 1u);
  EXPECT_EQ(m_.lpIndex[30 * 808 + 300], 1108u) << "row 30 is in the second line";
  EXPECT_EQ(m_.lpIndex[25 * 808 + 5], 5u);
  EXPECT_EQ(m_.lpAlpha[3 * 808 + 240], 255);
  EXPECT_EQ(Alpha(800, 240, 3), 0u) << "hidden by prepare";
  TextRevealApply(sprite_, &m_, 272);
  EXPECT_EQ(Alpha(800, 240, 3), 127u) << "((208 - 240 + 64) * 255 * 4) >> 8";
  EXPECT_EQ(Alpha(800, 100, 3), 103u) << "below the edge: the saved alpha";
  EXPECT_EQ(Alpha(800, 272, 3), 0u) << "at the threshold: still hidden";
  EXPECT_EQ(Alpha(800, 300, 30), 0u);

  // Fade off: the pixel jumps from 0 to its whole alpha as soon as the threshold passes it.
  TextRevealMode.bRevealFade = 0;
  TextRevealApply(sprite_, &m_, 241);
  EXPECT_EQ(Alpha(800, 240, 3), 255u);
}

TEST_F(Reveal, PrepareThenFullApplyGivesTheSpriteBackOnAWiderPlane) {
  // 1020 wide on a stride of 1028: the last 8 plane columns lie outside the sprite.
  Make(1020, 40, 1020, 20);
  ASSERT_EQ(m_.nStride, 1028);
  const std::vector<uint32_t> before = Pixels(1020, 40);
  TextRevealPrepare(ctx_, sprite_, &m_);
  for (uint32_t p : Pixels(1020, 40)) ASSERT_EQ(p >> 24, 0u);
  TextRevealApply(sprite_, &m_, 2 * 1028 + 64);
  EXPECT_EQ(Pixels(1020, 40), before);
}

TEST_F(Reveal, NothingWhileNotReadyOrDuringAForcedSkip) {
  Make(64, 8, 64, 8);
  const std::vector<uint32_t> before = Pixels(64, 8);
  TextRevealApply(sprite_, &m_, 0);
  EXPECT_EQ(Pixels(64, 8), before) << "not ready";
  ctx_->words.dwSceneSkip = 1;
  TextRevealPrepare(ctx_, sprite_, &m_);
  EXPECT_EQ(m_.bReady, 0u);
  EXPECT_EQ(Pixels(64, 8), before);
}

TEST_F(Reveal, FullHdIndexesRiseInReadingOrder) {
  // 41 lines of 26 rows on a 1952 stride pass 65535: later lines must not wrap to the front.
  Make(1944, 1080, 1944, 26);
  TextRevealPrepare(ctx_, sprite_, &m_);
  uint32_t last = 0;
  for (int line = 0; line * 26 < 1080; ++line) {
    const uint32_t first = m_.lpIndex[static_cast<size_t>(line) * 26 * m_.nStride];
    if (line > 0) {
      EXPECT_GT(first, last) << "line " << line;
    }
    last = m_.lpIndex[static_cast<size_t>(line) * 26 * m_.nStride + 1943];
  }
  EXPECT_GT(last, 65535u);
}

}  // namespace
