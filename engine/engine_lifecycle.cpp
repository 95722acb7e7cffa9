#include "engine/engine_lifecycle.h"

#include "audio/voice_worker.h"
#include "engine/engine_context.h"
#include "engine/startup/startup_globals.h"
#include "graphics/anime.h"
#include "graphics/graphic_data.h"
#include "graphics/render_target.h"
#include "text/tips_csv.h"

namespace {

uint32_t InitFailed(const char* text) {
  VelDebugPrintf(0, 0, "%s", text);
  VelEnd();
  return kAdvEngineInitFailed;
}

}  // namespace

uint32_t AdvEngineInit(EngineContext* ctx) {
  const char* error_text = nullptr;
  if (!AdvDataListsLoad(ctx, &error_text)) return InitFailed(error_text ? error_text : "script load error");
  if (!AdvSaveContextInit(ctx)) return InitFailed("saveload initialize error");
  AdvCommandRegisterAll();
  ctx->actions.bFresh = 1;  // the task block came zero-filled and no action ran yet
  AdvScriptReset(ctx);
  AdvGraphicDataLoad(ctx);
  if (!AdvRenderTargetInit(ctx)) return InitFailed("render init error");
  ctx->hEngineList = VelListCreate();
  if (ctx->hEngineList == 0) return InitFailed("list create error");
  if (!AdvDataFileListInit(ctx)) return InitFailed("saveload initialize error");
  AdvVoiceHeroProbe(ctx);
  AdvBgvChannelsInit(ctx);

  AdvScriptDebugViewsFill(ctx);
  VelDebugSetData(11, &ctx->debugViews.lpUserMemory, 1024);
  VelDebugSetData(13, &ctx->debugViews.lpTempMemory, 256);
  VelDebugSetData(12, &ctx->debugViews.lpSystemMemory, 1024);
  VelDebugSetEBP(ctx->debugViews.lpX);
  VelDebugSetESP(ctx->debugViews.lpT);
  VelDebugSetData(14, AdvSoundDebugView(ctx, 0), 100);
  VelDebugSetData(15, AdvSoundDebugView(ctx, 1), 16);

  b3DRender = AdvRender3DIs();
  return 0;
}

void AdvEngineUninit(EngineContext* ctx) {
  VelSetGesture(nullptr, nullptr);  // the callback holds this context
  MessageWindowRelease(ctx);
  AdvButtonReleaseAll(ctx);
  AdvVoiceJobWait(ctx);  // a voice job in flight must not outlive its channels
  AdvSeChannelsRelease(ctx);
  AdvBgmReleaseAll(ctx);
  AdvVoiceStateRelease(ctx);
  AdvActionReleaseAll(ctx);
  AdvLayerReleaseAll(ctx);
  AdvAnimeReleaseAll();
  AdvSelectReset(ctx);
  // Entries of the display queue, call stack and resume list are VelMemoryAlloc blocks.
  if (ctx->hEngineList != 0) {
    while (void* entry = VelListPopFirst(ctx->hEngineList)) VelMemoryFree(entry);
  }
  AdvNameBoxDestroy(ctx);
  AdvSaveContextUninit(ctx);
  AdvDataFileListRelease(ctx);
  AdvGraphicDataFree(ctx);
  AdvScriptImageFree(ctx);
  VelListRelease(ctx->hEngineList);
  ctx->hEngineList = 0;
  AdvRenderTargetUninit(ctx);
  AdvDataListsFree(ctx);
  TipsCsvTableRelease();
}
