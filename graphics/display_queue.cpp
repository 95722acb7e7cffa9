#include "graphics/display_queue.h"

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include <vel/vel.h>

// Until the layer commands queue records there is nothing to apply; queued records are freed
// so none leaks.
void AdvDisplayQueueApply(EngineContext* ctx) {
  while (void* d = VelListPop(ctx->hEngineList, kEngineListDisplayQueue)) VelMemoryFree(d);
}
