// Empty until this module is built: the engine's init and uninit call it in their order.
#include "engine/script/call_stack_state.h"

void AdvLastProcessRun(EngineContext* ctx) { (void)ctx; }
