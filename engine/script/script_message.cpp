/*
 * Delivers engine messages to a script handler. A post marks a slot and raises one shared pending
 * flag; the dispatch step later jumps to the label registered by create_message and runs the
 * interpreter there. The handler then collects the marked slots and their parameters through the
 * two get commands.
 */
#include "engine/script/script_message.h"

#include <atomic>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/script/flow_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_globals.h"
#include "engine/script/script_state.h"
#include <vel/vel.h>

// Slots do not queue: a second post to the same slot before it is read replaces the parameter.
void AdvScriptMessagePost(EngineContext* ctx, int slot, int32_t param) {
  if (slot < 0 || slot >= kMessageSlots) {
    VelDebugPrintf(0, 0, "[%u]message slot %d out of range", ctx->script.runner.dwInstructionOffset, slot);
    return;
  }
  ScriptMessageBlock& m = ctx->messageBlock;
  m.slots[slot].bFlag = 1;
  m.slots[slot].nParam = param;
  m.bPending = 1;
}

int AdvScriptMessageDispatch(EngineContext* ctx) {
  ScriptMessageBlock& m = ctx->messageBlock;
  ScriptRunner& r = ctx->script.runner;
  if (m.dwHandlerOffset == 0 || !m.bPending) return 0;
  // The handler waits while the background block or an asynchronous line owns pc: jumping
  // now would move the pc they are using. The message stays pending.
  if (AdvScriptStopIs(r)) return 0;
  if (AsyncLineCallback.load(std::memory_order_relaxed) != nullptr) return 0;
  // The current pc must be saved before the next line overwrites it.
  AdvDataEntryPush(ctx, r.dwPc, kDataEntryHandler);  // jumps even when the push failed
  r.dwPc = r.dwCodeBase + m.dwHandlerOffset;
  // Cleared before the run, so a message posted while the handler executes raises it again for a
  // later dispatch.
  m.bPending = 0;
  ScriptPassId.store(kPassMain, std::memory_order_relaxed);
  AdvScriptRun(ctx);
  return 1;
}

int AdvCmdCreateMessage(EngineContext* ctx) {
  ScriptMessageBlock& m = ctx->messageBlock;
  int32_t label = AdvStackPop(ctx);
  uint32_t offset = AdvLabelOffsetGet(ctx, label);
  // Registering also wipes the slots and the pending flag, so messages posted earlier are dropped.
  m = {};
  // Offset 0 means "no handler"; a handler outside the script is treated the same.
  if (offset != 0 && AdvCodeOffsetCheck(ctx, offset, "create_message")) m.dwHandlerOffset = offset;
  VelDebugPrintf(10, 0, "create_message  %d", label);
  return 1;
}

// Returns the lowest marked slot and unmarks it, or -1 when none is left. With slots 2 and 5
// marked, successive calls give 2, 5, -1. The parameter stays in place for get_message_param.
int AdvCmdGetMessage(EngineContext* ctx) {
  ScriptMessageBlock& m = ctx->messageBlock;
  for (int i = 0; i < kMessageSlots; ++i) {
    if (!m.slots[i].bFlag) continue;
    m.slots[i].bFlag = 0;
    AdvResultSet(ctx, i);
    VelDebugPrintf(10, 0, "get_message  0x%04X", i);
    return 1;
  }
  AdvResultSet(ctx, -1);
  return 1;
}

// Reading neither checks nor clears the slot's flag, so it can be repeated; a bad slot yields 0.
int AdvCmdGetMessageParam(EngineContext* ctx) {
  ScriptMessageBlock& m = ctx->messageBlock;
  int32_t slot = AdvStackPop(ctx);
  int32_t param = 0;
  if (slot >= 0 && slot < kMessageSlots) {
    param = m.slots[slot].nParam;
  } else {
    VelDebugPrintf(0, 0, "[%u]get_message_param : slot %d out of range", ctx->script.runner.dwInstructionOffset, slot);
  }
  AdvResultSet(ctx, param);
  VelDebugPrintf(10, 0, "get_message_param  0x%08X", static_cast<uint32_t>(param));
  return 1;
}
