// Empty until this module is built: the engine's init and uninit call it in their order.
#include "text/select_state.h"
#include "text/select.h"

void AdvSelectReset(EngineContext* ctx) { (void)ctx; }
