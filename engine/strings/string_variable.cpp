#include "engine/engine_context.h"
#include "engine/strings/string_variable_state.h"
#include "engine/vel/vel.h"

const char* AdvStringVariableGet(EngineContext* ctx, uint32_t value) {
  static const char kEmpty[1] = {0};
  if (value == 0x1FFFFFFFu || value == 0x0FFFFFFFu) return kEmpty;
  uint32_t slot = value & 0x0FFFFFFFu;
  if (!AdvStringRefIs(value) || slot >= static_cast<uint32_t>(kStringSlotCount)) {
    VelDebugPrintf(0, 0, "[%u]string variable out of range 0x%08X", ctx->script.runner.dwInstructionOffset, value);
    return kEmpty;
  }
  char* s = ctx->stringVariables.szSlots[slot];
  s[kStringSlotBytes - 1] = 0;  // restored slots may come without a terminator
  return s;
}
