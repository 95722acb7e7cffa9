// The last-process routine: a label the script names with set_last_process, run once when the
// root task ends (after the work thread has been joined, so no background block is running).
#include <atomic>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/script/call_stack_state.h"
#include "engine/script/flow_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_state.h"
#include <vel/vel.h>

int AdvCmdSetLastProcess(EngineContext* ctx) {
  ScriptRunner& r = ctx->script.runner;
  int32_t label = AdvStackPop(ctx);
  uint32_t offset = AdvLabelOffsetGet(ctx, label);
  if (offset != 0 && AdvCodeOffsetCheck(ctx, offset, "set_last_process") == 0) offset = 0;
  r.dwLastProcessOffset = offset;
  VelDebugPrintf(10, 0, "set_last_process 0x%08X", offset);
  return 1;
}

void AdvLastProcessRun(EngineContext* ctx) {
  ScriptRunner& r = ctx->script.runner;
  if (r.dwLastProcessOffset == 0 || r.lpImage == nullptr) return;
  // A block that never ended cannot run any more (the work thread is gone): let the
  // routine run on the main thread.
  AdvScriptStopFlag(r).store(0, std::memory_order_release);
  ctx->words.dwSceneSkip = 0;
  ctx->words.dwHistorySkip = 0;
  AdvDataEntryPush(ctx, r.dwPc, kDataEntryHandler);
  r.dwPc = r.dwCodeBase + r.dwLastProcessOffset;
  AdvScriptRun(ctx);
}
