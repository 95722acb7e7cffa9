// Stand-ins for the message window's show and its button group, until the window module
// provides them: choices then build on a hidden-or-shown window as asked.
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
