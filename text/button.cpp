// Empty until this module is built: the engine's init and uninit call it in their order.
#include "text/button_state.h"

void AdvButtonReleaseAll(EngineContext* ctx) { (void)ctx; }

// Button groups are not built yet: no record names an entry to show or move.
void AdvButtonDisplayApply(EngineContext* ctx, const DisplayCommand* cmd) {
  (void)ctx;
  (void)cmd;
}
