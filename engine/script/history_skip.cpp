#include "engine/script/history_skip.h"

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include <vel/vel.h>
#include "graphics/run_commands.h"
#include "save/save_point.h"
#include "text/history_write.h"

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
  // The backlog's jump: the state the skip reached comes back from a fresh engine, then the
  // backlog's routine runs and returns to the line.
  const uint32_t jump = AdvHistoryJumpOffsetGet(ctx);
  if (jump != 0 && s.dwCursor != 0) {
    s.dwLoadedSize = s.dwCursor;
    if (AdvSavePointLoad(ctx)) {
      s.bSavePointHeld = 1;
      ctx->buttonManager.dwInvalidStart = VeltimeGetTime();
      ctx->buttonManager.dwInvalidTime = kHistorySkipInputBlockMs;
      AdvDataEntryPush(ctx, r.dwPc, kDataEntryGosub);
      r.dwPc = r.dwCodeBase + jump;
    }
  }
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
