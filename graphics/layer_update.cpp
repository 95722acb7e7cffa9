// Empty until the layers and VEL's transitions are built: the engine frame calls these in its
// order.
#include "graphics/layer_update.h"

void AdvLayerUpdate(EngineContext* ctx) { (void)ctx; }

int AdvVelEffectIs() { return 0; }
