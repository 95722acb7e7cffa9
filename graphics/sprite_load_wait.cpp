// The sp_load completion the layer release waits on. No picture is loaded on the work thread
// yet (nothing sets the load flag), so there is nothing to complete.
#include "graphics/layer.h"

void AdvSpriteLoadWait(EngineContext* ctx, int layer) {
  (void)ctx;
  (void)layer;
}
