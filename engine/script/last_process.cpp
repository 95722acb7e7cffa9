// The last-process routine run at the root task's end. Empty until it is built.
#include "engine/script/call_stack_state.h"

void AdvLastProcessRun(EngineContext* ctx) { (void)ctx; }
