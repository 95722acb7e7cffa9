#include "engine/frame/skip_state.h"

#include "engine/engine_context.h"
#include "engine/script/script_globals.h"
#include <vel/vel.h>

AdvanceLatchState AdvanceLatch{0, 0, 1, 0};
uint8_t TextWaitFinished[2];

void AdvAdvanceLatchDisarm() {
  AdvanceLatch.dwArmed = 0;
  AdvanceLatch.dwBits = 0;
  AdvanceLatch.dwEnabled = 1;
}

void AdvAdvanceLatchOr(uint32_t bits) {
  if (ScriptPassId.load(std::memory_order_relaxed) != kPassMain) return;
  if (AdvanceLatch.dwArmed)
    AdvanceLatch.dwBits |= bits;
  else
    AdvanceLatch.dwBits = 0;
}

void AdvTextWaitFinishedClear() {
  TextWaitFinished[0] = 0;
  TextWaitFinished[1] = 0;
}

uint32_t AdvDecideKeysOf(EngineContext* ctx) {
  const uint32_t keys = ctx->buttonManager.bReleaseMode ? VelInputGetKeyPull() : VelInputGetKeyPush();
  return keys & VEL_KEY_DECIDE;
}

uint32_t isAdvSkipIs(EngineContext* ctx) {
  EngineWords& w = ctx->words;
  if (w.dwSceneSkip) return kSkipFlagsScene;
  if (w.dwHistorySkip) return kSkipFlagsHistory;
  uint32_t flags = 0;
  if (w.dwSkip) flags |= kSkipMode;
  const uint32_t on = VelInputGetKeyOn();
  // Alt vetoes the decide keys (Alt+Enter must not turn the page); the wheel still advances.
  const bool veto = (on & VEL_KEY_ALT) != 0;
  const bool decide = !veto && AdvDecideKeysOf(ctx) != 0;
  const bool wheel = static_cast<int16_t>(VelInputGetWheel()) > 0;
  const uint32_t advance = (decide || wheel) ? static_cast<uint32_t>(kSkipAdvance) : 0u;
  flags |= advance;
  if (on & VEL_KEY_CTRL) flags |= kSkipCtrl;
  AdvAdvanceLatchOr(advance);
  if (AdvanceLatch.dwEnabled && AdvanceLatch.dwArmed) flags |= AdvanceLatch.dwBits;
  if (w.dwBeginSkip) {
    if (decide) w.dwLatchedAdvance |= kSkipAdvance;
    flags |= w.dwLatchedAdvance;
  }
  return flags;
}

uint32_t AdvAutoModeGet(EngineContext* ctx) { return ctx->words.dwAuto; }

void AdvBeginSkipSet(EngineContext* ctx, uint32_t value) {
  ctx->words.dwBeginSkip = value;
  ctx->words.dwLatchedAdvance = 0;
}

uint32_t AdvLatchedAdvanceGet(EngineContext* ctx) {
  return ctx->words.dwBeginSkip ? ctx->words.dwLatchedAdvance : 0;
}
