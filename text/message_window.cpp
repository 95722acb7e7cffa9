// Empty until this module is built: the engine's init and uninit call it in their order.
#include "text/message_window_state.h"

void AdvMessageWindowRelease(EngineContext* ctx) { (void)ctx; }
