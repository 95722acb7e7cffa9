// Empty until this module is built: the engine's init and uninit call it in their order.
#include "text/button_state.h"

#include <vel/vel.h>

ButtonCallSeamTable ButtonCallSeam{};

namespace {

void NotBuiltOnce() {
  static bool logged = false;
  if (logged) return;
  logged = true;
  VelDebugPrintf(16, 0, "button groups are not built yet: the window's buttons stay as they are");
}

}  // namespace

void AdvButtonReleaseAll(EngineContext* ctx) { (void)ctx; }

// Button groups are not built yet: no record names an entry to show or move.
void AdvButtonDisplayApply(EngineContext* ctx, const DisplayCommand* cmd) {
  (void)ctx;
  (void)cmd;
}

void ButtonVisibleSet(EngineContext* ctx, int32_t group, int32_t slot, int32_t show) {
  (void)ctx;
  if (ButtonCallSeam.lpVisibleSet) return ButtonCallSeam.lpVisibleSet(group, slot, show);
  NotBuiltOnce();
}

void ButtonStateSet(EngineContext* ctx, int32_t group, int32_t slot, int32_t enable, int32_t state) {
  (void)ctx;
  if (ButtonCallSeam.lpStateSet) return ButtonCallSeam.lpStateSet(group, slot, enable, state);
  NotBuiltOnce();
}

void ButtonStateReset(EngineContext* ctx, int32_t group, int32_t slot) {
  (void)ctx;
  if (ButtonCallSeam.lpStateReset) return ButtonCallSeam.lpStateReset(group, slot);
  NotBuiltOnce();
}

void ButtonGroupLockSet(EngineContext* ctx, int32_t group, int32_t lock) {
  (void)ctx;
  if (ButtonCallSeam.lpLockSet) return ButtonCallSeam.lpLockSet(group, lock);
  NotBuiltOnce();
}

int32_t ButtonStyleSlotGet(EngineContext* ctx, int32_t group, int which) {
  (void)ctx;
  if (ButtonCallSeam.lpStyleSlotGet) return ButtonCallSeam.lpStyleSlotGet(group, which);
  NotBuiltOnce();
  return -1;
}
