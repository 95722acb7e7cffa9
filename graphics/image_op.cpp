#include "graphics/image_op.h"

#include <atomic>
#include <cstring>

#include "engine/engine_context.h"
#include "engine/strings/string_variable_state.h"
#include <vel/vel.h>

namespace {
std::atomic<bool> ApplyNoted{false};
}

void AdvImageOpName(EngineContext* ctx, ImageOp* slot, uint32_t source) {
  std::memset(slot->szName, 0, sizeof slot->szName);
  if ((source & 0x10000000u) == 0) return;
  const char* s = AdvStringVariableGet(ctx, source);
  std::memcpy(slot->szName, s, strnlen(s, sizeof slot->szName - 1));
}

int AdvImageOpApply(EngineContext* ctx, int layer, int slot) {
  (void)ctx;
  (void)layer;
  (void)slot;
  if (!ApplyNoted.exchange(true, std::memory_order_relaxed))
    VelDebugPrintf(16, 0, "image operations are recorded but not applied yet");
  return 1;
}
