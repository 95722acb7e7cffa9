// The line's per-frame state machine: the reveal, the click wait, the timed wait of
// wait_click, auto mode, skip, and the end of the line.
#include "text/message_window_update.h"

#include <algorithm>

#include "audio/sound_frame.h"
#include "audio/voice.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/call_stack.h"
#include "engine/script/script_globals.h"
#include <vel/vel.h>
#include "graphics/action_frame.h"
#include "text/text_line.h"
#include "text/tips_call.h"
#include "graphics/graph_object.h"
#include "text/text_layout.h"

namespace {

constexpr uint32_t kPhaseReveal = 1;
constexpr uint32_t kPhaseClick = 2;
constexpr uint32_t kPhaseTimed = 4;
constexpr uint32_t kClickLatchBit = 2;
// The auto-mode wait of a line is its text extent scaled by the auto speed plus this.
constexpr uint32_t kAutoWaitBase = 500;

void LineEnd(EngineContext* ctx) {
  MessageWindowWaitEnd(ctx);
  AdvAdvanceLatchDisarm();
  AdvScriptPointPop(ctx);
  AdvActionClearApply(ctx);
  AdvTipsCloseCall(ctx);
  VelDebugPrintf(10, 0, "*action_clear_reserve()");
}

}  // namespace

void MessageWindowClickWaitBegin(EngineContext* ctx) {
  MessageWindow& w = ctx->messageWindow;
  const MessageWindowIcon& icon = w.Icon[w.nIconIndex];
  if (isAdvSkipIs(ctx) & kSkipAdvance) VelAnimationReset(icon.hAnimation);
  if (icon.lpObject != nullptr) VelSpriteViewCtrl(icon.lpObject->hSprite, 1);
  w.TextState = (w.TextState & 0xFFFF0000u) | kPhaseClick;
  w.bClickLatch = 0;
  // A negative spacing can bring the step to 0 or below: at least one pixel per step.
  const int32_t step = std::max<int32_t>(1, w.nFontSize + TextSettings.nSpacing);
  const int32_t autoSpeed = MessageWindowSettings(ctx)->nAutoSpeed;
  const int32_t steps = w.nRevealLength / step;
  w.dwPhaseTime = static_cast<uint32_t>(steps) * static_cast<uint32_t>(autoSpeed) + kAutoWaitBase;
  w.dwPhaseStart = VeltimeGetTime();
}

void MessageWindowWaitEnd(EngineContext* ctx) {
  MessageWindow& w = ctx->messageWindow;
  if ((w.TextState & (kLineVariantNoWait | kLineVariantContinue)) == 0 && AdvVoiceCutGet(ctx))
    AdvVoiceChannelRelease(ctx, -1);
  if (w.nIconIndex != 1)
    if (GraphObject* icon = w.Icon[w.nIconIndex].lpObject) VelSpriteViewCtrl(icon->hSprite, 0);
  AdvVoiceCallEnd(ctx);
  w.TextState = 0;
}

void AdvMessageWindowUpdate(EngineContext* ctx) {
  MessageWindow& w = ctx->messageWindow;
  if (w.TextState == 0) return;
  // A hidden window holds its line; a wait_click of its own (no line variant) still runs, so
  // text_hide then wait_click waits for the click rather than for ever.
  if (!w.bVisible && (w.TextState & ~kLinePhaseMask) != 0) return;
  uint32_t f = isAdvSkipIs(ctx);
  AdvVoiceCallEnd(ctx);
  // Skip does not pass an unread line unless CTRL forces it or the settings allow it.
  if ((f & kSkipMode) && !(f & kSkipCtrl) && MessageWindowSettings(ctx)->bSkipUnread == 0 && w.bLineRead == 0)
    f &= ~static_cast<uint32_t>(kSkipMode);
  if (w.bClickLatch) f |= kClickLatchBit;
  const uint32_t phase = w.TextState & kLinePhaseMask;
  const bool automode = AdvAutoModeGet(ctx) != 0;
  if (phase & kPhaseReveal) {
    uint32_t rf = f;
    if (w.TextState & kLineVariantAtOnce)
      rf |= kSkipMode;
    else if (w.TextState & kLineVariantNoWait)
      rf = 0;
    if (MessageWindowRevealUpdate(ctx, &w, rf)) {
      const uint32_t variant = w.TextState;
      if (variant & kLineVariantNoWait) {
        MessageWindowWaitEnd(ctx);
        if ((isAdvSkipIs(ctx) & kSkipAdvance) == 0) TextWaitFinished[0] = TextWaitFinished[1] = 1;
      } else if (variant & kLineVariantContinue) {
        MessageWindowWaitEnd(ctx);
        AdvScriptPointPop(ctx);
      } else {
        MessageWindowClickWaitBegin(ctx);
        if (AdvanceLatch.dwClickThrough && (isAdvSkipIs(ctx) & kSkipAdvance)) {
          AdvTipsOpenCall(ctx);
          LineEnd(ctx);
          return;
        }
      }
    }
    if (!(w.TextState & kLineVariantNoWait)) AdvTipsOpenCall(ctx);
    return;
  }
  if (phase & kPhaseTimed) {
    AdvTipsOpenCall(ctx);
    const int r = automode ? AdvAutoAdvanceIs(ctx, &w, f) : static_cast<int>(f != 0);
    if (r == 0) {
      if (!AdvAutoAdvanceIs(ctx, &w, f)) return;
      if (w.dwTimedWait != 0) {
        const uint32_t e = isAdvSkipIs(ctx) ? w.dwTimedWait : VeltimeGetTime() - w.dwTimedWaitStart;
        if (e < w.dwTimedWait) return;
      }
    }
    w.dwTimedWait = 0;
    w.dwTimedWaitStart = 0;
    LineEnd(ctx);
    return;
  }
  if (phase & kPhaseClick) {
    AdvTipsOpenCall(ctx);
    if (automode) f = static_cast<uint32_t>(AdvAutoAdvanceIs(ctx, &w, f));
    if (f) LineEnd(ctx);
  }
}

int AdvVoiceMutedIs(EngineContext* ctx) { return AdvVoicePlayingIs(ctx) && !AdvVoiceAudibleIs(ctx) ? 1 : 0; }
