// Empty until this module is built: the engine's init and uninit call it in their order.
#include "text/button_state.h"

void AdvButtonReleaseAll(EngineContext* ctx) { (void)ctx; }
