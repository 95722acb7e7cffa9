// Empty until this module is built: the engine's init and uninit call it in their order.
#include "engine/script/script_state.h"

void AdvCommandRegisterAll() {}

void AdvScriptReset(EngineContext* ctx) { (void)ctx; }

void AdvScriptDebugViewsFill(EngineContext* ctx) { (void)ctx; }
