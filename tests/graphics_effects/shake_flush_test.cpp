// shake and flush: how long they hold the script, the shake's offsets for seeded draws, its
// targets and its decay, and the flash sprite's life.
#include <cstdint>

#include "tests/graphics_effects/effects_fixture.h"

namespace effects_test {
namespace {

using ShakeTest = EffectTest;
using FlushTest = EffectTest;

// The offsets AdvShakeUpdate draws for range r in mode m, from seed s: (x, y) pairs in order.
struct Drawn {
  int32_t x, y;
};
// The subtraction may wrap in unsigned arithmetic, and the cast back to signed gives the negative
// offset. The result runs from -(r / 2) to r - r / 2 - 1: for r = 24 that is -12 to 11, for r = 1
// it is 0. r must not be 0.
int32_t DrawOne(uint32_t r) { return static_cast<int32_t>(static_cast<uint32_t>(VelRandomEx()) % r - r / 2); }
// Modes 0 and 1 take one draw and mode 2 takes two, x before y. The number and order of draws
// matter, because later targets read on from the same sequence.
Drawn DrawFor(uint32_t mode, uint32_t r) {
  Drawn d{0, 0};
  if (mode == 0) d.y = DrawOne(r);
  if (mode == 1) d.x = DrawOne(r);
  if (mode == 2) {
    d.x = DrawOne(r);
    d.y = DrawOne(r);
  }
  return d;
}

TEST_F(ShakeTest, TimeZeroWaitsOneFrameAndAFiniteShakeEndsOnTheFirstFrameAtItsTime) {
  Script("    call shake(0, 10, 0, 2)\n    mov r2, 1\n    call shake(0, 10, 500, 2)\n");
  Step();
  EXPECT_EQ(R(2), 0) << "time 0 still yields";
  EXPECT_TRUE(Logged("shake 0, 10, 0, 2", 10));
  // This frame runs on past the first shake and into the second, so the time read below is the
  // second one's start.
  Step();
  EXPECT_EQ(R(2), 1) << "the next frame goes on";
  const uint32_t start = Now();
  EXPECT_EQ(R(1), 0);
  int frames = 0;
  // The limit of 100 frames turns a shake that never ends into a failed check and not a hang.
  while (R(1) == 0 && frames < 100) {
    Step();
    ++frames;
    if (R(1) == 0) {
      EXPECT_LT(Now() - start, 500u) << "held past its time";
    }
  }
  EXPECT_EQ(R(1), 1);
  EXPECT_GE(Now() - start, 500u);
  // 516 is 500 plus one 16 ms frame.
  EXPECT_LT(Now() - start, 516u) << "released on the first frame at or after 500 ms";
  EXPECT_EQ(E().dwActive & kEffectShake, 0u);
  EXPECT_EQ(ctx->script.runner.nScriptPointDepth, 0);
}

TEST_F(ShakeTest, EndlessRunsWithEffectsOffNeverHoldsAndDecaysOnStop) {
  VelEffectEnable(0);
  Place(0, 0xFF102030);
  Script("    call shake(0, 12, 0xFFFFFFFF, 2)\n");
  Step();
  // r1 is set by the line after the shake call, so a 1 after a single frame shows that the script
  // was not held.
  EXPECT_EQ(R(1), 1) << "an endless shake never waits";
  ASSERT_EQ(E().nShakeState, kEffectRunning);
  // Endless: r = 2 * amplitude.
  VelRandomSeed(5);
  ASSERT_EQ(AdvShakeUpdate(ctx), 0);
  // Seeding again with the same number lets DrawFor repeat the draw the update has just made.
  // Amplitude 12 gives r = 24.
  VelRandomSeed(5);
  EXPECT_EQ(ctx->layers[0].lpImage->b.nShakeY, DrawFor(0, 24).y);
  ASSERT_EQ(Call(AdvCmdEffectStop, {1, 400}), 1);
  const uint32_t t0 = Now();
  SetNow(t0 + 200);  // half way: r = amplitude
  VelRandomSeed(6);
  ASSERT_EQ(AdvShakeUpdate(ctx), 0);
  VelRandomSeed(6);
  EXPECT_EQ(ctx->layers[0].lpImage->b.nShakeY, DrawFor(0, 12).y);
  SetNow(t0 + 400);
  EXPECT_EQ(AdvShakeUpdate(ctx), 1) << "ended at the fade's end";
  EXPECT_EQ(E().nShakeState, 0u);
}

TEST_F(ShakeTest, TargetsCommonOrOwnOffsetsLockedLayersAndTheWindowFrame) {
  Files();
  for (int n : {0, 1, 2, 3, 64}) Place(n, 0xFF000000u | static_cast<uint32_t>(n));
  // Layer 2 is locked; it and layer 64 must keep offset 0 in every case.
  ctx->layers[2].dwFlags |= kLayerLocked;
  GraphObject* frame = AdvGraphObjectAlloc(0, 0);
  ctx->messageWindow.lpBaseObject = frame;
  // Bit 0 of the targets moves the window frame, and bit 1 gives the layers one common offset in
  // place of a draw each.
  struct Case {
    uint32_t mode, targets;
  } cases[] = {{2, 2}, {2, 0}, {0, 3}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.targets);
    AdvGraphObjectFrameClear();
    // Clears the endless shake of the case before, so that each case starts from an empty effect
    // state.
    E() = {};
    ASSERT_EQ(AdvShakeStart(ctx, ShakeArgs{c.mode, 50, kShakeEndless, c.targets}), 1);
    VelRandomSeed(99);
    ASSERT_EQ(AdvShakeUpdate(ctx), 0);
    VelRandomSeed(99);
    Drawn want_frame{0, 0};
    // The frame draws before the layers, so its draw is taken first here as well. Amplitude 50
    // gives r = 100.
    if (c.targets & 1) want_frame = DrawFor(c.mode, 100);
    EXPECT_EQ(frame->b.nShakeX, want_frame.x);
    EXPECT_EQ(frame->b.nShakeY, want_frame.y);
    Drawn common{0, 0};
    if (c.targets & 2) common = DrawFor(c.mode, 100);
    for (int n : {0, 1, 3}) {
      // With own offsets the layers draw in rising order. Layer 3 is expected to get the draw
      // right after layer 1's, which also shows that the locked layer 2 uses none.
      const Drawn want = (c.targets & 2) ? common : DrawFor(c.mode, 100);
      EXPECT_EQ(ctx->layers[n].lpImage->b.nShakeX, want.x) << n;
      EXPECT_EQ(ctx->layers[n].lpImage->b.nShakeY, want.y) << n;
    }
    for (int n : {2, 64}) {
      EXPECT_EQ(ctx->layers[n].lpImage->b.nShakeX, 0) << n;
      EXPECT_EQ(ctx->layers[n].lpImage->b.nShakeY, 0) << n;
    }
  }
  // The context must let go of the frame object before it is released, or it would keep a stale
  // pointer.
  ctx->messageWindow.lpBaseObject = nullptr;
  AdvGraphObjectRelease(frame);
}

TEST_F(ShakeTest, SkipEndsAFiniteShakeAndMakesANewOneOffAndHugeAmplitudesAreSafe) {
  Place(0, 0xFF000000);
  Script("    call shake(2, r3, 1000, 0)\n");
  // The script passes r3 as the amplitude, so the register is filled before the first frame runs
  // the call.
  ctx->script.RegisterFile[3] = 0x7FFFFFFF;
  Step();
  ASSERT_EQ(E().nShakeState, kEffectRunning);
  Step();  // r saturates: no overflow on the way
  ctx->words.dwSkip = 1;
  Step();
  EXPECT_EQ(E().nShakeState, 0u) << "a skip (or a click) ends a finite shake";
  EXPECT_EQ(R(1), 1);
  // While the skip is on, a start still returns 1 but leaves no shake active.
  ASSERT_EQ(AdvShakeStart(ctx, ShakeArgs{0, 10, 300, 0}), 1);
  EXPECT_TRUE(Logged("shake off", 10));
  EXPECT_EQ(E().dwActive & kEffectShake, 0u);
  ctx->words.dwSkip = 0;
  // Negative and zero amplitudes draw from a range of 1: offset 0.
  ASSERT_EQ(AdvShakeStart(ctx, ShakeArgs{0, static_cast<uint32_t>(-5), kShakeEndless, 0}), 1);
  ASSERT_EQ(AdvShakeUpdate(ctx), 0);
  EXPECT_EQ(ctx->layers[0].lpImage->b.nShakeY, 0);
}

TEST_F(FlushTest, HoldsForItsTimeAndTheScriptGoesOnTheFrameAfter) {
  Script("    call flush(255, 128, 1, 100)\n");
  Step();
  EXPECT_TRUE(Logged("flush 0xFF8001", 10));
  const VelHandle s = E().hFlushSprite;
  ASSERT_NE(s, 0u);
  EXPECT_EQ(VelSpriteGetWidth(s), kW);
  VelHeadlessCompose();
  int w = 0, hh = 0;
  const uint32_t* f = VelHeadlessFrame(&w, &hh);
  // The pixel in the middle of the screen; 255, 128 and 1 pack to 0xFF, 0x80 and 0x01.
  EXPECT_EQ(f[hh / 2 * w + w / 2] & 0xFFFFFF, 0xFF8001u);
  const uint32_t start = Now();
  bool ended_seen = false;
  // Twenty frames of 16 ms cover 320 ms, well past the 100 ms flash, and bound the loop if the
  // script is never released.
  for (int i = 0; i < 20 && R(1) == 0; ++i) {
    Step();
    if (E().hFlushSprite == 0 && !ended_seen) {
      ended_seen = true;
      EXPECT_GE(Now() - start, 100u);
      EXPECT_EQ(R(1), 0) << "not in the frame the flash ends";
      // The old handle is asked again: a width of 0 shows that the sprite itself is gone, not just
      // the state's reference to it.
      EXPECT_EQ(VelSpriteGetWidth(s), 0) << "released";
    }
  }
  EXPECT_TRUE(ended_seen);
  EXPECT_EQ(R(1), 1);
}

TEST_F(FlushTest, EffectStopReleasesTheScriptButTheFlashStaysAndSkipTurnsItOff) {
  Script("    call flush(0, 0, 0, 300)\n    mov r2, 1\n    call effect_stop(1, 0)\n");
  Step();
  ASSERT_NE(E().hFlushSprite, 0u);
  // The handler is called directly, because the script's own effect_stop comes after the flush
  // that is still holding it.
  ASSERT_EQ(Call(AdvCmdEffectStop, {1, 0}), 1);
  Step();
  EXPECT_EQ(R(1), 1) << "released by effect_stop";
  EXPECT_NE(E().hFlushSprite, 0u) << "still on screen";
  // Moves past the flash's 300 ms, which effect_stop did not shorten.
  SetNow(Now() + 300);
  Step();
  EXPECT_EQ(E().hFlushSprite, 0u);
  EXPECT_EQ(ctx->script.runner.nScriptPointDepth, 0);
  ctx->words.dwSkip = 1;
  // Cleared first, so that the 1 checked below can only come from this flush.
  ctx->script.runner.bYield = 0;
  ASSERT_EQ(Call(AdvCmdFlush, {1, 2, 3, 100}), 1);
  EXPECT_TRUE(Logged("flush off", 10));
  EXPECT_EQ(ctx->script.runner.bYield, 1u) << "one yield";
  EXPECT_EQ(E().hFlushSprite, 0u);
}

}  // namespace
}  // namespace effects_test
