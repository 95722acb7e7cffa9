// The engine's part of the idle sleep. Only one state is taken as idle: the main script held
// at a line's click wait, with no skip, auto mode, script thread, effect, action, .ani program,
// layer shake or transition, BGM fade, sprite load or voice load going on. Everything else
// keeps the frames coming, as before.
#include "engine/frame/frame_idle.h"

#include <vel/vel.h>

#include "audio/sound_state.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/script_globals.h"
#include "engine/script/script_state.h"
#include "graphics/anime.h"
#include "graphics/layer_state.h"
#include "graphics/sprite_load_job.h"
#include "text/message_window_state.h"

namespace {

constexpr uint32_t kInvalidEndless = 0xFFFFFFFF;

// The main pass stops at once: pc stands on the newest script point.
bool MainPassHeld(EngineContext* ctx) {
  ScriptRunner& r = ctx->script.runner;
  if (AsyncLineCallback.load(std::memory_order_relaxed) != nullptr || AdvScriptStopIs(r)) return false;
  return r.nScriptPointDepth > 0 && r.nScriptPointDepth <= kScriptPointMax &&
         r.dwPc == r.dwScriptPoints[r.nScriptPointDepth - 1];
}

bool LineClickWait(EngineContext* ctx) {
  const MessageWindow& w = ctx->messageWindow;
  return (w.TextState & kLinePhaseMask) == kLinePhaseClick && w.bVisible && w.bClickLatch == 0;
}

bool SkipAndAutoOff(EngineContext* ctx) {
  const EngineWords& w = ctx->words;
  if (w.dwSceneSkip || w.dwHistorySkip || w.dwSkip || w.dwAuto) return false;
  if (w.dwBeginSkip && w.dwLatchedAdvance) return false;
  return !(AdvanceLatch.dwEnabled && AdvanceLatch.dwArmed && AdvanceLatch.dwBits);
}

bool GraphicsStill(EngineContext* ctx, uint32_t* wake) {
  if (ctx->screenEffect.dwActive != 0 || VelEffectIs()) return false;
  for (const ActionContext& c : ctx->actions.contexts)
    if (c.bRun) return false;
  if (!AdvAnimeStillIs(wake)) return false;
  for (const LayerRecord& rec : ctx->layers)
    if (rec.lpImage != nullptr && ((rec.dwFlags & kLayerShake) || rec.hTransition != 0)) return false;
  return !AdvSpriteLoadAnyPendingIs();
}

// Input-invalid times and timed button locks end by themselves: the sleep wakes for them.
bool ButtonsStill(EngineContext* ctx, uint32_t* wake) {
  const ButtonManager& m = ctx->buttonManager;
  if (m.dwInvalidTime == kInvalidEndless) return false;
  if (m.dwInvalidTime != 0) AdvIdleWakeAt(m.dwInvalidStart + m.dwInvalidTime, wake);
  for (const ButtonGroup& g : m.Group)
    if (g.bInit && g.bLock && g.dwLockTime != 0 && g.dwLockTime != kInvalidEndless)
      AdvIdleWakeAt(g.dwLockStart + g.dwLockTime, wake);
  return true;
}

// Sounds that end by themselves are VEL's to watch; what the engine steps every frame is here.
bool SoundStill(EngineContext* ctx) {
  if (AdvVoiceLoadingIs()) return false;
  for (const BgmChannel& c : ctx->soundState.bgmChannels)
    if (c.hSound != 0 && (c.dwFlags & (kBgmFlagVolumeFade | kBgmFlagNotStarted))) return false;
  return true;
}

}  // namespace

void AdvIdleWakeAt(uint32_t at, uint32_t* wake) {
  const uint32_t now = VeltimeGetTime();
  if (*wake == VEL_IDLE_NO_WAKE || at - now < *wake - now) *wake = at;
}

bool AdvEngineIdleIs(EngineContext* ctx, uint32_t* wake) {
  if (ctx == nullptr) return false;
  if (ctx->scriptThread.bActive && ctx->scriptThread.bEnabled) return false;
  return MainPassHeld(ctx) && LineClickWait(ctx) && SkipAndAutoOff(ctx) && GraphicsStill(ctx, wake) &&
         ButtonsStill(ctx, wake) && SoundStill(ctx);
}
