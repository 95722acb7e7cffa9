// Raster fx under the manual clock: the screen wave below a depth, a sprite's own wave through
// its word, fades, release and bad targets.
#include <cmath>
#include <vector>

#include <vel/effect.h>
#include "tests/vel_effect/effect_test_util.h"
#include "vel/effect/raster_control.h"

namespace {

using effect_test::kT0;
using effect_test::SetNow;
using render_test::RenderFixture;
using render_test::Solid;

constexpr double kPi = 3.14159265358979323846;

// Column x of the stripes picture: 8-pixel wide bands of two colours (RGB).
uint32_t Stripe(int x) { return (x >> 3) & 1 ? 0x2060A0u : 0xC08040u; }

int Shift(double a, double w, double phase, int y) { return static_cast<int>(std::trunc(a * std::sin(w * y + phase))); }

class RasterFxTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    SetNow(kT0);
  }
  void TearDown() override {
    VelReleaseFxEffect(nullptr, VEL_FX_MASK_ANY);
    RenderFixture::TearDown();
  }
  // A full-screen stripes sprite at the priority.
  VelHandle Stripes(int priority) {
    VelHandle s = VelSpriteCreate(render_, kW, kH, priority);
    int w = 0, h = 0;
    uint32_t* px = VelSpriteLock(s, &w, &h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[y * w + x] = 0xFF000000u | Stripe(x);
    VelSpriteUnlock(s);
    VelSpriteViewCtrl(s, 1);
    return s;
  }
  // Every row of the frame equals the stripes shifted by Shift(a, w, phase, y) (black where
  // vacated), except inside the box, which must show `box_rgb`.
  void ExpectWave(double a, double w, double phase, const char* what, int bx0 = 0, int by0 = 0, int bx1 = 0,
                  int by1 = 0, uint32_t box_rgb = 0) {
    Compose();
    std::vector<uint32_t> f = FrameCopy();
    ASSERT_EQ(f.size(), size_t(kW) * kH);
    int bad = 0;
    for (int y = 0; y < kH; ++y) {
      const int s = Shift(a, w, phase, y);
      for (int x = 0; x < kW; ++x) {
        uint32_t want = x - s >= 0 && x - s < kW ? Stripe(x - s) : 0;
        if (x >= bx0 && x < bx1 && y >= by0 && y < by1) want = box_rgb;
        if ((f[size_t(y) * kW + x] & 0xFFFFFF) != want && bad++ < 3)
          ADD_FAILURE() << what << ": " << x << "," << y << " is " << std::hex << (f[size_t(y) * kW + x] & 0xFFFFFF)
                        << " want " << want << std::dec << " (shift " << s << ")";
      }
    }
    EXPECT_EQ(bad, 0) << what;
  }
};

TEST_F(RasterFxTest, ScreenWaveShiftsWhatIsBehindItsDepthOnly) {
  Stripes(5000);
  Solid(20, 10, 0xFFFFFFFF, 100, 30, 40);  // nearer than the depth: drawn straight
  const VelFxTarget t{VEL_FX_SCREEN, 4000, nullptr};
  const VelRasterParams p{0, 10.0f, 0.5f};
  ASSERT_EQ(VelSetFxEffect(&t, VEL_FX_START, 0, &p), 1);
  EXPECT_EQ(VelGetFxEffectState(&t, VEL_FX_MASK_ALL), 1);
  EXPECT_EQ(VelGetFxEffectState(nullptr, VEL_FX_MASK_ANY), 1);
  ExpectWave(10, 0.5, 0, "still wave", 30, 40, 50, 50, 0xFFFFFF);
  // A mirrored amplitude mirrors every row.
  const VelRasterParams m{0, -10.0f, 0.5f};
  ASSERT_EQ(VelSetFxEffect(&t, VEL_FX_START, 0, &m), 1);
  ExpectWave(-10, 0.5, 0, "mirrored", 30, 40, 50, 50, 0xFFFFFF);
}

TEST_F(RasterFxTest, ThePeriodMovesThePhaseAndAStopFadesTheAmplitude) {
  Stripes(5000);
  const VelFxTarget t{VEL_FX_SCREEN, 5000, nullptr};
  const VelRasterParams p{1000, 10.0f, 0.5f};
  ASSERT_EQ(VelSetFxEffect(&t, VEL_FX_START, 1000, &p), 1);
  SetNow(kT0 + 250);
  ExpectWave(10, 0.5, kPi / 2, "a quarter period on");
  ASSERT_EQ(VelSetFxEffect(&t, VEL_FX_STOP, 300, nullptr), 1);
  SetNow(kT0 + 400);
  ExpectWave(5, 0.5, 2 * kPi * 400 / 1000, "half way through the fade");
  EXPECT_EQ(VelGetFxEffectState(&t, VEL_FX_MASK_ALL), 1);
  // A second stop fades from where the first had got to.
  ASSERT_EQ(VelSetFxEffect(&t, VEL_FX_STOP, 100, nullptr), 1);
  SetNow(kT0 + 450);
  ExpectWave(2.5, 0.5, 2 * kPi * 450 / 1000, "the second fade");
  SetNow(kT0 + 500);
  EXPECT_EQ(VelGetFxEffectState(&t, VEL_FX_MASK_ALL), 0);
  ExpectWave(0, 0, 0, "ended");
  VelReleaseFxEffect(&t, VEL_FX_MASK_ALL);
  EXPECT_EQ(VelSetFxEffect(&t, VEL_FX_STOP, 100, nullptr), 0) << "nothing left to stop";
}

TEST_F(RasterFxTest, ASpriteWaveFollowsItsWordAndLeavesTransparentGaps) {
  Solid(kW, kH, 0xFF000080, 5000);
  VelHandle word = Stripes(100);
  const VelFxTarget t{VEL_FX_SPRITE, 0, &word};
  const VelRasterParams p{0, 6.0f, 0.25f};
  ASSERT_EQ(VelSetFxEffect(&t, VEL_FX_START, 0, &p), 1);
  EXPECT_EQ(VelSpriteGetFxEffectState(word), 1);
  Compose();
  std::vector<uint32_t> f = FrameCopy();
  int bad = 0;
  for (int y = 0; y < kH; ++y) {
    const int s = Shift(6, 0.25, 0, y);
    for (int x = 0; x < kW; ++x) {
      const uint32_t want = x - s >= 0 && x - s < kW ? Stripe(x - s) : 0x000080u;  // the background shows
      if ((f[size_t(y) * kW + x] & 0xFFFFFF) != want && bad++ < 3)
        ADD_FAILURE() << x << "," << y << " is " << std::hex << (f[size_t(y) * kW + x] & 0xFFFFFF);
    }
  }
  EXPECT_EQ(bad, 0);
  // Another sprite in the word takes the wave; the old one is drawn straight.
  VelHandle old = word;
  VelSpriteViewCtrl(old, 0);
  word = Solid(kW, kH, 0xFF00FF00, 100);
  EXPECT_EQ(VelSpriteGetFxEffectState(word), 1);
  EXPECT_EQ(VelSpriteGetFxEffectState(old), 0);
  Compose();
  const int s1 = Shift(6, 0.25, 0, 1);
  ASSERT_GT(s1, 0);
  EXPECT_EQ(At(0, 1), 0x000080u) << "vacated";
  EXPECT_EQ(At(s1, 1), 0x00FF00u);
  VelReleaseFxEffect(&t, VEL_FX_MASK_ALL);
  EXPECT_EQ(VelSpriteGetFxEffectState(word), 0);
  Compose();
  EXPECT_EQ(At(0, 1), 0x00FF00u);
  VelSpriteRelease(render_, old);
}

TEST_F(RasterFxTest, BadAndStaleTargetsAndTheRenderTargetsEnd) {
  const VelRasterParams p{0, 4.0f, 0.1f};
  const VelFxTarget bad_kind{7, 0, nullptr};
  const VelFxTarget no_word{VEL_FX_SPRITE, 0, nullptr};
  EXPECT_EQ(VelSetFxEffect(nullptr, VEL_FX_START, 0, &p), 0);
  EXPECT_EQ(VelSetFxEffect(&bad_kind, VEL_FX_START, 0, &p), 0);
  EXPECT_EQ(VelSetFxEffect(&no_word, VEL_FX_START, 0, &p), 0);
  const VelFxTarget screen{VEL_FX_SCREEN, 10, nullptr};
  EXPECT_EQ(VelSetFxEffect(&screen, 3, 0, &p), 0);
  EXPECT_EQ(VelSetFxEffect(&screen, VEL_FX_START, 0, nullptr), 0);
  VelHandle word = 0;
  const VelFxTarget stale{VEL_FX_SPRITE, 0, &word};
  EXPECT_EQ(VelGetFxEffectState(&stale, VEL_FX_MASK_ALL), 0);
  EXPECT_EQ(VelSpriteGetFxEffectState(0), 0);
  VelReleaseFxEffect(&stale, VEL_FX_MASK_ALL);  // nothing there: no-op
  // An fx whose word holds nothing (or a released sprite) draws nothing and does no harm.
  ASSERT_EQ(VelSetFxEffect(&stale, VEL_FX_START, 0, &p), 1);
  Compose();
  // One screen raster at a time: a second depth replaces the first.
  ASSERT_EQ(VelSetFxEffect(&screen, VEL_FX_START, 0, &p), 1);
  const VelFxTarget deeper{VEL_FX_SCREEN, 20, nullptr};
  ASSERT_EQ(VelSetFxEffect(&deeper, VEL_FX_START, 0, &p), 1);
  EXPECT_EQ(VelGetFxEffectState(&screen, VEL_FX_MASK_ALL), 0);
  EXPECT_EQ(VelGetFxEffectState(&deeper, VEL_FX_MASK_ALL), 1);
  EXPECT_EQ(VelGetFxEffectState(&deeper, 0), 0) << "a mask without the raster kind";
  // The render target's end drops every fx.
  VelRenderUninit(render_);
  EXPECT_EQ(VelGetFxEffectState(nullptr, VEL_FX_MASK_ANY), 0);
  EXPECT_EQ(VelGetFxEffectState(&stale, VEL_FX_MASK_ALL), 0);
  render_ = VelRenderInit();
  VelRenderSetActive(render_);
}

TEST_F(RasterFxTest, TheRowShiftHookMatchesTheScreenWave) {
  std::vector<uint32_t> px(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) px[size_t(y) * kW + x] = 0xFF000000u | Stripe(x);
  VelRasterTestShiftRows(px.data(), kW, kH, 500.0f, 0.3f, 0);  // shifts beyond the width: black rows
  for (int y = 0; y < kH; ++y) {
    const int s = Shift(500, 0.3, 0, y);
    const int x = kW / 2;
    const uint32_t want = x - s >= 0 && x - s < kW ? (0xFF000000u | Stripe(x - s)) : 0xFF000000u;
    ASSERT_EQ(px[size_t(y) * kW + x], want) << y;
  }
}

}  // namespace
