#include "graphics/display_queue.h"

#include <cstring>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include <vel/vel.h>

int AdvDisplayQueuePush(EngineContext* ctx, const DisplayCommand* cmd) {
  void* block = VelMemoryAlloc(sizeof(DisplayCommand), 1);
  if (block == nullptr) {
    VelErrorLogPrintf("メモリ不足発生 : code[0x%08X]", cmd->dwCode);
    return 0;
  }
  std::memcpy(block, cmd, sizeof(DisplayCommand));
  if (!VelListPushLast(ctx->hEngineList, block, kEngineListDisplayQueue)) {
    VelMemoryFree(block);
    return 0;
  }
  return 1;
}

// Until the layer commands queue their records only the deferred sprite release is applied;
// every other record is freed so none leaks.
void AdvDisplayQueueApply(EngineContext* ctx) {
  while (void* d = VelListPop(ctx->hEngineList, kEngineListDisplayQueue)) {
    const auto* cmd = static_cast<const DisplayCommand*>(d);
    if (cmd->dwCode == kDisplayReleaseSprite) VelSpriteRelease(ctx->hRenderTarget, cmd->dwArg[0]);
    VelMemoryFree(d);
  }
}
