// The engine frame. The order here is the one place that fixes what runs when in a frame;
// each step is a call into the module that owns it.
#include "engine/frame/engine_frame.h"

#include <atomic>

#include "audio/sound_frame.h"
#include "engine/engine_context.h"
#include "engine/frame/frame_idle.h"
#include "engine/frame/skip_state.h"
#include "engine/library/gesture_commands.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_globals.h"
#include "engine/script/script_thread.h"
#include <vel/vel.h>
#include "graphics/action_frame.h"
#include "graphics/anime_frame.h"
#include "graphics/graph_object_update.h"
#include "graphics/layer_update.h"
#include "graphics/movie_frame.h"
#include "graphics/screen_effect_update.h"
#include "graphics/sprite_load_job.h"
#include "text/button_frame.h"
#include "engine/script/script_message.h"
#include "text/message_window_update.h"

ScriptFramePolls ScriptFramePollOverride{};

namespace {

constexpr uint32_t kWindowModeKey = 8;  // VelInputGetKeyEx on the frame Alt+Enter was pressed
constexpr uint32_t kInvalidEndless = 0xFFFFFFFF;


// Slot 0's parameter: 1 when the stored window mode is 0. The settings live beside the
// context in the root task's block; a context of its own (tests) reads 0.
int32_t WindowModeParam(EngineContext* ctx) {
  auto* root = static_cast<RootTaskData*>(VelTaskGetTaskData(0));
  const int32_t mode = (root != nullptr && &root->ctx == ctx) ? root->settings.nWindowMode : 0;
  return mode == 0 ? 1 : 0;
}

// The finite input-invalid time ends once it has passed; the endless one belongs to the
// sound and voice waits, which end it themselves.
void ButtonInvalidTimeUpdate(EngineContext* ctx) {
  ButtonManager& b = ctx->buttonManager;
  if (b.dwInvalidTime == 0 || b.dwInvalidTime == kInvalidEndless) return;
  if (VeltimeGetTime() - b.dwInvalidStart >= b.dwInvalidTime) b.dwInvalidTime = 0;
}

// A button or hotkey reaction: pc stands at its label; run it in its own pass.
void ReactionRun(EngineContext* ctx, uint32_t pass) {
  AdvAdvanceLatchDisarm();
  AdvTextWaitFinishedClear();
  ScriptPassId.store(pass, std::memory_order_relaxed);
  AdvScriptRun(ctx);
}

int ThreadPass(EngineContext* ctx) {
  auto fn = ScriptFramePollOverride.lpfnThreadPass;
  return fn ? fn(ctx) : AdvScriptThreadPass(ctx);
}
int ButtonPoll(EngineContext* ctx) {
  auto fn = ScriptFramePollOverride.lpfnButtonFrame;
  return fn ? fn(ctx) : AdvButtonFrame(ctx);
}
int HotkeyPoll(EngineContext* ctx) {
  auto fn = ScriptFramePollOverride.lpfnHotkeyFrame;
  return fn ? fn(ctx) : AdvSystemButtonFrame(ctx);
}

}  // namespace

void AdvFrameRateUpdate(EngineContext* ctx) { VelFrameRateSet(isAdvSkipIs(ctx) != 0 ? -1 : 60); }

void AdvScriptFrame(EngineContext* ctx) {
  if (AsyncLineCallbackFunc cb = AsyncLineCallback.load(std::memory_order_relaxed)) {
    cb(ctx);
    return;
  }
  if (AdvScriptStopIs(ctx->script.runner)) return;
  AdvGestureDispatch(ctx);  // only here is pc the main pass's own
  ScriptPassId.store(kPassMain, std::memory_order_relaxed);
  if (AdvEffectUpdate(ctx)) return;
  if (AdvActionSyncRunIs(ctx)) {
    if (!AdvVelEffectIs()) AdvMessageWindowUpdate(ctx);
    return;
  }
  if (AdvVelEffectIs()) return;
  ButtonInvalidTimeUpdate(ctx);
  if (ThreadPass(ctx) == 0) return;  // the thread started the work process
  if (!ctx->buttonManager.bRunSkip) {
    if (ButtonPoll(ctx)) {
      ReactionRun(ctx, kPassButton);
      return;
    }
    if (HotkeyPoll(ctx)) {
      ReactionRun(ctx, kPassHotkey);
      return;
    }
  }
  ScriptPassId.store(kPassMain, std::memory_order_relaxed);
  AdvScriptRun(ctx);
  AdvMessageWindowUpdate(ctx);
}

void AdvEngineFrame(EngineContext* ctx) {
  AdvSpriteLoadAttachAll(ctx);  // pictures sp_load finished on the work thread
  if (VelInputGetKeyEx() == kWindowModeKey) AdvScriptMessagePost(ctx, kMessageWindowMode, WindowModeParam(ctx));
  if (AdvScriptMessageDispatch(ctx)) return;
  if (AdvMovieFullScreenIs()) return;
  AdvFrameRateUpdate(ctx);
  ctx->words.dwPushKeyLatch |= VelInputGetKeyPush();
  AdvGraphObjectFrameClear();
  AdvScriptFrame(ctx);
  AdvSeFrame(ctx);
  AdvBgmFrame(ctx);
  if (!AdvVoiceLoadBusyIs(ctx)) AdvVoiceFrame(ctx);
  AdvActionFrame(ctx);
  AdvAnimeFrame(ctx);
  AdvLayerUpdate(ctx);
  AdvGraphObjectUpdateAll();
  uint32_t wake = VEL_IDLE_NO_WAKE;
  if (AdvEngineIdleIs(ctx, &wake)) VelFrameIdle(wake);
}
