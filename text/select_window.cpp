// What a choice block asks of the message window and the save points.
#include "engine/engine_context.h"
#include "save/save_point.h"
#include "text/message_window_state.h"
#include "text/select.h"
#include "text/select_state.h"

void AdvSelectWindowShow(EngineContext* ctx, int show) {
  MessageWindow& w = ctx->messageWindow;
  if (w.bInit) MessageWindowShow(ctx, &w, show ? 1 : 0);
}

int AdvButtonWindowGroup(EngineContext* ctx) {
  const MessageWindow& w = ctx->messageWindow;
  return w.bInit ? w.wButtonGroup : 0xFFFF;
}

void AdvSelectSavePointTake(EngineContext* ctx, uint32_t pc) {
  if (ctx->saveContext.bSavePointLock) return;
  AdvSavePointTake(ctx, pc);
}

int AdvSelectSavePointRewind(EngineContext* ctx) {
  if (!ctx->saveContext.bSavePointHeld) return 0;
  return AdvSavePointRewind(ctx);
}

uint32_t AdvSelectSaveMarkGet(EngineContext* ctx) { return ctx->words.dwSaveMark; }

// The window's calls: _text_show shows the choices again, text_hide hides them.
void SelectVisibleSet(EngineContext* ctx, int show) { SelectVisibleSet(&ctx->selectState, show); }
void SelectSpritesHide(EngineContext* ctx) { SelectVisibleSet(&ctx->selectState, 0); }
