#include "engine/script/script_thread.h"

#include "engine/engine_context.h"

// Filled in with the thread commands.
int AdvScriptThreadPass(EngineContext* ctx) {
  (void)ctx;
  return 1;
}
