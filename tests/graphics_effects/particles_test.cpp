// snow and sakura: particle counts, the placement formulas for seeded draws, the fall, the
// fade and the release, the sheet's cells, and the starts that must leave nothing behind.
#include <cmath>

#include "graphics/ease.h"
#include "tests/graphics_effects/effects_fixture.h"

namespace effects_test {
namespace {

using SnowTest = EffectTest;
using SakuraTest = EffectTest;

// Takes one draw from the same generator the effects use, so calls must come in the order the
// effect draws. The cast to unsigned before the modulo keeps the result in 0 to mod - 1 even when
// the draw has its top bit set.
int32_t Rnd(uint32_t mod) { return static_cast<int32_t>(static_cast<uint32_t>(VelRandomEx()) % mod); }

VelSpriteInfo Info(VelHandle s) {
  VelSpriteInfo i{};
  VelSpriteGetInfo(s, &i);
  return i;
}
// Word w holds the bit pattern of a float, so the bits are copied; a numeric cast would convert
// the pattern as an integer instead.
float F(const VelSpriteInfo& i, int w) {
  float f;
  std::memcpy(&f, &i.dwWord[w], 4);
  return f;
}

TEST_F(SnowTest, CountsAreClampedAndAllSpritesExistButOnlyTheCountMoves) {
  Files();
  // The requested count against the count that moves: 1000 is cut to 255, 10 is kept and 0 is
  // raised to 1.
  struct Case {
    uint32_t count, moving;
  } cases[] = {{1000, 255}, {10, 10}, {0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ASSERT_EQ(AdvSnowStart(ctx, File("snow"), 0, 80, c.count), 1);
    EXPECT_EQ(SpritesNow(), 255);
    EXPECT_EQ(E().snowArgs.dwCount, c.moving);
    // Time has to pass before the update, since a particle counts as moved only when its offset in
    // word 6 is no longer zero.
    SetNow(Now() + 100);
    ASSERT_EQ(AdvSnowUpdate(ctx), 0);
    uint32_t moved = 0;
    for (const SnowParticle& p : E().snow) moved += F(Info(p.hSprite), 6) != 0.0f;
    EXPECT_EQ(moved, c.moving);
  }
  // The last case asked for 0; the log line carries the clamped 1.
  EXPECT_TRUE(Logged("snow SNOW, 0, 80, 1", 10));
}

TEST_F(SnowTest, ParticlesFollowTheFormulasForTheSeededDraws) {
  Files();
  VelRandomSeed(4242);
  // For wind 100, k is 412 and q is 412 / 51 + 1 = 9 in integer division.
  const int32_t wind = 100, k = 512 - 100, q = k / 51 + 1;
  ASSERT_EQ(AdvSnowStart(ctx, File("snow"), 0, wind, 255), 1);
  // The same seed replays the draws the start consumed. Each particle takes three, in the order
  // phase, end x, start y; another order here would shift every later expectation.
  VelRandomSeed(4242);
  for (int i = 0; i < 255; ++i) {
    const SnowParticle& p = E().snow[i];
    // The index modulo 3 sorts the particles into groups that share a priority (4990, 4980, 4970),
    // a sheet cell (x 0, 32, 64) and a cut in fall time.
    const int d = i % 3;
    const uint32_t phase = static_cast<uint32_t>(VelRandomEx()) & 511;
    // Rnd(1920) - 320 gives -320 to 1599, a quarter screen past either side.
    const int32_t end_x = Rnd(kW + kW / 2) - kW / 4;
    const int32_t start_y = -(Rnd(2 * kH) + 32);
    ASSERT_EQ(p.dwPhase, phase) << i;
    ASSERT_EQ(p.nEndX, end_x) << i;
    ASSERT_EQ(p.nStartX, end_x - wind) << i;
    ASSERT_EQ(p.nStartY, start_y) << i;
    ASSERT_EQ(p.nEndY, kH + 32) << i;
    // A particle starting at y -32 falls 752 + 32 = 784 pixels: 784 * 9 = 7056 ms in group 0, 6644
    // in group 1 and 6232 in group 2.
    ASSERT_EQ(p.dwFallTime, static_cast<uint32_t>((p.nEndY - p.nStartY) * q - d * k)) << i;
    const VelSpriteInfo info = Info(p.hSprite);
    ASSERT_EQ(info.dwWord[13], static_cast<uint32_t>(4990 - 10 * d)) << i;
    ASSERT_EQ(info.dwWord[19], static_cast<uint32_t>(32 * d)) << "cell d";
    ASSERT_EQ(info.dwWord[0], 1u) << "shown";
  }
  // Particle 7 half way down: offset = ((end - start) * u) - SineTable[p] * -50.
  SnowParticle& p = E().snow[7];
  // An odd fall time would put the half way point slightly off 0.5, so the time is rounded down to
  // an even number first.
  const uint32_t half = p.dwFallTime / 2;
  p.dwFallTime = half * 2;
  const uint32_t phase = p.dwPhase;
  SetNow(p.dwFallStart + half);
  ASSERT_EQ(AdvSnowUpdate(ctx), 0);
  const VelSpriteInfo info = Info(p.hSprite);
  // Both terms are truncated to whole pixels before the subtraction; one cast around the whole
  // expression could differ by a pixel.
  const int32_t want_x = static_cast<int32_t>((p.nEndX - p.nStartX) * 0.5) -
                         static_cast<int32_t>(SineTable[phase & 511] * -50.0);
  EXPECT_EQ(F(info, 5), static_cast<float>(want_x));
  EXPECT_EQ(F(info, 6), static_cast<float>(static_cast<int32_t>((p.nEndY - p.nStartY) * 0.5)));
  EXPECT_EQ(p.dwPhase, phase + 1) << "one step per frame";
  // At the end of its fall it starts again from the top.
  SetNow(p.dwFallStart + p.dwFallTime);
  ASSERT_EQ(AdvSnowUpdate(ctx), 0);
  EXPECT_EQ(p.dwFallStart, Now());
}

TEST_F(SnowTest, TheFadeHalvesTheAlphaAndReleasesEverySprite) {
  Files();
  ASSERT_EQ(AdvSnowStart(ctx, File("snow"), 0, -30, 40), 1);
  ASSERT_EQ(Call(AdvCmdEffectStop, {4, 1000}), 1);
  EXPECT_TRUE(Logged("effect_stop 4, 1000", 10));
  const uint32_t t0 = Now();
  // Half of the 1000 ms fade: 255 * 0.5 = 127.5, truncated to 0x7F.
  SetNow(t0 + 500);
  ASSERT_EQ(AdvSnowUpdate(ctx), 0);
  EXPECT_EQ(Info(E().snow[0].hSprite).dwWord[1] >> 24, 0x7Fu);
  EXPECT_EQ(Info(E().snow[39].hSprite).dwWord[1] >> 24, 0x7Fu);
  EXPECT_EQ(Info(E().snow[40].hSprite).dwWord[1] >> 24, 0xFFu) << "only the first count fade";
  SetNow(t0 + 1000);
  // The bit is set by hand so that the whole frame, not a direct update call, finishes the fade
  // and clears it. This is the test's first Step, which advances the clock by 0 ms, so the frame
  // runs exactly at t0 + 1000.
  E().dwActive |= kEffectSnow;
  Step();
  EXPECT_EQ(E().dwActive & kEffectSnow, 0u);
  EXPECT_EQ(SpritesNow(), 0);
  EXPECT_EQ(E().snowArgs.dwCount, 0u);
}

TEST_F(SnowTest, RestartsMissingPicturesOtherModesAndSmallScreensLeaveNothingBehind) {
  Files();
  ASSERT_EQ(AdvSnowStart(ctx, File("snow"), 0, 1, 255), 1);
  ASSERT_EQ(AdvSnowStart(ctx, File("snow"), 0, 1, 255), 1);
  EXPECT_EQ(SpritesNow(), 255) << "the running snow was released first";
  ExpectError("NOTHING");
  ExpectError("スプライトの読み込みに失敗");
  // The failed start still releases the snow that was running, hence 0 sprites and not 255.
  EXPECT_EQ(AdvSnowStart(ctx, File("nothing"), 0, 1, 255), 0);
  EXPECT_TRUE(Logged("スプライトの読み込みに失敗。[NOTHING]", 0));
  EXPECT_EQ(SpritesNow(), 0);
  EXPECT_EQ(E().dwActive & kEffectSnow, 0u);
  ASSERT_EQ(AdvSnowStart(ctx, File("snow"), 1, 0, 255), 1);
  EXPECT_TRUE(Logged("snow mode 1: drawn as mode 0", 16));
  EXPECT_EQ(E().snowArgs.nWind, 1) << "wind 0 becomes 1";
  ScreenWidth = 320;
  ScreenHeight = 180;
  // Wind 5000 is cut to 512, which makes k 0 and q 1 in the formula above, its shortest factor.
  // Progress is a fraction of the fall time, so that time must not reach 0.
  ASSERT_EQ(AdvSnowStart(ctx, File("snow"), 0, 5000, 255), 1);
  EXPECT_EQ(E().snowArgs.nWind, 512);
  for (const SnowParticle& p : E().snow) ASSERT_GE(p.dwFallTime, 1u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(AdvSnowUpdate(ctx), 0);
  AdvEffectClear(ctx);
  EXPECT_EQ(SpritesNow(), 0);
}

TEST_F(SakuraTest, CopiesScaleTheSheetRowsAndTheirCellsAndTheSheetGoes) {
  Files();
  ASSERT_EQ(AdvSakuraStart(ctx, File("petals"), 0, 0, 127), 1);
  EXPECT_TRUE(Logged("sakura PETALS, 0, 0, 127", 10));
  EXPECT_EQ(SpritesNow(), 127) << "the sheet was released";
  // The 256 x 64 sheet has 32-pixel cells and is copied at 1/2, 3/4 and full size, so a 24-pixel
  // cell goes with a 192-pixel sheet.
  const int widths[3] = {128, 192, 256}, cells[3] = {16, 24, 32};
  for (int i = 0; i < 127; ++i) {
    const int d = i % 3;
    const VelSpriteInfo info = Info(E().sakura[i].hSprite);
    ASSERT_EQ(info.dwWord[7], static_cast<uint32_t>(widths[d])) << i;
    ASSERT_EQ(info.dwWord[8], static_cast<uint32_t>(cells[d])) << i;
    ASSERT_EQ(info.dwWord[9], static_cast<uint32_t>(cells[d])) << i;
    ASSERT_EQ(info.dwWord[13], static_cast<uint32_t>(5000 - 10 * d)) << i;
  }
  // Cells step after their interval: cell 1 starts at 1 x cell width.
  SakuraParticle& p = E().sakura[1];
  // One millisecond short of the interval the cell must stay at 0; exactly at the interval it
  // steps. Petal 1 is in the 3/4 group, so cell 1 begins at x 24.
  SetNow(p.dwCellTime + p.dwCellInterval - 1);
  ASSERT_EQ(AdvSakuraUpdate(ctx), 0);
  EXPECT_EQ(p.wCell, 0u);
  SetNow(p.dwCellTime + p.dwCellInterval);
  ASSERT_EQ(AdvSakuraUpdate(ctx), 0);
  EXPECT_EQ(p.wCell, 1u);
  EXPECT_EQ(Info(p.hSprite).dwWord[19], 24u);
  EXPECT_GE(p.dwCellInterval, 50u);
  EXPECT_LT(p.dwCellInterval, 100u);
}

TEST_F(SakuraTest, OneRowSheetsMissingSheetsAndTheFade) {
  Files();
  // A sheet with a single row of cells must start too, and the count of 500 is cut to 127.
  ASSERT_EQ(AdvSakuraStart(ctx, File("onerow"), 0, -40, 500), 1);
  EXPECT_EQ(E().sakuraArgs.dwCount, 127u);
  EXPECT_EQ(SpritesNow(), 127);
  ExpectError("NOTHING");
  ExpectError("sakura graphic load error [NOTHING]");
  EXPECT_EQ(AdvSakuraStart(ctx, File("nothing"), 0, 0, 10), 0);
  EXPECT_EQ(SpritesNow(), 0) << "the running petals went first, nothing new stays";
  ASSERT_EQ(AdvSakuraStart(ctx, File("petals"), 0, 20, 60), 1);
  ASSERT_EQ(Call(AdvCmdEffectStop, {8, 0}), 1);
  // The update returns 1 when the effect has ended and 0 while it goes on.
  EXPECT_EQ(AdvSakuraUpdate(ctx), 1) << "fade 0: released at once";
  EXPECT_EQ(SpritesNow(), 0);
}

}  // namespace
}  // namespace effects_test
