// Empty until this module is built: the engine's init and uninit call it in their order.
#include "text/name_box_state.h"

void AdvNameBoxDestroy(EngineContext* ctx) { (void)ctx; }
