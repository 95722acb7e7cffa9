// Saving the previous snapshot and the history save are not built yet: a decided choice calls
// them in its order, and each says once that it did nothing.
#include <atomic>

#include "engine/engine_context.h"
#include "save/snapshot_pending.h"

void AdvSnapshotCompress(EngineContext* ctx) {
  (void)ctx;
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) VelDebugPrintf(16, 0, "AdvSnapshotCompress : not built yet");
}

void AdvHistorySave(EngineContext* ctx) {
  (void)ctx;
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) VelDebugPrintf(16, 0, "AdvHistorySave : not built yet");
}
