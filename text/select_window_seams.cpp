// Stand-ins for what the message window and the save points will provide: until they do,
// a choice block shows no window change and takes no save point, and a rewind finds none.
#include "engine/engine_context.h"
#include "text/select.h"

void AdvSelectWindowShow(EngineContext* ctx, int show) {
  (void)ctx;
  (void)show;
}

int AdvButtonWindowGroup(EngineContext* ctx) {
  (void)ctx;
  return 0xFFFF;
}

void AdvSelectSavePointTake(EngineContext* ctx, uint32_t offset) {
  (void)ctx;
  (void)offset;
}

int AdvSelectSavePointRewind(EngineContext* ctx) {
  (void)ctx;
  return 0;
}

uint32_t AdvSelectSaveMarkGet(EngineContext* ctx) {
  (void)ctx;
  return 0;
}
