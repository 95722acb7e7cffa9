#include "engine/script/history_skip.h"

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include <vel/vel.h>
#include "graphics/run_commands.h"
#include "save/save_point.h"

// The backlog jump of the skip's end belongs to the backlog module; it joins here when that
// module arrives.
namespace {
constexpr uint32_t kHistorySkipInputBlockMs = 100;
}  // namespace

void AdvHistorySkipEnd(EngineContext* ctx) {
  ScriptRunner& r = ctx->script.runner;
  VelDebugPrintf(10, 0, "history_skip end [%x:%x]", ctx->words.dwHistorySkipTarget, r.dwPc);
  VelListPos pos;
  for (void* d = VelListFind(ctx->hEngineList, kEngineListCallStack, &pos); d; d = VelListFindNext(&pos)) {
    auto* e = static_cast<DataEntry*>(d);
    VelDebugPrintf(10, 0, "  stack [%u] kind %u", e->dwOffset, e->dwKind);
  }
  SaveContext& s = ctx->saveContext;
  s.dwPrevRawSize = 0;  // the previous snapshot is dropped
  if (!s.bSavePointLock) AdvSavePointTake(ctx, r.dwPc);
  ctx->words.dwHistorySkip = 0;
  // Cover the screen while the state settles.
  AdvRunNoWaitForce(ctx);
  ctx->buttonManager.dwInvalidStart = VeltimeGetTime();
  ctx->buttonManager.dwInvalidTime = kHistorySkipInputBlockMs;
  if (s.dwLoadAfterOffset != kLoadAfterNone) {
    AdvDataEntryPush(ctx, r.dwPc, kDataEntryGosub);
    r.dwPc = r.dwCodeBase + s.dwLoadAfterOffset;
  } else {
    r.bYield = 1;
  }
}
