// The save-point commands: take one here, forget the held one, lock the automatic ones, and
// the routine run after every load.
#include "save/save_commands.h"

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include <vel/vel.h>
#include "save/previous_snapshot.h"
#include "save/save_point.h"

namespace {
constexpr int32_t kPreviousSnapshotSlot = 1000;
}  // namespace

int AdvCmdSavePoint(EngineContext* ctx) {
  const int32_t n = AdvStackPop(ctx);
  SaveContext& s = ctx->saveContext;
  if (n == kPreviousSnapshotSlot) {
    // The held snapshot as it stands; no new save point is taken.
    AdvSnapshotCompress(ctx);
  } else if (!s.bSavePointLock) {
    AdvSavePointTake(ctx, ctx->script.runner.dwPc);
  }
  VelDebugPrintf(10, 0, "save_point %d", n);
  return 1;
}

int AdvCmdSetLoadAfterProcess(EngineContext* ctx) {
  const int32_t label = AdvStackPop(ctx);
  SaveContext& s = ctx->saveContext;
  if (label == -1)
    s.dwLoadAfterOffset = kLoadAfterNone;
  else
    s.dwLoadAfterOffset = AdvLabelOffsetGet(ctx, label);  // label 0 (and a bad label, logged): 0
  VelDebugPrintf(10, 0, "set_load_after_process %d", label);
  return 1;
}

int AdvCmdSavePointClear(EngineContext* ctx) {
  SaveContext& s = ctx->saveContext;
  s.bSavePointHeld = 0;
  s.dwPrevRawSize = 0;
  VelDebugPrintf(10, 0, "save_point_clear");
  return 1;
}

int AdvCmdSavePointLock(EngineContext* ctx) {
  const int32_t value = AdvStackPop(ctx);
  ctx->saveContext.bSavePointLock = static_cast<uint32_t>(value);
  VelDebugPrintf(10, 0, "save_point_lock %d", value);
  return 1;
}
