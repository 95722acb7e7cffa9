// Empty until the actions are built: the engine frame and the waits call these in their order.
#include "graphics/action_frame.h"

void AdvActionFrame(EngineContext* ctx) { (void)ctx; }

int AdvActionSyncRunIs(EngineContext* ctx) {
  (void)ctx;
  return 0;
}

void AdvActionClearApply(EngineContext* ctx) { (void)ctx; }
