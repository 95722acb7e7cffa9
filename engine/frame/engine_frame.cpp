// Empty until this module is built: the engine's init and uninit call it in their order.
#include "engine/frame/wait_state.h"

void AdvEngineFrame(EngineContext* ctx) { (void)ctx; }
