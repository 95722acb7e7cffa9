// Empty until this module is built: the engine's init and uninit call it in their order.
#include "graphics/layer_state.h"

void AdvLayerReleaseAll(EngineContext* ctx) { (void)ctx; }
