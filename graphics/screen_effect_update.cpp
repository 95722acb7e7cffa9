// Empty until the screen effects are built: the script step calls it in its order.
#include "graphics/screen_effect_update.h"

int AdvEffectUpdate(EngineContext* ctx) {
  (void)ctx;
  return 0;
}
