// The script thread: one label run every frame beside the main script. It shares pc and all
// script state with the main script: the thread pass pushes a kind-3 return to where the main
// script stands and jumps to the entry; the thread body's ret takes it back.
#include "engine/script/script_thread.h"

#include <atomic>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/script/flow_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_globals.h"
#include "engine/script/script_state.h"
#include <vel/vel.h>

int AdvScriptThreadPass(EngineContext* ctx) {
  ScriptThread& t = ctx->scriptThread;
  ScriptRunner& r = ctx->script.runner;
  // While a background block runs, pc belongs to the work process.
  if (AdvScriptStopIs(r)) return 0;
  if (!t.bActive || !t.bEnabled) return 1;
  if (t.nRunning <= 0) {
    t.nRunning = 0;
    // Without its return entry the thread could not give pc back: try again next frame.
    if (!AdvDataEntryPush(ctx, r.dwPc, kDataEntryThread)) return 1;
    r.dwPc = r.dwCodeBase + t.dwEntryOffset;
    ++t.nRunning;
  }
  ScriptPassId.store(kPassThread, std::memory_order_relaxed);
  return AdvScriptRun(ctx);
}

int AdvCmdCreateThread(EngineContext* ctx) {
  ScriptThread& t = ctx->scriptThread;
  int32_t label = AdvStackPop(ctx);
  uint32_t offset = AdvLabelOffsetGet(ctx, label);
  VelDebugPrintf(10, 0, "create_thread %d", label);
  // A thread at a bad offset would never return and take the main script's pc with it.
  if (!AdvCodeOffsetCheck(ctx, offset, "create_thread")) return 1;
  t.bActive = 1;
  t.bEnabled = 1;
  // A new thread starts afresh, also after exit_thread inside the thread body left the count
  // to the body's own ret.
  t.nRunning = 0;
  t.dwEntryOffset = offset;
  t.nLabel = label;
  return 1;
}

int AdvCmdExitThread(EngineContext* ctx) {
  ctx->scriptThread = {};
  VelDebugPrintf(10, 0, "exit_thread");
  return 1;
}

int AdvCmdEnableThread(EngineContext* ctx) {
  ScriptThread& t = ctx->scriptThread;
  int32_t flag = AdvStackPop(ctx);
  AdvResultSet(ctx, static_cast<int32_t>(t.bEnabled));
  t.bEnabled = static_cast<uint32_t>(flag);
  VelDebugPrintf(10, 0, "enable_thread %d", flag);
  return 1;
}

int AdvCmdGetThread(EngineContext* ctx) {
  int32_t label = ctx->scriptThread.nLabel;
  AdvResultSet(ctx, label);
  VelDebugPrintf(10, 0, "[%d] get_thread", label);
  return 1;
}

int AdvCmdGetScriptThreadId(EngineContext* ctx) {
  int32_t id = static_cast<int32_t>(ScriptPassId.load(std::memory_order_relaxed));
  AdvResultSet(ctx, id);
  VelDebugPrintf(10, 0, "[%d] get_script_thread_id", id);
  return 1;
}

int AdvCmdSetThreadEntry(EngineContext* ctx) {
  ScriptRunner& r = ctx->script.runner;
  int32_t offset = AdvStackPop(ctx);
  if (!AdvCodeOffsetCheck(ctx, static_cast<uint32_t>(offset), "set_thread_entry")) return 1;
  AdvDataEntryPush(ctx, r.dwPc, kDataEntryGosub, kEngineListThreadResume);
  ctx->scriptThread.dwEntryOffset = static_cast<uint32_t>(offset);
  return 1;
}
