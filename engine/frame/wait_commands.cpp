// The wait commands. A waiting command sets yield and steps pc back over itself, so it runs
// again next frame and finds its wait in progress in the WaitState; in scene and history
// skip the step back is refused and every wait completes in the same pass. Durations are
// signed (-1 = endless; any other negative one is over at the first check); elapsed times
// are unsigned differences, so the clock may wrap.
#include "engine/frame/wait_commands.h"

#include "audio/sound_frame.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_globals.h"
#include <vel/vel.h>
#include "graphics/action_frame.h"
#include "text/message_window_update.h"
#include "text/tips_call.h"

namespace {

constexpr int32_t kEndless = -1;
constexpr uint32_t kTextPhaseTimed = 4;
constexpr uint32_t kTextVariantNoWait = 0x20000;

uint32_t Now() { return VeltimeGetTime(); }

void Yield(EngineContext* ctx) { ctx->script.runner.bYield = 1; }

// Has a finite wait of `duration` ms begun at `start` run out?
bool TimeOver(uint32_t start, int32_t duration) {
  if (duration < 0) return true;
  return Now() - start >= static_cast<uint32_t>(duration);
}

bool MainPassIs() { return ScriptPassId.load(std::memory_order_relaxed) == kPassMain; }

}  // namespace

int AdvCmdWait(EngineContext* ctx) {
  WaitState& w = ctx->waitState;
  Yield(ctx);
  if (w.nDuration != 0) {
    uint32_t elapsed = Now() - w.dwStart;
    if (w.nMethod != 0 && isAdvSkipIs(ctx) != 0) {
      VelDebugPrintf(10, 0, "wait: isAdvSkipIs %d, %d", w.nDuration, w.nMethod);
      w.nDuration = 0;
      elapsed = 0;
    } else if (MainPassIs() && AdvanceLatch.dwArmed && AdvAutoModeGet(ctx) && AdvVoiceMutedIs(ctx)) {
      // Auto mode over a voice nobody can hear: nothing to wait for.
      w.nDuration = 0;
      elapsed = 0;
    }
    if (w.nDuration != kEndless && (w.nDuration < 0 || elapsed >= static_cast<uint32_t>(w.nDuration))) {
      VelDebugPrintf(10, 0, "wait: is over %d, %d", w.nDuration, w.nMethod);
      w.dwStart = 0;
      w.nDuration = 0;
      return 1;
    }
  } else {
    // The arguments were taken when the wait began; a cleared wait comes back here through
    // its retry and ends without popping.
    if (w.bClear) {
      w.bClear = 0;
      VelDebugPrintf(10, 0, "wait is clear %d, %d", 0, w.nMethod);
      return 1;
    }
    int32_t ms = AdvStackPop(ctx);
    int32_t method = AdvStackPop(ctx);
    if (AdvThreadCallIs(ctx)) {
      VelDebugPrintf(0, 0, "** error wait method from thread call %d, %d", ms, method);
      w.nDuration = 0;
      w.nMethod = 0;
      return 1;
    }
    if (ms == 0) ms = 1;
    w.nDuration = ms;
    w.nMethod = method;
    VelDebugPrintf(10, 0, "wait %d, %d", ms, method);
    w.dwStart = Now();
    if (AdvSkipForcedIs(isAdvSkipIs(ctx))) w.nDuration = 0;
  }
  AdvCommandRetry(ctx);
  return 1;
}

int AdvCmdWaitClick(EngineContext* ctx) {
  WaitState& w = ctx->waitState;
  MessageWindow& mw = ctx->messageWindow;
  Yield(ctx);
  const uint32_t flags = isAdvSkipIs(ctx);
  if (flags & kSkipHistory) AdvActionClearApply(ctx);
  // A click-through latch, or a no-wait line that finished revealing, makes the advance key
  // of this frame the click this wait asks for.
  const bool through = (AdvanceLatch.dwClickThrough != 0 || (TextWaitFinished[0] && TextWaitFinished[1])) &&
                       (flags & kSkipAdvance) != 0;
  AdvAdvanceLatchDisarm();
  AdvTextWaitFinishedClear();
  if (w.nDuration != 0) {
    if (flags == 0 && !TimeOver(w.dwStart, w.nDuration)) {
      AdvCommandRetry(ctx);
      return 1;
    }
    w.dwStart = 0;
    w.nDuration = 0;
    return 1;
  }
  if (w.bClear) {
    w.bClear = 0;
    return 1;
  }
  int32_t ms = AdvStackPop(ctx);
  VelDebugPrintf(10, 0, "wait_click %d", ms);
  if (ms == kEndless) {
    if (mw.TextState != 0)
      mw.TextState &= ~kTextVariantNoWait;
    else if (!through)
      MessageWindowClickWaitBegin(ctx);
    if (!through) {
      AdvScriptPointPush(ctx);  // the window's click pops it
      w.nDuration = 0;
      return 1;
    }
    mw.TextState = 0;
    mw.dwTimedWaitStart = Now();
    mw.dwTimedWait = 0;
    w.dwStart = 0;
    w.nDuration = 0;
    VelDebugPrintf(0, 0, "*text wait done after");
    AdvAdvanceLatchDisarm();
    AdvActionClearApply(ctx);
    AdvTipsCloseCall(ctx);
    return 1;
  }
  if (ms < 0) return 1;  // no such wait: nothing to wait for
  if (ms == 0) ms = 1;
  w.dwStart = Now();
  MessageWindowClickWaitBegin(ctx);
  AdvScriptPointPush(ctx);
  mw.TextState |= kTextPhaseTimed;
  mw.dwTimedWaitStart = Now();
  mw.dwTimedWait = static_cast<uint32_t>(ms);
  w.dwStart = 0;
  w.nDuration = 0;
  return 1;
}

int AdvCmdWaitSyncBegin(EngineContext* ctx) {
  ctx->waitState.dwSyncBase = Now();
  ctx->waitState.nSyncDuration = 0;
  VelDebugPrintf(10, 0, "wait_sync_begin");
  return 1;
}

int AdvCmdWaitSync(EngineContext* ctx) {
  WaitState& w = ctx->waitState;
  if (w.nSyncDuration != 0) {
    if (TimeOver(w.dwSyncBase, w.nSyncDuration)) {
      w.nSyncDuration = 0;
      VelDebugPrintf(10, 0, "wait_sync_release %d", static_cast<int>(Now() - w.dwSyncBase));
    }
  } else {
    w.nSyncDuration = AdvStackPop(ctx);
    if (AdvSkipForcedIs(isAdvSkipIs(ctx))) {
      w.nSyncDuration = 0;
      VelDebugPrintf(10, 0, "wait_sync skip");
    } else {
      VelDebugPrintf(10, 0, "wait_sync %d", w.nSyncDuration);
    }
  }
  if (w.nSyncDuration != 0) {
    AdvCommandRetry(ctx);
    Yield(ctx);
  }
  return 1;
}

int AdvCmdWaitSyncEnd(EngineContext* ctx) {
  ctx->waitState.dwSyncBase = 0;
  ctx->waitState.nSyncDuration = 0;
  VelDebugPrintf(10, 0, "wait_sync_end");
  return 1;
}

int AdvCmdWaitFrame(EngineContext* ctx) {
  Yield(ctx);
  return 1;
}

int AdvCmdWaitClear(EngineContext* ctx) {
  WaitState& w = ctx->waitState;
  w.bClear = w.nDuration != 0;
  w.nDuration = 0;
  w.nSyncDuration = 0;
  w.dwSyncBase = 0;
  ScriptRunner& r = ctx->script.runner;
  for (uint32_t& p : r.dwScriptPoints) p = 0;
  r.nScriptPointDepth = 0;
  VelDebugPrintf(10, 0, "wait_clear");
  return 1;
}

int AdvCmdWaitClickNoAnim(EngineContext* ctx) {
  WaitState& w = ctx->waitState;
  Yield(ctx);
  const uint32_t flags = isAdvSkipIs(ctx);
  if (flags & kSkipHistory) AdvActionClearApply(ctx);
  AdvAdvanceLatchDisarm();
  if (w.nDuration != 0) {
    bool end = flags != 0 || ctx->messageWindow.bClickLatch != 0;
    if (w.nDuration == kEndless)
      end = end || (AdvAutoModeGet(ctx) != 0 && !AdvVoicePlayingIs(ctx));
    else
      end = end || TimeOver(w.dwStart, w.nDuration);
    if (end) {
      w.dwStart = 0;
      w.nDuration = 0;
      return 1;
    }
    AdvCommandRetry(ctx);
    return 1;
  }
  if (w.bClear) {
    w.bClear = 0;
    return 1;
  }
  int32_t ms = AdvStackPop(ctx);
  if (ms == 0) ms = 1;
  VelDebugPrintf(10, 0, "wait_click_no_anim %d", ms);
  w.dwStart = Now();
  w.nDuration = ms;
  if (AdvSkipForcedIs(isAdvSkipIs(ctx))) {
    w.nDuration = 0;
    return 1;
  }
  AdvCommandRetry(ctx);
  return 1;
}

int AdvCmdWaitSyncGetTime(EngineContext* ctx) {
  const int32_t t = static_cast<int32_t>(Now() - ctx->waitState.dwSyncBase);
  AdvResultSet(ctx, t);
  VelDebugPrintf(10, 0, "[%d] wait_sync_get_time", t);
  return 1;
}

int AdvCmdWaitTimePush(EngineContext* ctx) {
  WaitState& w = ctx->waitState;
  w.dwSavedStart = w.dwStart;
  w.nSavedDuration = w.nDuration;
  w.nDuration = 0;
  w.bClear = 0;
  VelDebugPrintf(10, 0, "wait_time_push");
  return 1;
}

int AdvCmdWaitTimePop(EngineContext* ctx) {
  WaitState& w = ctx->waitState;
  w.dwStart = w.dwSavedStart;
  w.nDuration = w.nSavedDuration;
  VelDebugPrintf(10, 0, "wait_time_pop");
  return 1;
}

int AdvCmdWaitGetTime(EngineContext* ctx) {
  AdvResultSet(ctx, ctx->waitState.nDuration);
  VelDebugPrintf(10, 0, "[%d] wait_get_time", ctx->waitState.nDuration);
  return 1;
}

int AdvCmdWaitIsClear(EngineContext* ctx) {
  AdvResultSet(ctx, static_cast<int32_t>(ctx->waitState.bClear));
  VelDebugPrintf(10, 0, "[%d] wait_is_clear", static_cast<int>(ctx->waitState.bClear));
  return 1;
}
