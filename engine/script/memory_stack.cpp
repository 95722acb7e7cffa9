// The memory stack: copies of the first 256 TempMemory words (the part the library's file
// reads and the debug view use), so a routine can borrow them and give them back.
#include <cstring>

#include "engine/engine_context.h"
#include "engine/script/call_stack_state.h"
#include "engine/script/flow_commands.h"
#include <vel/vel.h>

static_assert(kMemoryStackWords <= kTempMemoryWords);

void AdvMemoryStackPush(EngineContext* ctx) {
  CallStackState& m = ctx->callStack;
  if (m.nMemoryStackDepth < 0) m.nMemoryStackDepth = 0;
  if (m.nMemoryStackDepth >= kMemoryStackSlots) {
    VelDebugPrintf(0, 0, "push memory stack over");
    return;
  }
  std::memcpy(m.MemoryStack[m.nMemoryStackDepth], ctx->script.TempMemory, sizeof m.MemoryStack[0]);
  ++m.nMemoryStackDepth;
}

void AdvMemoryStackPop(EngineContext* ctx) {
  CallStackState& m = ctx->callStack;
  if (m.nMemoryStackDepth > kMemoryStackSlots) m.nMemoryStackDepth = kMemoryStackSlots;
  if (m.nMemoryStackDepth <= 0) {
    m.nMemoryStackDepth = 0;
    VelDebugPrintf(0, 0, "pop memory stack none");
    return;
  }
  --m.nMemoryStackDepth;
  std::memcpy(ctx->script.TempMemory, m.MemoryStack[m.nMemoryStackDepth], sizeof m.MemoryStack[0]);
  std::memset(m.MemoryStack[m.nMemoryStackDepth], 0, sizeof m.MemoryStack[0]);
}

int AdvCmdPushMemoryStack(EngineContext* ctx) {
  AdvMemoryStackPush(ctx);
  return 1;
}

int AdvCmdPopMemoryStack(EngineContext* ctx) {
  AdvMemoryStackPop(ctx);
  return 1;
}
