// The sp_load completion the layer release waits on.
#include "graphics/layer.h"
#include "graphics/sprite_load_job.h"

void AdvSpriteLoadWait(EngineContext* ctx, int layer) { AdvSpriteLoadWaitCount(ctx, layer); }
