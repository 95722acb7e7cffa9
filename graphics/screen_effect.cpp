// Group 0x10: effect_stop, shake, flush and raster, the shake and flash steps, and the reset.
// Snow and petals live in screen_particles.cpp.
#include "graphics/screen_effect.h"

#include <algorithm>

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include <vel/vel.h>

namespace {

// Layers 0 to 63 take part in the screen shake; higher ones keep still.
constexpr int kShakeLayers = 64;
constexpr int32_t kFlushPriority = 0;  // in front of everything

// Each wait bit stands for one pushed script point. Testing and clearing the bit here keeps a
// point from being popped twice when an effect is both stopped and finished.
void PointPopIf(EngineContext* ctx, uint32_t bit) {
  ScreenEffectState& e = ctx->screenEffect;
  if ((e.dwWaitBits & bit) == 0) return;
  e.dwWaitBits &= ~bit;
  AdvScriptPointPop(ctx);
}

// r = (1 - e / time) * 2 * amplitude, in 64 bits, saturated into 1..INT32_MAX.
uint32_t ShakeRange(const ScreenEffectState& e, uint32_t elapsed) {
  // Read as signed, so 0xFFFFFFFF counts as -1 and falls to the minimum range of 1.
  const double amp2 = 2.0 * static_cast<double>(static_cast<int32_t>(e.shake.dwAmplitude));
  double r = amp2;
  // Shrinks evenly to nothing: amplitude 10 and time 1000 give 20 at the start and 15 after 250.
  // An endless shake stays at 20.
  if (e.dwShakeTime != kShakeEndless) r = (1.0 - static_cast<double>(elapsed) / e.dwShakeTime) * amp2;
  // Written negated so that NaN is caught along with small and negative values. The result is
  // never 0, which ShakeDraw needs for its modulus.
  if (!(r >= 1.0)) return 1;
  if (r >= 2147483647.0) return 0x7FFFFFFF;
  return std::max<uint32_t>(1, static_cast<uint32_t>(static_cast<int64_t>(r)));
}

// VelRandomEx() mod r - r/2, in unsigned arithmetic.
int32_t ShakeDraw(uint32_t r) {
  // A range of 15 draws 0..14 and gives -7..7; a range of 20 gives -10..9, and a range of 1 always
  // 0.
  const uint32_t v = static_cast<uint32_t>(VelRandomEx()) % r;
  return static_cast<int32_t>(v - r / 2);
}

void ShakeOffset(uint32_t mode, uint32_t r, int32_t* x, int32_t* y) {
  *x = 0;
  *y = 0;
  // Any mode other than 0, 1 or 2 leaves both offsets at 0 and draws no random number.
  if (mode == 0) *y = ShakeDraw(r);
  if (mode == 1) *x = ShakeDraw(r);
  if (mode == 2) {
    *x = ShakeDraw(r);
    *y = ShakeDraw(r);
  }
}

// Replaces the offsets instead of adding to them, so steps do not pile up.
void ShakeApply(GraphObject* obj, int32_t x, int32_t y) {
  if (obj == nullptr) return;
  obj->b.nShakeX = x;
  obj->b.nShakeY = y;
}

// Empty and locked layers are passed over, and so use up no random draw.
bool ShakeLayerIs(const LayerRecord& rec) { return rec.lpImage != nullptr && (rec.dwFlags & kLayerLocked) == 0; }

int ShakeEnd(EngineContext* ctx) {
  ScreenEffectState& e = ctx->screenEffect;
  // Locked layers are reset too, since one may have been locked while it was displaced.
  for (int n = 0; n < kShakeLayers; ++n) ShakeApply(ctx->layers[n].lpImage, 0, 0);
  // Reads the targets, so the shake arguments may be cleared only after this.
  if (e.shake.dwTargets & 1) ShakeApply(ctx->messageWindow.lpBaseObject, 0, 0);
  PointPopIf(ctx, kEffectWaitShake);
  e.nShakeState = 0;
  e.dwShakeStart = 0;
  e.dwShakeTime = 0;
  e.shake = {};
  return 1;
}

void FlushRelease(ScreenEffectState& e) {
  VelSpriteRelease(VelRenderGetActive(), e.hFlushSprite);
  e.hFlushSprite = 0;
  e.nFlushState = 0;
  e.dwFlushStart = 0;
  e.dwFlushTime = 0;
}

}  // namespace

// Start and stop both build their target here; they address the same raster only if given the same
// priority.
VelFxTarget AdvRasterTarget(int32_t priority) { return VelFxTarget{VEL_FX_SCREEN, priority, nullptr}; }

// ---- shake ---------------------------------------------------------------------------------

int AdvShakeStart(EngineContext* ctx, const ShakeArgs& args) {
  ScreenEffectState& e = ctx->screenEffect;
  e.shake = args;
  // With effects disabled or during a skip, a timed shake is dropped, though its arguments are
  // already stored. An endless one starts regardless.
  if (args.dwTime != kShakeEndless && (VelEffectEnableIs() == 0 || isAdvSkipIs(ctx) != 0)) {
    VelDebugPrintf(10, 0, "shake off");
    return 1;
  }
  e.dwShakeStart = VeltimeGetTime();
  e.dwShakeTime = args.dwTime;
  e.nShakeState = kEffectRunning;
  e.dwActive |= kEffectShake;
  // Only a timed shake makes the script wait. The point of an earlier shake is popped first, so a
  // restart holds one point and not two.
  if (args.dwTime != kShakeEndless) {
    PointPopIf(ctx, kEffectWaitShake);
    e.dwWaitBits |= kEffectWaitShake;
    AdvScriptPointPush(ctx);
    ctx->script.runner.bYield = 1;
  }
  VelDebugPrintf(10, 0, "shake %d, %d, %d, %d", static_cast<int32_t>(args.dwMode),
                 static_cast<int32_t>(args.dwAmplitude), static_cast<int32_t>(args.dwTime),
                 static_cast<int32_t>(args.dwTargets));
  return 1;
}

int AdvCmdShake(EngineContext* ctx) {
  ShakeArgs a;
  a.dwMode = static_cast<uint32_t>(AdvStackPop(ctx));
  a.dwAmplitude = static_cast<uint32_t>(AdvStackPop(ctx));
  a.dwTime = static_cast<uint32_t>(AdvStackPop(ctx));
  a.dwTargets = static_cast<uint32_t>(AdvStackPop(ctx));
  return AdvShakeStart(ctx, a);
}

// Returns 1 on the step that ends the shake and 0 while it goes on.
int AdvShakeUpdate(EngineContext* ctx) {
  ScreenEffectState& e = ctx->screenEffect;
  const uint32_t now = VeltimeGetTime();
  // The unsigned difference stays right when the clock wraps, and the cap keeps the factor in
  // ShakeRange from going below zero.
  const uint32_t elapsed = std::min(now - e.dwShakeStart, e.dwShakeTime);
  if (e.dwShakeTime != kShakeEndless && (e.dwShakeTime == 0 || elapsed >= e.dwShakeTime || isAdvSkipIs(ctx) != 0))
    return ShakeEnd(ctx);
  const uint32_t r = ShakeRange(e, elapsed);
  const uint32_t mode = e.shake.dwMode;
  int32_t x = 0, y = 0;
  // Fixed draw order (seeded runs repeat): window frame, common offset, layers ascending.
  if (e.shake.dwTargets & 1) {
    ShakeOffset(mode, r, &x, &y);
    ShakeApply(ctx->messageWindow.lpBaseObject, x, y);
  }
  // With target bit 2 the layers move together by one offset; without it each layer draws its own.
  const bool common = (e.shake.dwTargets & 2) != 0;
  if (common) ShakeOffset(mode, r, &x, &y);
  for (int n = 0; n < kShakeLayers; ++n) {
    LayerRecord& rec = ctx->layers[n];
    if (!ShakeLayerIs(rec)) continue;
    if (!common) ShakeOffset(mode, r, &x, &y);
    ShakeApply(rec.lpImage, x, y);
  }
  return 0;
}

// ---- flush ---------------------------------------------------------------------------------

int AdvCmdFlush(EngineContext* ctx) {
  // Each colour part keeps its low byte, so 256 becomes 0. Red 255, green 128 and blue 0 make
  // 0xFFFF8000.
  const uint32_t r = static_cast<uint32_t>(AdvStackPop(ctx)) & 0xFF;
  const uint32_t g = static_cast<uint32_t>(AdvStackPop(ctx)) & 0xFF;
  const uint32_t b = static_cast<uint32_t>(AdvStackPop(ctx)) & 0xFF;
  const uint32_t time = static_cast<uint32_t>(AdvStackPop(ctx));
  ScreenEffectState& e = ctx->screenEffect;
  if (VelEffectEnableIs() != 0 && isAdvSkipIs(ctx) == 0) {
    const uint32_t colour = 0xFF000000u | r << 16 | g << 8 | b;
    // An earlier flash goes first; its handle would otherwise be overwritten and its sprite never
    // released.
    FlushRelease(e);
    e.hFlushSprite = VelSpriteCreate(VelRenderGetActive(), ScreenWidth, ScreenHeight, kFlushPriority);
    VelSpriteViewCtrl(e.hFlushSprite, 1);
    VelSpritePaint(e.hFlushSprite, nullptr, colour);
    e.dwFlushTime = time;
    e.dwFlushStart = VeltimeGetTime();
    e.nFlushState = kEffectRunning;
    // The earlier wait is popped before the new point is pushed, as in AdvShakeStart.
    PointPopIf(ctx, kEffectWaitFlush);
    e.dwActive |= kEffectFlush;
    e.dwWaitBits |= kEffectWaitFlush;
    AdvScriptPointPush(ctx);
    VelDebugPrintf(10, 0, "flush 0x%06X", colour & 0xFFFFFFu);
  } else {
    VelDebugPrintf(10, 0, "flush off");
  }
  // The script yields even when the flash is turned off.
  ctx->script.runner.bYield = 1;
  return 1;
}

// ---- raster --------------------------------------------------------------------------------

int AdvRasterStart(EngineContext* ctx, const RasterArgs& args) {
  ScreenEffectState& e = ctx->screenEffect;
  e.raster = args;
  e.dwActive |= kEffectRaster;
  e.nRasterState = kEffectRunning;
  // The layer only names a depth; it is not a layer index here.
  const uint32_t p = static_cast<uint32_t>(ctx->words.nSpritePriorityBase) - args.dwLayer + 4999u;
  e.nRasterPriority = p;
  const VelFxTarget t = AdvRasterTarget(static_cast<int32_t>(p));
  // A and B arrive in hundredths, so 150 becomes 1.5; C is passed on whole.
  const VelRasterParams params{args.nC, static_cast<float>(args.nA / 100.0), static_cast<float>(args.nB / 100.0)};
  VelSetFxEffect(&t, VEL_FX_START, static_cast<uint32_t>(args.nC), &params);
  VelDebugPrintf(10, 0, "raster %d, %d, %d, %d", static_cast<int32_t>(args.dwLayer), args.nA, args.nB, args.nC);
  ctx->script.runner.bYield = 1;
  return 1;
}

int AdvCmdRaster(EngineContext* ctx) {
  RasterArgs a;
  a.dwLayer = static_cast<uint32_t>(AdvStackPop(ctx));
  a.nA = AdvStackPop(ctx);
  a.nB = AdvStackPop(ctx);
  a.nC = AdvStackPop(ctx);
  return AdvRasterStart(ctx, a);
}

// ---- effect_stop ---------------------------------------------------------------------------

int AdvCmdEffectStop(EngineContext* ctx) {
  // Only a running effect reacts to its bit, so a second stop does not restart a fade already
  // under way.
  const uint32_t mask = static_cast<uint32_t>(AdvStackPop(ctx));
  uint32_t fade = static_cast<uint32_t>(AdvStackPop(ctx));
  if (isAdvSkipIs(ctx) != 0) {
    fade = 0;
    VelDebugPrintf(10, 0, "effect_stop skip");
  } else {
    VelDebugPrintf(10, 0, "effect_stop %d, %d", static_cast<int32_t>(mask), static_cast<int32_t>(fade));
  }
  ScreenEffectState& e = ctx->screenEffect;
  const uint32_t now = VeltimeGetTime();
  if (mask & kEffectShake) {
    PointPopIf(ctx, kEffectWaitFlush);
    if (e.nShakeState == kEffectRunning) {
      // The clock restarts with the fade as the new length, so the swing falls from full range to
      // nothing over that time. This also gives an endless shake an end; a fade of 0 ends it on
      // the next AdvShakeUpdate.
      e.nShakeState = kEffectFading;
      e.dwShakeStart = now;
      e.dwShakeTime = fade;
      // The waiting script is let go at once, not when the fade is over.
      PointPopIf(ctx, kEffectWaitShake);
    }
  }
  if ((mask & kEffectSnow) && e.nSnowState == kEffectRunning) {
    // Only the state and the fade clock are set here; the sprites stay until they are released
    // elsewhere.
    e.nSnowState = kEffectFading;
    e.dwSnowFadeTime = fade;
    e.dwSnowFadeStart = now;
  }
  if ((mask & kEffectSakura) && e.nSakuraState == kEffectRunning) {
    e.nSakuraState = kEffectFading;
    e.dwSakuraFadeTime = fade;
    e.dwSakuraFadeStart = now;
  }
  if ((mask & kEffectRaster) && e.nRasterState == kEffectRunning) {
    e.nRasterState = kEffectFading;
    // The depth raster started at, not its layer word: a later priority change moves nothing.
    const VelFxTarget t = AdvRasterTarget(static_cast<int32_t>(e.nRasterPriority));
    VelSetFxEffect(&t, VEL_FX_STOP, fade, nullptr);
  }
  return 1;
}

// ---- the step and the reset ----------------------------------------------------------------

int AdvFlushEndCheck(EngineContext* ctx) {
  ScreenEffectState& e = ctx->screenEffect;
  // A flash of time 0 ends at the first check.
  if (VeltimeGetTime() - e.dwFlushStart < e.dwFlushTime) return 0;
  // Removes the sprite, then the script point, then the active bit, and returns 1 to report the
  // end.
  FlushRelease(e);
  PointPopIf(ctx, kEffectWaitFlush);
  e.dwActive &= ~kEffectFlush;
  return 1;
}

void AdvEffectClear(EngineContext* ctx) {
  ScreenEffectState& e = ctx->screenEffect;
  // Every sprite made is released, whatever the bits say (a failed start keeps none either).
  AdvSnowRelease(e);
  AdvSakuraRelease(e);
  FlushRelease(e);
  // A null target with the any mask is used here, so the stored raster depth is not needed.
  if (e.dwActive & kEffectRaster) VelReleaseFxEffect(nullptr, VEL_FX_MASK_ANY);
  if (e.dwWaitBits != 0) AdvScriptPointPop(ctx);
  // Comes last: it wipes the sprite handles and bits that the steps above read.
  e = {};
}
