// The screen-effect step: each active effect in bit order, before the script runs.
#include "graphics/screen_effect_update.h"

#include "engine/engine_context.h"
#include "graphics/screen_effect.h"
#include <vel/vel.h>

int AdvEffectUpdate(EngineContext* ctx) {
  ScreenEffectState& e = ctx->screenEffect;
  if (e.dwActive == 0) return 0;
  if ((e.dwActive & kEffectShake) && AdvShakeUpdate(ctx)) e.dwActive &= ~kEffectShake;
  // A flash that ends holds the rest of this frame's script step.
  if ((e.dwActive & kEffectFlush) && AdvFlushEndCheck(ctx)) return 1;
  if ((e.dwActive & kEffectSnow) && AdvSnowUpdate(ctx)) e.dwActive &= ~kEffectSnow;
  if ((e.dwActive & kEffectSakura) && AdvSakuraUpdate(ctx)) e.dwActive &= ~kEffectSakura;
  if ((e.dwActive & kEffectRaster) && e.nRasterState == kEffectFading &&
      VelGetFxEffectState(nullptr, VEL_FX_MASK_ANY) == 0) {
    VelReleaseFxEffect(nullptr, VEL_FX_MASK_ANY);
    e.dwActive &= ~kEffectRaster;
  }
  return 0;
}

