// raster and the fx slots of group 0x13: the screen wave at a layer's depth, its stop, the
// slots' list, reuse and refusal, the wait, and the releases.
#include <cmath>

#include "graphics/sprite_commands.h"
#include "tests/graphics_effects/effects_fixture.h"

namespace effects_test {
namespace {

using RasterTest = EffectTest;
using FxSlotTest = EffectTest;

constexpr double kPi = 3.14159265358979323846;

uint32_t StripeAt(int x) { return (x >> 4) & 1 ? 0x3070B0u : 0xD09050u; }

// Layer n gets 16-pixel vertical stripes over the whole screen.
void Stripes(VelHandle s) {
  int w = 0, hh = 0;
  uint32_t* px = VelSpriteLock(s, &w, &hh);
  for (int y = 0; y < hh; ++y)
    for (int x = 0; x < w; ++x) px[y * w + x] = 0xFF000000u | StripeAt(x);
  VelSpriteUnlock(s);
}

std::vector<uint32_t> Frame() {
  VelHeadlessCompose();
  int w = 0, hh = 0;
  const uint32_t* f = VelHeadlessFrame(&w, &hh);
  std::vector<uint32_t> out(f, f + static_cast<size_t>(w) * hh);
  for (uint32_t& p : out) p &= 0xFFFFFF;
  return out;
}

// How many rows differ from the stripes shifted by trunc(a sin(w y + phase)) (box excepted).
int BadRows(double a, double w, double phase, int bx0, int by0, int bx1, int by1) {
  std::vector<uint32_t> f = Frame();
  int bad = 0;
  for (int y = 0; y < kH; ++y) {
    const int s = static_cast<int>(std::trunc(a * std::sin(w * y + phase)));
    for (int x = 0; x < kW; x += 7) {
      if (x >= bx0 && x < bx1 && y >= by0 && y < by1) continue;
      const uint32_t want = x - s >= 0 && x - s < kW ? StripeAt(x - s) : 0;
      if (f[static_cast<size_t>(y) * kW + x] != want) {
        ++bad;
        break;
      }
    }
  }
  return bad;
}

TEST_F(RasterTest, TheBackgroundWavesTheBoxInFrontStaysAndTheStopFades) {
  Files();
  Stripes(Place(0, 0xFF000000));
  Place(10, 0xFFFFFFFF, 100, 80);  // the box: nearer than depth 5
  ctx->script.runner.bYield = 0;
  ASSERT_EQ(Call(AdvCmdRaster, {5, 1000, 50, 0}), 1);
  EXPECT_EQ(ctx->script.runner.bYield, 1u);
  EXPECT_TRUE(Logged("raster 5, 1000, 50, 0", 10));
  EXPECT_EQ(E().nRasterPriority, 4994u);
  EXPECT_EQ(BadRows(10, 0.5, 0, 0, 0, 100, 80), 0);
  std::vector<uint32_t> f = Frame();
  EXPECT_EQ(f[40 * kW + 50], 0xFFFFFFu) << "the box is not moved";
  // The stop halves the amplitude half way, then the step ends and releases the wave.
  ASSERT_EQ(Call(AdvCmdEffectStop, {0x10, 300}), 1);
  const uint32_t t0 = Now();
  SetNow(t0 + 150);
  EXPECT_EQ(BadRows(5, 0.5, 0, 0, 0, 100, 80), 0);
  ASSERT_EQ(AdvEffectUpdate(ctx), 0);
  EXPECT_NE(E().dwActive & kEffectRaster, 0u);
  SetNow(t0 + 300);
  ASSERT_EQ(AdvEffectUpdate(ctx), 0);
  EXPECT_EQ(E().dwActive & kEffectRaster, 0u);
  EXPECT_EQ(VelGetFxEffectState(nullptr, VEL_FX_MASK_ANY), 0);
  EXPECT_EQ(BadRows(0, 0, 0, 0, 0, 100, 80), 0);
}

TEST_F(RasterTest, ThePeriodMovesTheWaveAndEffectStopFindsItAfterAPriorityChange) {
  Files();
  Stripes(Place(0, 0xFF000000));
  ASSERT_EQ(Call(AdvCmdRaster, {5, 1000, 50, 1000}), 1);
  SetNow(Now() + 250);
  EXPECT_EQ(BadRows(10, 0.5, kPi / 2, 0, 0, 0, 0), 0) << "a quarter period adds pi / 2";
  ctx->words.nSpritePriorityBase += 134;  // set_priority 1: the layer word now names another depth
  ASSERT_EQ(Call(AdvCmdEffectStop, {0x10, 0}), 1);
  EXPECT_EQ(VelGetFxEffectState(nullptr, VEL_FX_MASK_ANY), 0) << "stopped at the depth it started at";
  // Negative amplitudes mirror (a and b are signed).
  ctx->words.nSpritePriorityBase = 0;
  ASSERT_EQ(Call(AdvCmdRaster, {5, -1000, 50, 0}), 1);
  EXPECT_EQ(BadRows(-10, 0.5, 0, 0, 0, 0, 0), 0);
}

TEST_F(FxSlotTest, SlotsAreReusedRefusedPastEightAndListedNewestFirst) {
  Files();
  for (int n = 0; n < 9; ++n) Place(n, 0xFF000000u | static_cast<uint32_t>(n), 64, 64);
  for (int n = 0; n < 8; ++n) ASSERT_EQ(Call(AdvCmdFxRasterStart, {n, 500, 20, 0}), 1) << n;
  ExpectError("all 8 fx slots are in use");
  EXPECT_EQ(Call(AdvCmdFxRasterStart, {8, 500, 20, 0}), 0);
  EXPECT_EQ(ctx->layers[8].lpFx, nullptr);
  // The same layer again keeps its slot and becomes the newest.
  FxSlot* s3 = ctx->layers[3].lpFx;
  ASSERT_EQ(Call(AdvCmdFxRasterStart, {3, 300, 10, 0}), 1);
  EXPECT_EQ(ctx->layers[3].lpFx, s3);
  EXPECT_EQ(s3->nA, 300);
  EXPECT_EQ(&FxAreaData.slots[FxAreaData.nHead], s3);
  int used = 0;
  for (int32_t i = FxAreaData.nHead; i >= 0; i = FxAreaData.slots[i].nNext) ++used;
  EXPECT_EQ(used, 8);
  EXPECT_TRUE(Logged("fx_raster_start 3, 300, 10, 0", 10));
  // A stopped slot whose fade is over is purged by the next start.
  ASSERT_EQ(Call(AdvCmdFxRasterStop, {0, 0}), 1);
  EXPECT_EQ(ctx->layers[0].lpFx->nState, kFxSlotStopping);
  ASSERT_EQ(Call(AdvCmdFxRasterStart, {8, 500, 20, 0}), 1);
  EXPECT_EQ(ctx->layers[0].lpFx, nullptr);
  EXPECT_NE(ctx->layers[8].lpFx, nullptr);
  // Out of range layers: logged, nothing touched, no wait.
  ExpectError("範囲外");
  const int before = ctx->script.nIntStackCount;
  ctx->script.runner.bYield = 0;
  EXPECT_EQ(Call(AdvCmdFxRasterStart, {128, 1, 1, 1}), 0);
  EXPECT_EQ(Call(AdvCmdFxEffectCls, {-1}), 0);
  EXPECT_EQ(Call(AdvCmdFxRasterStop, {128, 5}), 0);
  EXPECT_EQ(Call(AdvCmdFxEffectWait, {200}), 0);
  EXPECT_EQ(ctx->script.nIntStackCount, before);
  EXPECT_EQ(ctx->script.runner.bYield, 0u);
  EXPECT_EQ(FxAreaData.bWaitLatch, 0u);
}

TEST_F(FxSlotTest, TheWaitGoesOnTheFirstFrameAfterTheFade) {
  Place(4, 0xFF808080, 64, 64);
  Script("    call fx_raster_start(4, 800, 30, 500)\n    call fx_raster_stop(4, 300)\n"
         "    call fx_effect_wait(4)\n");
  Step();
  const uint32_t stop = Now();
  EXPECT_TRUE(Logged("fx_effect_wait 4", 10));
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(FxAreaData.bWaitLatch, 1u);
  while (Now() - stop < 300) {
    ASSERT_EQ(R(1), 0) << "waiting while the wave fades";
    Step();
  }
  EXPECT_EQ(R(1), 1) << "goes on in the first frame after the fade";
  EXPECT_EQ(FxAreaData.bWaitLatch, 0u);
  EXPECT_EQ(ctx->script.nIntStackCount, 0) << "popped once";
}

TEST_F(FxSlotTest, TheWaveFollowsTheLayersPictureAndGoesWithItsRelease) {
  Files();
  VelHandle first = Place(2, 0xFF00FF00, 200, 100);
  ASSERT_EQ(Call(AdvCmdFxRasterStart, {2, 1000, 40, 0}), 1);
  EXPECT_EQ(VelSpriteGetFxEffectState(first), 1);
  // A transition's new picture takes the object's word: the wave moves to it.
  GraphObject* obj = ctx->layers[2].lpImage;
  VelHandle next = VelSpriteCreate(VelRenderGetActive(), 200, 100, AdvLayerPriorityGet(ctx, 2));
  obj->hSprite = next;
  EXPECT_EQ(VelSpriteGetFxEffectState(next), 1);
  EXPECT_EQ(VelSpriteGetFxEffectState(first), 0);
  VelSpriteRelease(VelRenderGetActive(), first);
  ASSERT_EQ(Call(AdvCmdFxEffectCls, {2}), 1);
  EXPECT_EQ(ctx->layers[2].lpFx, nullptr);
  EXPECT_EQ(VelSpriteGetFxEffectState(next), 0);
  EXPECT_TRUE(Logged("fx_effect_cls 2", 10));
  // sp_cls releases the slot with the layer.
  ASSERT_EQ(Call(AdvCmdFxRasterStart, {2, 1000, 40, 0}), 1);
  FxSlot* s = ctx->layers[2].lpFx;
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(Call(AdvCmdSpCls, {2}), 1);
  EXPECT_EQ(s->nState, kFxSlotFree);
  EXPECT_EQ(VelGetFxEffectState(nullptr, VEL_FX_MASK_ANY), 0);
  int32_t head = FxAreaData.nHead;
  EXPECT_TRUE(head < 0 || FxAreaData.slots[head].nState == kFxSlotFree);
}

}  // namespace
}  // namespace effects_test
