// The run-state reset. Each owner's part is called in the one fixed order; modules not built
// yet join the order as they arrive.
#include "audio/voice_worker.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/call_stack.h"
#include "engine/script/script_state.h"
#include <vel/vel.h>
#include "graphics/anime.h"
#include "graphics/display_queue.h"
#include "text/history_write.h"
#include "graphics/fx_slot.h"
#include "graphics/screen_effect.h"
#include "text/select.h"
#include "text/text_line.h"

void AdvScriptReset(EngineContext* ctx) {
  AdvTextAsyncCancel(ctx);  // first: its voice job may still be running
  EngineWords& w = ctx->words;
  w.dwSceneSkip = 0;
  w.dwHistorySkip = 0;
  w.dwAuto = 0;
  w.dwSkip = 0;
  w.nSpritePriorityBase = 0;
  w.dwKeyCancelMask = 0;
  w.dwBeginSkip = 0;
  w.dwLatchedAdvance = 0;
  AdvAdvanceLatchDisarm();
  AdvTextWaitFinishedClear();
  AdvAnimeBind(ctx);
  AdvAnimeReleaseAll();
  AdvFxClear(ctx);
  AdvButtonReleaseAll(ctx);
  AdvSaveContextReset(ctx);
  AdvVoiceJobWait(ctx);  // a voice job in flight must not outlive its channels
  AdvSeChannelsRelease(ctx);
  AdvBgmReleaseAll(ctx);
  AdvVoiceStateRelease(ctx);
  AdvLayerReleaseAll(ctx);
  ctx->pixelLocks = {};
  ctx->imageOps = {};
  w.dwMspWaitImage = 0;  // its picture went with the layers
  AdvSelectReset(ctx);
  ctx->scriptThread = {};
  AdvEffectClear(ctx);
  AdvActionReleaseAll(ctx);
  AdvHistoryLogReset(&ctx->historyLog);
  AdvNameBoxDestroy(ctx);  // its field must not outlive the name it edits
  ctx->waitState = {};
  ScriptState& s = ctx->script;
  ScriptRunner& r = s.runner;
  r.nScriptPointDepth = 0;
  for (uint32_t& p : r.dwScriptPoints) p = 0;
  for (int32_t& v : s.IntStack) v = 0;
  s.nIntStackCount = 0;
  s.X = 0;
  s.T = 0;
  ctx->callStack = {};
  for (int32_t& v : s.RegisterFile) v = 0;
  for (int32_t& v : s.FrameArray) v = 0;
  for (int32_t& v : s.UserMemory) v = 0;
  ScriptMessageBlock& m = ctx->messageBlock;
  m.bPending = 0;
  for (ScriptMessageSlot& slot : m.slots) slot = {};
  ctx->playerName = {};
  for (VoiceCallEntry& e : ctx->soundState.voiceCalls) e = {};
  if (ctx->hEngineList) {
    AdvDisplayQueueDiscard(ctx);
    while (void* d = VelListPopFirst(ctx->hEngineList)) VelMemoryFree(d);
  }
}

void AdvScriptDebugViewsFill(EngineContext* ctx) {
  ScriptState& s = ctx->script;
  DebugViewTable& v = ctx->debugViews;
  v.lpUserMemory = s.UserMemory;
  v.lpTempMemory = s.TempMemory;
  v.lpSystemMemory = s.SystemMemory;
  v.lpX = &s.X;
  v.lpT = &s.T;
}
