/*
 * Holds back changes to layers, sprites, buttons and .ani programs until the queue is run. A push
 * stores a heap copy of the command in the engine list; AdvDisplayQueueRun pops the copies one by
 * one and hands each to Apply, which checks layer numbers and then shows the layer or starts its
 * transition. The run-without-wait word must be set before the run, because the transitions read
 * it and the run clears it at the end. A discard empties the same list and carries out only the
 * queued sprite releases.
 */
#include "graphics/display_queue.h"

#include <cstring>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "graphics/anime.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include "text/current_line.h"
#include <vel/vel.h>

namespace {

// Both texts say that the layer to be displayed has already been erased; %d takes its number.
const char kDrawLayerError[] = "run error : 既に消されたレイヤーを表示しようとしています。drawlayer = %d";
const char kTranLayerError[] = "run error : 既に消されたレイヤーを表示しようとしています。tran layer = %d";

// The layer a record names; a word from outside the table is logged and the record skipped.
LayerRecord* LayerOf(EngineContext* ctx, const DisplayCommand& cmd) {
  // Read as unsigned, a negative number becomes a huge one, so a single comparison rejects both
  // sides: -1 arrives as 0xFFFFFFFF.
  const uint32_t n = cmd.dwArg[0];
  if (n < static_cast<uint32_t>(kLayerCount)) return &ctx->layers[n];
  VelDebugPrintf(0, 0, "run error : 範囲外の値を指定しています。layer = %d (code 0x%08X)", static_cast<int32_t>(n),
                 cmd.dwCode);
  return nullptr;
}

void ShowLayer(EngineContext* ctx, LayerRecord* rec, int layer, int show) {
  GraphObject* obj = rec->lpImage;
  // A layer can lose its picture between the push and the run. That is logged with the script
  // line, and the rest of the queue still runs.
  if (obj == nullptr) {
    VelDebugPrintf(0, 0, kDrawLayerError, layer);
    AdvCurrentLinePrint(ctx);
    return;
  }
  VelSpriteViewCtrl(obj->hSprite, show);
  if (obj->hAnime != 0) AdvAnimeStart(obj->hAnime);
}

void StartTransition(EngineContext* ctx, VelHandle render, LayerRecord* rec, int layer) {
  if (rec->nTransState == kLayerTransNone) return;
  if (rec->lpImage != nullptr) {
    uint32_t t = 0;
    // With bRunNoWait clear, the transition gets the time 0 and the layer's own time is zeroed as
    // well.
    if (ctx->layerRun.bRunNoWait)
      t = rec->dwTransTime;
    else
      rec->dwTransTime = 0;
    VelSpriteSetTransition(render, rec->hNewSprite, rec->hOldSprite, static_cast<int>(rec->nTransMode),
                           VeltimeGetTime(), t, AdvLayerTransitionHandle(rec));
  } else {
    VelDebugPrintf(0, 0, kTranLayerError, layer);
    AdvCurrentLinePrint(ctx);
    // Nobody would ever release the old picture otherwise.
    if (rec->hOldSprite != rec->hNewSprite) VelSpriteRelease(render, rec->hOldSprite);
  }
  // From here VEL owns the pair's old sprite.
  rec->bKeepOld = 0;
  // Clearing both handles keeps the record from using or releasing sprites it has handed over.
  rec->hNewSprite = 0;
  rec->hOldSprite = 0;
}

void Apply(EngineContext* ctx, VelHandle render, const DisplayCommand& cmd) {
  switch (cmd.dwCode) {
    case kDisplayShow:
    case kDisplayShowEx:
    case kDisplayShowFace:
    case kDisplayShowText:
    case kDisplayShowDraw:
    case kDisplaySaveInfo5:
    case kDisplaySaveInfo6:
    case kDisplaySaveInfoD:
    case kDisplaySaveInfoE:
    case kDisplaySaveInfo10:
      if (LayerRecord* rec = LayerOf(ctx, cmd))
        ShowLayer(ctx, rec, static_cast<int>(cmd.dwArg[0]),
                  cmd.dwCode == kDisplayShowFace ? AdvMessageWindowShownIs(ctx) : 1);
      break;
    case kDisplayReleaseSprite:
      VelSpriteRelease(render, cmd.dwArg[0]);
      break;
    case kDisplayRemove:
      if (LayerRecord* rec = LayerOf(ctx, cmd)) StartTransition(ctx, render, rec, static_cast<int>(cmd.dwArg[0]));
      break;
    case kDisplayTransition:
      if (LayerRecord* rec = LayerOf(ctx, cmd)) {
        // The layer is shown and its program started before the transition begins. Without a
        // picture both calls log, and the second still releases the old sprite.
        ShowLayer(ctx, rec, static_cast<int>(cmd.dwArg[0]), 1);
        StartTransition(ctx, render, rec, static_cast<int>(cmd.dwArg[0]));
      }
      break;
    case kDisplaySpriteView:
    case kDisplaySpriteHide:
      // A hide record goes through the same test: AdvDisplayQueuePushWord leaves the second
      // argument at 0, which hides the sprite.
      VelSpriteViewCtrl(cmd.dwArg[0], cmd.dwArg[1] != 0 ? 1 : 0);
      break;
    case kDisplayButtonShow:
    case kDisplayButtonView:
    case kDisplayButtonView2:
    case kDisplayButtonPos:
      AdvButtonDisplayApply(ctx, &cmd);
      break;
    case kDisplayAnimeStart:
      if (cmd.dwArg[0] != 0) AdvAnimeStart(cmd.dwArg[0]);
      break;
    default:
      break;
  }
}

}  // namespace

int AdvDisplayQueuePush(EngineContext* ctx, const DisplayCommand* cmd) {
  void* block = VelMemoryAlloc(sizeof(DisplayCommand), 1);
  if (block == nullptr) {
    VelErrorLogPrintf("メモリ不足発生 : code[0x%08X]", cmd->dwCode);
    return 0;
  }
  std::memcpy(block, cmd, sizeof(DisplayCommand));
  if (!VelListPushLast(ctx->hEngineList, block, kEngineListDisplayQueue)) {
    VelErrorLogPrintf("メモリ不足発生 : code[0x%08X]", cmd->dwCode);
    // The list did not take the block, so it is still owned here.
    VelMemoryFree(block);
    return 0;
  }
  return 1;
}

int AdvDisplayQueuePushWord(EngineContext* ctx, uint32_t code, uint32_t w1) {
  DisplayCommand cmd{};
  cmd.dwCode = code;
  cmd.dwArg[0] = w1;
  return AdvDisplayQueuePush(ctx, &cmd);
}

int AdvDisplayQueueRun(EngineContext* ctx) {
  const VelHandle render = VelRenderGetActive();
  // Pops until the list is empty, so records queued while applying are carried out in this same
  // run.
  while (void* d = VelListPop(ctx->hEngineList, kEngineListDisplayQueue)) {
    // Copied out and freed first: applying a record may queue new ones.
    DisplayCommand cmd;
    std::memcpy(&cmd, d, sizeof cmd);
    VelMemoryFree(d);
    Apply(ctx, render, cmd);
  }
  ctx->messageWindow.bClickLatch = 0;
  ctx->layerRun.bRunNoWait = 0;
  return 1;
}

void AdvDisplayQueueDiscard(EngineContext* ctx) {
  const VelHandle render = VelRenderGetActive();
  while (void* d = VelListPop(ctx->hEngineList, kEngineListDisplayQueue)) {
    const auto* cmd = static_cast<const DisplayCommand*>(d);
    // These sprites belong to no layer any more: the queue was their last owner.
    if (cmd->dwCode == kDisplayReleaseSprite) VelSpriteRelease(render, cmd->dwArg[0]);
    VelMemoryFree(d);
  }
}
