#include "engine/frame/skip_state.h"

#include "engine/engine_context.h"
#include "engine/script/script_globals.h"
#include "engine/vel/vel.h"

AdvanceLatchState AdvanceLatch{0, 0, 1, 0};

void AdvAdvanceLatchDisarm() {
  AdvanceLatch.dwArmed = 0;
  AdvanceLatch.dwBits = 0;
  AdvanceLatch.dwEnabled = 1;
}

uint32_t isAdvSkipIs(EngineContext* ctx) {
  EngineWords& w = ctx->words;
  if (w.dwSceneSkip) return kSkipFlagsScene;
  if (w.dwHistorySkip) return kSkipFlagsHistory;
  uint32_t flags = 0;
  if (w.dwSkip) flags |= kSkipMode;
  const uint32_t on = VelInputGetKeyOn();
  const bool decide = (VelInputGetKeyPush() & VEL_KEY_DECIDE) != 0 && (on & VEL_KEY_ALT) == 0;
  const bool wheel = static_cast<int16_t>(VelInputGetWheel()) > 0 && (on & VEL_KEY_ALT) == 0;
  const uint32_t advance = (decide || wheel) ? static_cast<uint32_t>(kSkipAdvance) : 0u;
  flags |= advance;
  if (on & VEL_KEY_CTRL) flags |= kSkipCtrl;
  if (ScriptPassId.load(std::memory_order_relaxed) == kPassMain) {
    if (AdvanceLatch.dwArmed) AdvanceLatch.dwBits |= advance;
    else AdvanceLatch.dwBits = 0;
  }
  if (AdvanceLatch.dwEnabled && AdvanceLatch.dwArmed) flags |= AdvanceLatch.dwBits;
  if (w.dwBeginSkip) {
    if (decide) w.dwLatchedAdvance |= kSkipAdvance;
    flags |= w.dwLatchedAdvance;
  }
  return flags;
}
