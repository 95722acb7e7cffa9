// The action commands: appending sections to the active context, starting contexts and the
// run query.
#include "graphics/action_commands.h"

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "graphics/action.h"
#include <vel/vel.h>

namespace {

uint32_t PopU(EngineContext* ctx) { return static_cast<uint32_t>(AdvStackPop(ctx)); }

// A context argument: 0..15, or -1 for the active one. nullptr (after the command's range
// message) for anything else.
ActionContext* ContextArg(EngineContext* ctx, int32_t n, const char* range_message, int* slot) {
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

int AdvCmdActionStraight(EngineContext* ctx) {
  ActionSection s{};
  const uint32_t line = PopU(ctx);
  for (int i = 0; i < 4; ++i) s.dwParam[i] = PopU(ctx);  // image, dx, dy, dz
  s.dwTime = PopU(ctx);
  s.nType = kActionStraight;
  AdvActionSectionAppend(ctx, line, s);
  return 1;
}

int AdvCmdActionWait(EngineContext* ctx) {
  ActionSection s{};
  const uint32_t line = PopU(ctx);
  s.dwTime = PopU(ctx);
  s.nType = kActionWait;
  AdvActionSectionAppend(ctx, line, s);
  return 1;
}

int AdvCmdActionRun(EngineContext* ctx) {
  const int32_t n = AdvStackPop(ctx);
  const uint32_t time = PopU(ctx);
  int slot = 0;
  ActionContext* c = ContextArg(ctx, n, "action_run count over [%d]", &slot);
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
    time = 0;
  }
  c->dwTime = time;
  c->nMode = kActionSyncRun;
  VelUpdateTime();
  ActionContextStart(c);
  const int32_t pushed = AdvScriptPointPush(ctx);
  c->bPointPushed = pushed != 0 && pushed != -1;
  if (!VelEffectEnableIs() || isAdvSkipIs(ctx) != 0 || time == 0) action_uninit(ctx, c);
  ctx->script.runner.bYield = 1;
  VelDebugPrintf(10, 0, "action_sync_run %d, %d", slot, static_cast<int>(time));
  return 1;
}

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
