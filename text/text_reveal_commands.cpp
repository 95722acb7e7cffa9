// The reveal mode and the text speed preview's commands.
#include "text/text_reveal_commands.h"

#include <memory>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "text/message_window_state.h"
#include "text/text_layout.h"
#include "text/text_preview.h"
#include "text/text_reveal.h"

int AdvCmdTextAnimationSetMode(EngineContext* ctx) {
  const int32_t type = AdvStackPop(ctx);
  const int32_t fade = AdvStackPop(ctx);
  const int32_t spaceSkip = AdvStackPop(ctx);
  TextRevealMode = {type, fade, spaceSkip};
  VelDebugPrintf(10, 0, "text_animation_set_mode [type=%d,fade=%d,spaceskip=%d]", type, fade, spaceSkip);
  return 1;
}

int AdvCmdTextTimeCheckInit(EngineContext* ctx) {
  const uint32_t text = static_cast<uint32_t>(AdvStackPop(ctx));
  const int32_t x = AdvStackPop(ctx);
  const int32_t y = AdvStackPop(ctx);
  const int32_t width = AdvStackPop(ctx);
  const int32_t height = AdvStackPop(ctx);
  // The record is {read-mark word, text}; 4096 bytes of it are read.
  auto raw = std::make_unique<char[]>(kPreviewTextBytes + 1);
  AdvTextGet(ctx, raw.get(), text, kPreviewTextBytes + 1);
  GlyphRectListClear(&PageGlyphRects);
  MessageWindow& w = ctx->messageWindow;
  // A second init replaces the first preview, whose sprite would otherwise stay on screen.
  if (w.hPreviewTask != 0) {
    VelTaskFree(w.hPreviewTask);
    w.hPreviewTask = 0;
  }
  w.hPreviewTask = AdvTextTimeCheckTaskCreate(ctx, raw.get() + 4, x, y, width, height);
  return 1;
}

int AdvCmdTextTimeCheckUninit(EngineContext* ctx) {
  MessageWindow& w = ctx->messageWindow;
  if (w.hPreviewTask != 0) {
    VelTaskFree(w.hPreviewTask);
    VelTaskReProcess();
    w.hPreviewTask = 0;
  }
  return 1;
}

int AdvCmdTextTimeCheckUpdate(EngineContext* ctx) {
  TextTimeCheckTask* d = AdvTextTimeCheckTaskData(ctx->messageWindow.hPreviewTask);
  // Only while revealing: before the first reveal nothing of the text is saved yet, and zeroing
  // its alpha then would lose it.
  if (d == nullptr || d->dwWaitTime != 0 || !d->Mask.bReady) return 1;
  int lw = 0, lh = 0;
  uint32_t* px = VelSpriteLock(d->hSprite, &lw, &lh);
  if (px == nullptr) return 1;
  const size_t n = static_cast<size_t>(lw) * static_cast<size_t>(lh);
  for (size_t i = 0; i < n; ++i) px[i] &= 0x00FFFFFFu;
  VelSpriteUnlock(d->hSprite);
  TextRevealApply(d->hSprite, &d->Mask, d->nThreshold);
  return 1;
}
