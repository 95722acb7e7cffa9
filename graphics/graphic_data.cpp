// Empty until this module is built: the engine's init and uninit call it in their order.
#include "graphics/graphic_data.h"

void AdvGraphicDataLoad(EngineContext* ctx) { (void)ctx; }

void AdvGraphicDataFree(EngineContext* ctx) { (void)ctx; }
