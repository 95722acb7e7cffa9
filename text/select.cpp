// Empty until this module is built: the engine's init and uninit call it in their order.
#include "text/select_state.h"

#include <vel/vel.h>

namespace {

void NotBuiltOnce() {
  static bool logged = false;
  if (logged) return;
  logged = true;
  VelDebugPrintf(16, 0, "choices are not built yet: the window shows and hides none");
}

}  // namespace

void AdvSelectReset(EngineContext* ctx) { (void)ctx; }

void SelectVisibleSet(EngineContext* ctx, int show) {
  (void)ctx;
  (void)show;
  NotBuiltOnce();
}

void SelectSpritesHide(EngineContext* ctx) {
  (void)ctx;
  NotBuiltOnce();
}
