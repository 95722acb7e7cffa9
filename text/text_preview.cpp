// The text speed preview task: wait, reveal at the text speed, wait the auto-mode time, again.
#include "text/text_preview.h"

#include <algorithm>
#include <cstring>

#include "audio/voice.h"
#include "engine/engine_context.h"
#include "text/message_window_state.h"
#include "text/text_layout.h"
#include "text/text_reveal.h"

namespace {

constexpr int kPreviewPriority = 0x1302;
constexpr int kSpriteMaxSide = 8192;  // VelSpriteCreate's limit
constexpr uint32_t kWaitExtra = 500;

int64_t NextPow2(int64_t v) {
  int64_t p = 1;
  while (p < v) p <<= 1;
  return p;
}

VelHandle Render(EngineContext* ctx) { return ctx->hRenderTarget ? ctx->hRenderTarget : VelRenderGetActive(); }

// The preview's page has no earlier glyphs: the window's page list is not the preview's.
const GlyphRectList kNoGlyphs{};

void PreviewWait(void* block);
void PreviewReveal(void* block);

void PreviewStart(void* block) {
  static_cast<TextTimeCheckTask*>(block)->bAlive = 1;
  VelTaskChangeNext(PreviewWait);
}

void PreviewRelease(void* block) {
  auto* d = static_cast<TextTimeCheckTask*>(block);
  if (!d->bAlive) return;
  VelSpriteRelease(VelRenderGetActive(), d->hSprite);
  d->hSprite = 0;
  TextRevealBufferFree(&d->Mask);
  d->bAlive = 0;
}

void PreviewWait(void* block) {
  auto* d = static_cast<TextTimeCheckTask*>(block);
  const uint32_t now = VeltimeGetTime();
  if (now - d->dwWaitStart < d->dwWaitTime) return;
  d->dwWaitTime = 0;
  d->dwRevealStart = now;
  d->Mask.nLineHeight = d->Mask.nDefLineHeight;
  // The preview's own glyphs, passed in: the window's line and page lists stay as they are.
  TextRevealPrepareFrom(d->lpContext, d->hSprite, &d->Mask, &kNoGlyphs, &PreviewGlyphRects);
  VelTaskChangeNext(PreviewReveal);
}

void PreviewReveal(void* block) {
  auto* d = static_cast<TextTimeCheckTask*>(block);
  EngineContext* ctx = d->lpContext;
  const SystemSettings* s = MessageWindowSettings(ctx);
  const uint32_t now = VeltimeGetTime();
  const int32_t all = d->nRevealLength + kRevealEdge;
  const uint32_t perSize = static_cast<uint32_t>(std::max(d->nRevealLength, 0) / std::max<int32_t>(1, d->wFontSize));
  if (s->nTextSpeed == 0) {
    d->nThreshold = all;
    TextRevealApply(d->hSprite, &d->Mask, all);
  } else {
    const uint32_t duration = perSize * static_cast<uint32_t>(s->nTextSpeed);
    const uint32_t e = std::min(now - d->dwRevealStart, duration);
    // A text shorter than one glyph has no reveal time: shown whole, then the wait.
    const float p = duration == 0 ? 1.0f : static_cast<float>(e) / static_cast<float>(duration);
    d->nThreshold = static_cast<int32_t>(p * static_cast<float>(all));
    TextRevealApply(d->hSprite, &d->Mask, d->nThreshold);
    if (e >= duration) {
      d->dwWaitTime = perSize * static_cast<uint32_t>(std::max(s->nAutoSpeed, 0)) + kWaitExtra;
      d->dwWaitStart = now;
      VelTaskChangeNext(PreviewWait);
    }
  }
  AdvVoiceCallEnd(ctx);
}

}  // namespace

TextTimeCheckTask* AdvTextTimeCheckTaskData(VelHandle task) {
  return task == 0 ? nullptr : static_cast<TextTimeCheckTask*>(VelTaskGetTaskData(task));
}

VelHandle AdvTextTimeCheckTaskCreate(EngineContext* ctx, const char* text, int32_t x, int32_t y, int32_t width,
                                     int32_t height) {
  const int32_t size = VelFontGetFontSize();
  const int64_t w = (static_cast<int64_t>(width) + 3) & ~int64_t{3};
  const int64_t spriteW = NextPow2(size + w);
  const int64_t spriteH = NextPow2(static_cast<int64_t>(TextSettings.nHeightOffset) + height);
  if (width <= 0 || height <= 0 || size < 0 || spriteW > kSpriteMaxSide || spriteH > kSpriteMaxSide) {
    VelDebugPrintf(0, 0, "text_time_check_init : the preview box %d x %d cannot be made", width, height);
    return 0;
  }
  void* block = nullptr;
  const VelHandle task =
      VelTaskCreate(PreviewStart, PreviewRelease, sizeof(TextTimeCheckTask), &block, 2, 0, "AdvTextTimeCheckTask");
  if (task == 0) {
    VelDebugPrintf(0, 0, "text_time_check_init : the preview task cannot be made");
    return 0;
  }
  auto* d = static_cast<TextTimeCheckTask*>(block);
  d->lpContext = ctx;
  if (text != nullptr) std::strncpy(d->szText, text, sizeof d->szText - 1);
  d->nX = x;
  d->nY = y;
  d->wFontSize = static_cast<uint16_t>(size);
  d->wFontType = static_cast<uint16_t>(VelFontGetType());
  d->wFontEffect = static_cast<uint16_t>(VelFontGetEffect());
  d->hSprite = VelSpriteCreate(Render(ctx), static_cast<int>(spriteW), static_cast<int>(spriteH),
                               kPreviewPriority + ctx->words.nSpritePriorityBase);
  if (d->hSprite == 0 || !TextRevealBufferAlloc(static_cast<int32_t>(w) + size, height, size, 0, &d->Mask)) {
    VelDebugPrintf(0, 0, "text_time_check_init : no memory for the preview");
    VelTaskFree(task);
    return 0;
  }
  VelSpriteSetPos(d->hSprite, static_cast<float>(x), static_cast<float>(y), 0.0f);
  if (!GlyphRectListCopy(&SavedGlyphRects, &LineGlyphRects)) SavedGlyphRects.nCount = 0;
  GlyphRectListClear(&PageGlyphRects);
  uint32_t colours[2] = {0, 0};
  VelFontGetColor(&colours[0], &colours[1]);
  int32_t penX = 0, penY = 0;
  d->nRevealLength = AdvTextLayout(ctx, d->hSprite, d->szText, &penX, &penY, static_cast<int32_t>(w), height, size, 0,
                                   colours, &d->Mask);
  if (!GlyphRectListCopy(&PreviewGlyphRects, &LineGlyphRects)) PreviewGlyphRects.nCount = 0;
  if (!GlyphRectListCopy(&LineGlyphRects, &SavedGlyphRects)) LineGlyphRects.nCount = 0;
  // Every cycle sets the line height back to its default: for the preview that is the height
  // its layout left ("<center>" and growing size tags raise it), or the sweep would put rows of
  // the text past the reveal length.
  d->Mask.nDefLineHeight = d->Mask.nLineHeight;
  VelSpriteViewCtrl(d->hSprite, 1);
  return task;
}
