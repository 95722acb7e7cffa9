// Empty until this module is built: the engine's init and uninit call it in their order.
#include "save/save_context_state.h"

int AdvSaveContextInit(EngineContext* ctx) { (void)ctx; return 1; }

void AdvSaveContextUninit(EngineContext* ctx) { (void)ctx; }
