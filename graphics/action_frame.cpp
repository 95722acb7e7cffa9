// The per-frame runner of the action contexts, the sync_run test of the script step and the
// clear marks applied when a text or click wait ends.
#include <cstring>

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "graphics/action.h"
#include "graphics/action_frame.h"
#include <vel/vel.h>

namespace {

// Advances one line as far as this frame allows: a running section runs, an ended one is
// finished and the next started, zero-time sections chain through within the frame.
// Without `run_ok` a running section does not run: the context ends in this frame.
void LineAdvance(EngineContext* ctx, ActionLineStatus& st, ActionLine& line, uint32_t e, bool run_ok) {
  for (;;) {
    if (st.bBusy) {
      ActionSectionState& state = line.state;
      if (static_cast<int32_t>(st.dwEndTime - e) > 0) {
        if (run_ok && state.dwStarted)
          if (ActionRunFunc run = ActionTypeTable.lpfnRun[state.nType]) run(ctx, &state);
        return;
      }
      if (state.dwStarted)
        if (ActionFinishFunc finish = ActionTypeTable.lpfnFinish[state.nType]) finish(ctx, &state, 0);
      state = {};
      st.nSection += 1;
      st.bBusy = 0;
      if (st.nSection >= line.nCount) return;
    }
    const ActionSection& next = line.sections[st.nSection];
    const uint32_t type = next.nType < kActionTypeCount ? next.nType : kActionWait;
    if (ActionCreateFunc create = ActionTypeTable.lpfnCreate[type]) {
      const int ok = create(ctx, next, &line.state);
      // The cell animations act at once and keep no state; they count as started.
      if (!ok && type != kActionAnimation && type != kActionAnimationEx) {
        line.state = {};
        return;  // tried again next frame
      }
      line.state.dwStarted = 1;
      line.state.nType = type;
    }
    st.dwEndTime += next.dwTime;
    st.bBusy = 1;
    if (next.dwTime != 0) return;
  }
}

bool ContextDoneIs(const ActionContext& c) {
  for (int i = 0; i < kActionLineCount; ++i)
    if (c.lines[i].nCount != 0 && c.status[i].nSection != c.lines[i].nCount) return false;
  return true;
}

}  // namespace

void AdvActionFrame(EngineContext* ctx) {
  ActionManager& m = ctx->actions;
  for (ActionContext& c : m.contexts) {
    if (!c.bRun) continue;
    c.bPassDone = 0;
    const uint32_t e = VeltimeGetTime() - c.dwStartTime;
    if (c.nMode == kActionSyncRun) {
      // Ends before its lines move: the script goes on in the next frame.
      if (isAdvSkipIs(ctx) != 0 || e >= c.dwTime) {
        action_uninit(ctx, &c);
        continue;
      }
    }
    // A run whose time is up ends after its lines; its running sections then end in this frame
    // and must not also show this frame's value on top of their end value.
    const bool ending = c.nMode == kActionRun && e >= c.dwTime;
    for (int i = 0; i < kActionLineCount; ++i) {
      ActionLine& line = c.lines[i];
      ActionLineStatus& st = c.status[i];
      if (line.nCount == 0 || st.nSection == line.nCount) continue;
      LineAdvance(ctx, st, line, e, !ending);
    }
    if (c.nMode == kActionRun) {
      if (ending) action_uninit(ctx, &c);
    } else if (c.nMode == kActionLoopRun && ContextDoneIs(c)) {
      c.dwStartTime = VeltimeGetTime();
      if (c.dwTime == 0xFFFFFFFFu) {
        c.bPassDone = 1;
      } else {
        c.dwTime -= 1;  // a count of 0 wraps to endless
        if (c.dwTime == 0) {
          action_uninit(ctx, &c);
          continue;
        }
      }
      std::memset(c.status, 0, sizeof(c.status));
    }
  }
}

int AdvActionSyncRunIs(EngineContext* ctx) {
  for (const ActionContext& c : ctx->actions.contexts)
    if (c.bRun && c.nMode == kActionSyncRun) return 1;
  return 0;
}

void AdvActionClearApply(EngineContext* ctx) {
  ActionManager& m = ctx->actions;
  for (int i = 0; i < kActionContextCount; ++i) {
    if (!m.bClear[i]) continue;
    if (m.contexts[i].bRun) action_uninit(ctx, &m.contexts[i]);
    std::memset(static_cast<void*>(&m.contexts[i]), 0, sizeof(ActionContext));
    m.bClear[i] = 0;
    m.nStopMode[i] = 0;
  }
}
