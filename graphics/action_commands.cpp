// The action control commands: starting, waiting for, ending and clearing contexts, the active
// context, the push copy and the run query.
#include "graphics/action_commands.h"

#include <cstring>

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "graphics/action.h"
#include <vel/vel.h>

namespace {

// Keeps the bit pattern: a script's -1 becomes 0xFFFFFFFF, and signed values such as dx survive
// the cast back.
uint32_t PopU(EngineContext* ctx) { return static_cast<uint32_t>(AdvStackPop(ctx)); }

// A context argument: 0..15, or -1 for the active one. nullptr (after the command's range
// message) for anything else.
ActionContext* ContextArg(EngineContext* ctx, int32_t n, const char* range_message, int* slot) {
  // range_message is a format that must take one %d, the rejected number. *slot is written only on
  // success, and holds the real slot even when -1 was passed.
  ActionManager& m = ctx->actions;
  if (n == -1) n = static_cast<int32_t>(m.nActive);
  if (n < 0 || n >= kActionContextCount) {
    VelDebugPrintf(0, 0, range_message, n);
    return nullptr;
  }
  *slot = n;
  return &m.contexts[n];
}

}  // namespace

// The pops follow the argument order: line, image, three offsets, time. Reordering them would
// shift the values between fields. A section refused by the append is logged there, and the
// command still returns 1.
int AdvCmdActionStraight(EngineContext* ctx) {
  ActionSection s{};
  const uint32_t line = PopU(ctx);
  for (int i = 0; i < 4; ++i) s.dwParam[i] = PopU(ctx);  // image, dx, dy, dz
  s.dwTime = PopU(ctx);
  s.nType = kActionStraight;
  AdvActionSectionAppend(ctx, line, s);
  return 1;
}

// A wait names no object, so its dwParam words stay 0 and the append does not convert them.
int AdvCmdActionWait(EngineContext* ctx) {
  ActionSection s{};
  const uint32_t line = PopU(ctx);
  s.dwTime = PopU(ctx);
  s.nType = kActionWait;
  AdvActionSectionAppend(ctx, line, s);
  return 1;
}

int AdvCmdActionRun(EngineContext* ctx) {
  // Both arguments are popped before any check, so a refused call leaves the script stack as an
  // accepted one does.
  const int32_t n = AdvStackPop(ctx);
  const uint32_t time = PopU(ctx);
  int slot = 0;
  ActionContext* c = ContextArg(ctx, n, "action_run count over [%d]", &slot);
  // A running context is left alone: restarting it would reset its start time in the middle of its
  // sections.
  if (c == nullptr || c->bRun) return 1;
  c->dwTime = time;
  c->nMode = kActionRun;
  VelUpdateTime();
  ActionContextStart(c);
  // A history skip ends it at once too, as action_run_all does: its sections would otherwise
  // play in real time while the skip races ahead.
  if (!VelEffectEnableIs() || (isAdvSkipIs(ctx) & kSkipForced) != 0) action_uninit(ctx, c);
  VelDebugPrintf(10, 0, "action_run %d, %d", slot, static_cast<int>(time));
  return 1;
}

int AdvCmdActionSyncRun(EngineContext* ctx) {
  const int32_t n = AdvStackPop(ctx);
  uint32_t time = PopU(ctx);
  int slot = 0;
  ActionContext* c = ContextArg(ctx, n, "action_sync_run count over [%d]", &slot);
  if (c == nullptr || c->bRun) return 1;
  if (AdvThreadCallIs(ctx)) {
    VelDebugPrintf(0, 0, "** error action_sync_run method from thread call %d, %d", slot, static_cast<int>(time));
    // A thread call cannot hold the script here, so time 0 makes the test below end the context at
    // once.
    time = 0;
  }
  c->dwTime = time;
  c->nMode = kActionSyncRun;
  VelUpdateTime();
  ActionContextStart(c);
  const int32_t pushed = AdvScriptPointPush(ctx);
  // Must be set before action_uninit can run, which pops a script point only when this is set.
  // Results 0 and -1 count as no point pushed.
  c->bPointPushed = pushed != 0 && pushed != -1;
  // Any skip ends a sync run, whereas action_run ends only on a forced one. With stop mode 0 the
  // sections' end values are still applied.
  if (!VelEffectEnableIs() || isAdvSkipIs(ctx) != 0 || time == 0) action_uninit(ctx, c);
  ctx->script.runner.bYield = 1;
  VelDebugPrintf(10, 0, "action_sync_run %d, %d", slot, static_cast<int>(time));
  return 1;
}

// Does its own range check rather than using ContextArg, because a bad number must still give the
// script a result, 0.
int AdvCmdIsActionRun(EngineContext* ctx) {
  int32_t n = AdvStackPop(ctx);
  ActionManager& m = ctx->actions;
  if (n == -1) n = static_cast<int32_t>(m.nActive);
  if (n < 0 || n >= kActionContextCount) {
    VelDebugPrintf(0, 0, "is_action_run [%d]", n);
    AdvResultSet(ctx, 0);
    return 1;
  }
  AdvResultSet(ctx, m.contexts[n].bRun ? 1 : 0);
  return 1;
}

int AdvCmdActionLoopRun(EngineContext* ctx) {
  const int32_t n = AdvStackPop(ctx);
  const uint32_t count = PopU(ctx);
  int slot = 0;
  ActionContext* c = ContextArg(ctx, n, "action_loop_run count over [%d]", &slot);
  if (c == nullptr || c->bRun) return 1;
  // In loop mode dwTime carries the count popped above. Skips and disabled effects are not tested
  // here, so the loop starts in either case.
  c->dwTime = count;
  c->nMode = kActionLoopRun;
  ActionContextStart(c);
  VelDebugPrintf(10, 0, "action_loop_run %d, %d", slot, static_cast<int>(count));
  return 1;
}

int AdvCmdActionClear(EngineContext* ctx) {
  const int32_t n = AdvStackPop(ctx);
  int slot = 0;
  ActionContext* c = ContextArg(ctx, n, "action_clear count over [%d]", &slot);
  if (c == nullptr) return 1;
  VelDebugPrintf(10, 0, "action_clear %d", slot);
  if (c->bRun) action_uninit(ctx, c);
  // Also needed for an idle context: lines appended but never run are dropped here without being
  // applied. A running one has already been through action_uninit, which applies or drops its
  // sections by the stop mode.
  std::memset(static_cast<void*>(c), 0, sizeof(ActionContext));
  return 1;
}

int AdvCmdActionSyncWait(EngineContext* ctx) {
  const int32_t n = AdvStackPop(ctx);
  int slot = 0;
  ActionContext* c = ContextArg(ctx, n, "action_sync_wait count over [%d]", &slot);
  // While skipping there is no yield, so the script goes straight on.
  if (c == nullptr || isAdvSkipIs(ctx) != 0) return 1;
  ActionManager& m = ctx->actions;
  m.bSyncWaitPending = 1;
  m.nSyncWaitContext = static_cast<uint32_t>(slot);
  // From a thread call, a context still inside its pass is ended instead of waited for; its stop
  // mode decides whether the remaining sections are applied.
  if (AdvThreadCallIs(ctx) && c->bRun && !c->bPassDone) {
    VelDebugPrintf(0, 0, "** error action_sync_wait(%d) method from thread call", slot);
    action_uninit(ctx, c);
  }
  m.bSyncWaitPending = 0;
  m.nSyncWaitContext = 0;
  ctx->script.runner.bYield = 1;
  return 1;
}

int AdvCmdActionPush(EngineContext* ctx) {
  // 0 comes back only when the copy could not be allocated; pushing an idle context counts as
  // success and keeps nothing.
  if (!AdvActionPush(ctx)) return 0;
  VelDebugPrintf(10, 0, "action_push");
  return 1;
}

int AdvCmdActionPop(EngineContext* ctx) {
  AdvActionPop(ctx);
  return 1;
}

int AdvCmdSetActiveAction(EngineContext* ctx) {
  const int32_t n = AdvStackPop(ctx);
  ActionManager& m = ctx->actions;
  // -1 is refused here, unlike in the other commands. On refusal the script result is not set.
  if (n < 0 || n >= kActionContextCount) {
    VelDebugPrintf(0, 0, "action count over [%d][old=%d]", n, static_cast<int>(m.nActive));
    return 1;
  }
  // Returns the previous number, so a script can restore it later; it must be read before nActive
  // changes.
  AdvResultSet(ctx, static_cast<int32_t>(m.nActive));
  m.nActive = static_cast<uint32_t>(n);
  VelDebugPrintf(10, 0, "set_active_action %d", n);
  return 1;
}

int AdvCmdGetActiveAction(EngineContext* ctx) {
  const int32_t active = static_cast<int32_t>(ctx->actions.nActive);
  AdvResultSet(ctx, active);
  VelDebugPrintf(10, 0, "[%d]get_active_action", active);
  return 1;
}

int AdvCmdActionRunAll(EngineContext* ctx) {
  const uint32_t time = PopU(ctx);
  VelUpdateTime();
  // Tested once for all contexts. Those already running keep their own time and mode, and idle
  // ones start even with no lines.
  const bool at_once = !VelEffectEnableIs() || (isAdvSkipIs(ctx) & kSkipForced) != 0;
  for (ActionContext& c : ctx->actions.contexts) {
    if (c.bRun) continue;
    c.dwTime = time;
    c.nMode = kActionRun;
    ActionContextStart(&c);
    if (at_once) action_uninit(ctx, &c);
  }
  VelDebugPrintf(10, 0, "action_run_all %d", static_cast<int>(time));
  return 1;
}

int AdvCmdActionSyncRunAll(EngineContext* ctx) {
  uint32_t time = PopU(ctx);
  if (AdvThreadCallIs(ctx)) {
    VelDebugPrintf(0, 0, "** error action_sync_run_all(%d) method from thread call", static_cast<int>(time));
    time = 0;
  }
  for (ActionContext& c : ctx->actions.contexts) {
    if (c.bRun) continue;
    c.dwTime = time;
    c.nMode = kActionSyncRun;
    ActionContextStart(&c);
    // Each context started here pushes its own point, so that each ending can pop one. The push
    // comes before the test below, which may end the context at once.
    const int32_t pushed = AdvScriptPointPush(ctx);
    c.bPointPushed = pushed != 0 && pushed != -1;
    if (!VelEffectEnableIs() || isAdvSkipIs(ctx) != 0 || time == 0) action_uninit(ctx, &c);
  }
  ctx->script.runner.bYield = 1;
  VelDebugPrintf(10, 0, "action_sync_run_all %d", static_cast<int>(time));
  return 1;
}

int AdvCmdActionLoopRunAll(EngineContext* ctx) {
  const uint32_t count = PopU(ctx);
  for (ActionContext& c : ctx->actions.contexts) {
    if (c.bRun) continue;
    c.dwTime = count;
    c.nMode = kActionLoopRun;
    ActionContextStart(&c);
  }
  VelDebugPrintf(10, 0, "action_loop_run_all %d", static_cast<int>(count));
  return 1;
}

// Only the contexts are zeroed: the active number, the clear marks and a held push copy stay.
int AdvCmdActionClearAll(EngineContext* ctx) {
  for (ActionContext& c : ctx->actions.contexts) {
    if (c.bRun) action_uninit(ctx, &c);
    std::memset(static_cast<void*>(&c), 0, sizeof(ActionContext));
  }
  VelDebugPrintf(10, 0, "action_clear_all");
  return 1;
}

int AdvCmdSetActionClear(EngineContext* ctx) {
  const int32_t n = AdvStackPop(ctx);
  int slot = 0;
  if (ContextArg(ctx, n, "set_action_clear count over [%d]", &slot) == nullptr) return 1;
  // Only sets the mark; the context and its lines are not touched here.
  ctx->actions.bClear[slot] = 1;
  VelDebugPrintf(10, 0, "set_action_clear %d", slot);
  return 1;
}

int AdvCmdSetActionStop(EngineContext* ctx) {
  const int32_t n = AdvStackPop(ctx);
  const int32_t stop = AdvStackPop(ctx);
  int slot = 0;
  if (ContextArg(ctx, n, "set_action_stop count over [%d]", &slot) == nullptr) return 1;
  // Ends nothing by itself: action_uninit reads the mode when the context ends, then resets it to
  // 0, so it serves one ending. Any nonzero value is stored as 1, so 5 becomes 1; sections then
  // freeze at their current value and those not started are dropped.
  ctx->actions.nStopMode[slot] = stop != 0 ? 1 : 0;
  VelDebugPrintf(10, 0, "set_action_stop %d %d", slot, stop);
  return 1;
}
