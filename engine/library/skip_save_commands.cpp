// The begin-skip latch, the save mark, and the engine words only the script reads and writes.
#include <cstdint>

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/library/platform_query_commands.h"
#include "engine/script/interpreter.h"
#include "save/history_save.h"
#include "save/save_point.h"
#include <vel/vel.h>

uint8_t bUserFlag = 0;

int AdvCmdBeginSkip(EngineContext* ctx) {
  AdvBeginSkipSet(ctx, 1);
  VelDebugPrintf(10, 0, "begin_skip");
  return 1;
}

int AdvCmdEndSkip(EngineContext* ctx) {
  AdvBeginSkipSet(ctx, 0);
  VelDebugPrintf(10, 0, "end_skip");
  return 1;
}

int AdvCmdGetBeginSkipKeystate(EngineContext* ctx) {
  const uint32_t v = AdvLatchedAdvanceGet(ctx);
  AdvResultSet(ctx, static_cast<int32_t>(v));
  VelDebugPrintf(10, 0, "get_begin_skip_keystate %d", static_cast<int32_t>(v));
  return 1;
}

int AdvCmdIsSceneSkip(EngineContext* ctx) {
  AdvResultSet(ctx, static_cast<int32_t>(ctx->words.dwSceneSkip));
  return 1;
}

int AdvCmdSetSaveMark(EngineContext* ctx) {
  const uint32_t pc = ctx->script.runner.dwPc;  // the next instruction
  EngineWords& w = ctx->words;
  w.dwSaveMark = pc;
  w.dwSaveMarkWords[0] = w.dwSaveMarkWords[1] = 0;
  // The take moves dwSavePointPc to pc and starts its snapshot from the beginning; when the
  // snapshot does not fit, the held one and its resume point stay together as they were.
  if (!ctx->saveContext.bSavePointLock) AdvSavePointTake(ctx, pc);
  // Also under the lock: the history save writes the save point held already.
  AdvHistorySave(ctx);
  return 1;
}

int AdvCmdClearSaveMark(EngineContext* ctx) {
  EngineWords& w = ctx->words;
  w.dwSaveMark = 0;
  w.dwSaveMarkWords[0] = w.dwSaveMarkWords[1] = 0;
  return 1;
}

int AdvCmdIsThumbnailMosaic(EngineContext* ctx) {
  AdvResultSet(ctx, SaveThumbnailMosaicIs(ctx) ? 1 : 0);
  return 1;
}

int AdvCmdSetScriptWord(EngineContext* ctx) {
  ctx->words.dwScriptWord = static_cast<uint32_t>(AdvStackPop(ctx));
  return 1;
}

int AdvCmdGetUserFlag(EngineContext* ctx) {
  AdvResultSet(ctx, bUserFlag);
  return 1;
}

int AdvCmdSetUserFlag(EngineContext* ctx) {
  bUserFlag = AdvStackPop(ctx) != 0 ? 1 : 0;
  return 1;
}
