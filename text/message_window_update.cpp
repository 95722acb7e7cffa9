// The click and timed phases of the line wait, enough for wait_click, with the click wait's
// start and end. The reveal, the voice checks and the glossary calls come with the line flow.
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
#include "text/tips_call.h"
#include "graphics/graph_object.h"
#include "text/text_layout.h"

namespace {

constexpr uint32_t kPhaseReveal = 1;
constexpr uint32_t kPhaseClick = 2;
constexpr uint32_t kPhaseTimed = 4;
// The auto-mode wait of a line is its text extent scaled by the auto speed plus this.
constexpr uint32_t kAutoWaitBase = 500;

// In auto mode: may the wait end now?
int AutoAdvanceIs(EngineContext* ctx, uint32_t f) {
  const MessageWindow& w = ctx->messageWindow;
  const uint32_t e = VeltimeGetTime() - w.dwPhaseStart;
  if (!AdvVoicePlayingIs(ctx)) return e >= w.dwPhaseTime ? 1 : (f != 0);
  if (AdvVoiceMutedIs(ctx) && e >= w.dwPhaseTime) return 1;
  if (ScriptPassId.load(std::memory_order_relaxed) == kPassMain && AdvanceLatch.dwArmed && (f & kSkipAdvance))
    return 1;
  return f != 0;
}

void LineEnd(EngineContext* ctx) {
  MessageWindowWaitEnd(ctx);
  AdvAdvanceLatchDisarm();
  AdvScriptPointPop(ctx);
  AdvActionClearApply(ctx);
  AdvTipsCloseCall();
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
  uint32_t f = isAdvSkipIs(ctx);
  if (w.bClickLatch) f |= 2;
  const uint32_t phase = w.TextState & 0xFFFF;
  const bool automode = AdvAutoModeGet(ctx) != 0;
  if (phase & kPhaseReveal) return;
  if (phase & kPhaseTimed) {
    bool end = (automode ? AutoAdvanceIs(ctx, f) : (f != 0)) != 0;
    if (!end) {
      if (!AutoAdvanceIs(ctx, f)) return;
      if (w.dwTimedWait != 0) {
        const uint32_t e = f ? w.dwTimedWait : VeltimeGetTime() - w.dwTimedWaitStart;
        if (e < w.dwTimedWait) return;
      }
      end = true;
    }
    w.dwTimedWait = 0;
    w.dwTimedWaitStart = 0;
    LineEnd(ctx);
    return;
  }
  if (phase & kPhaseClick) {
    if (automode) f = static_cast<uint32_t>(AutoAdvanceIs(ctx, f));
    if (f) LineEnd(ctx);
  }
}

int AdvVoiceMutedIs(EngineContext* ctx) {
  (void)ctx;
  return 0;
}
