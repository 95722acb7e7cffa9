// What the next save points carry for a load menu: the title, the save text, the thumbnail's
// size and source, and the font and box the menu's texts are drawn with.
#include <cstring>

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "engine/strings/string_args.h"
#include "graphics/sprite_load.h"
#include "save/save_commands.h"
#include "save/save_context_state.h"
#include "save/save_point.h"
#include "engine/system/system_data.h"
#include "text/text_expand.h"
#include <vel/vel.h>

namespace {

constexpr uint32_t kNone = 0x0FFFFFFF;
constexpr uint64_t kThumbBytesMax = 1u << 20;

int32_t Pop(EngineContext* ctx) { return AdvStackPop(ctx); }

// The thumbnail of a screen capture now, by the mosaic rule.
void ScreenThumbnail(EngineContext* ctx) {
  SaveContext& s = ctx->saveContext;
  if (SaveThumbnailMosaicIs(ctx))
    VelThumbnailCreateMosaic(s.lpThumbPixels, s.dwThumbBytes, s.nThumbWidth, s.nThumbHeight, kThumbnailMosaicBlock);
  else
    VelThumbnailCreate(s.lpThumbPixels, s.dwThumbBytes, s.nThumbWidth, s.nThumbHeight);
}

}  // namespace

bool SaveThumbnailMosaicIs(EngineContext* ctx) {
  if (ctx->saveContext.bMosaic != 0) return true;
  // The all-mosaic switch lives in the settings beside the context in the root task's block; a
  // context of its own (tests, tools) has none.
  auto* root = static_cast<RootTaskData*>(VelTaskGetTaskData(0));
  return root != nullptr && &root->ctx == ctx && root->settings.bAllMosaicThumbnails != 0;
}

int AdvCmdSaveSetTitle(EngineContext* ctx) {
  const uint32_t title = static_cast<uint32_t>(Pop(ctx));
  ctx->saveContext.dwTitleTextId = title;
  if (VelDebugIs()) {
    string_args::TextBuffer<string_args::kTextRead> buf;
    VelDebugPrintf(10, 0, "save_set_title %s", string_args::Text(ctx, title, buf));
  }
  return 1;
}

int AdvCmdSaveSetThumbnailSize(EngineContext* ctx) {
  const int32_t w = Pop(ctx);
  const int32_t h = Pop(ctx);
  // No snapshot frames a thumbnail past these; the next capture must have a buffer it fits.
  if (w < 1 || w > 8192 || h < 1 || h > 8192 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4u > kThumbBytesMax) {
    VelDebugPrintf(0, 0, "save_set_thumbnail_size : %d x %d refused (1..8192 each, at most 1 MB)", w, h);
    return 1;
  }
  SaveContext& s = ctx->saveContext;
  if (!AdvSaveThumbnailSizeSet(ctx, w, h)) {
    VelDebugPrintf(0, 0, "save_set_thumbnail_size : no memory for %d x %d; the thumbnail stays %d x %d", w, h,
                   s.nThumbWidth, s.nThumbHeight);
    return 1;
  }
  std::memset(s.lpThumbPixels, 0, s.dwThumbBytes);
  VelDebugPrintf(10, 0, "save_set_thumbnail_size  %d, %d", w, h);
  return 1;
}

int AdvCmdSaveSetFontSize(EngineContext* ctx) {
  const int32_t size = Pop(ctx);
  ctx->saveContext.wFontSize = static_cast<uint16_t>(size);
  VelDebugPrintf(10, 0, "save_set_font_size %d", size);
  return 1;
}

int AdvCmdSaveThumbnailMosaicSet(EngineContext* ctx) {
  const int32_t on = Pop(ctx);
  ctx->saveContext.bMosaic = static_cast<uint32_t>(on);
  VelDebugPrintf(10, 0, "save_thumbnail_mosaic_set %d", on);
  return 1;
}

int AdvCmdSaveSetTextRect(EngineContext* ctx) {
  const int32_t w = Pop(ctx);
  const int32_t h = Pop(ctx);
  ctx->saveContext.nTextBoxWidth = w;
  ctx->saveContext.nTextBoxHeight = h;
  VelDebugPrintf(10, 0, "save_set_text_rect  %d, %d", w, h);
  return 1;
}

int AdvCmdSaveSetText(EngineContext* ctx) {
  const uint32_t text = static_cast<uint32_t>(Pop(ctx));
  string_args::TextBuffer<kSaveTextBytes + 4> buf;
  char* dest = ctx->saveContext.szSaveText;
  // Expanded like a line (player name, variables); what passes 4095 bytes is cut whole.
  AdvTextExpand(ctx, dest, kSaveTextBytes, string_args::Text(ctx, text, buf));
  dest[kSaveTextBytes - 1] = 0;
  SjisCutTail(dest, std::strlen(dest));
  VelDebugPrintf(10, 0, "save_set_text %s", dest);
  return 1;
}

int AdvCmdThumbnailRenew(EngineContext* ctx) {
  if (ctx->saveContext.bScreenCapture != 1) return 1;
  ScreenThumbnail(ctx);
  VelDebugPrintf(10, 0, "thumbnail_renew");
  return 1;
}

int AdvCmdSaveSetFontType(EngineContext* ctx) {
  const int32_t type = Pop(ctx);
  ctx->saveContext.wFontType = static_cast<uint16_t>(type);
  VelDebugPrintf(10, 0, "save_set_font_type %d", type);
  return 1;
}

int AdvCmdSaveSetFontEffect(EngineContext* ctx) {
  const int32_t effect = Pop(ctx);
  ctx->saveContext.wFontEffect = static_cast<uint16_t>(effect);
  VelDebugPrintf(10, 0, "save_set_font_effect %d", effect);
  return 1;
}

int AdvCmdSaveSetFontColor(EngineContext* ctx) {
  const uint32_t c1 = static_cast<uint32_t>(Pop(ctx));
  const uint32_t c2 = static_cast<uint32_t>(Pop(ctx));
  ctx->saveContext.dwFontColor1 = c1;
  ctx->saveContext.dwFontColor2 = c2;
  VelDebugPrintf(10, 0, "save_set_font_color 0x%06X, 0x%06X", c1, c2);
  return 1;
}

int AdvCmdLoadThumbnail(EngineContext* ctx) {
  const uint32_t file = static_cast<uint32_t>(Pop(ctx));
  SaveContext& s = ctx->saveContext;
  if (file == kNone) {
    s.bScreenCapture = 1;
    return 1;
  }
  s.bScreenCapture = 0;
  char name[kFileNameBytes + 1];
  AdvFileNameGet(ctx, name, file, 1);
  name[kFileNameBytes] = 0;
  const VelHandle sprite = AdvSpriteLoadUnlocked(name, ScreenWidth, ScreenHeight, 0, 0);
  int w = 0, h = 0;
  const uint32_t* pixels = sprite != 0 ? VelSpriteLock(sprite, &w, &h) : nullptr;
  // The pixels are copied out first: the filter runs on the copy, the sprite goes at once.
  uint32_t* copy = pixels != nullptr && w > 0 && h > 0
                       ? static_cast<uint32_t*>(VelMemoryAlloc(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u, 0))
                       : nullptr;
  if (copy != nullptr) std::memcpy(copy, pixels, static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
  if (pixels != nullptr) VelSpriteUnlock(sprite);
  if (sprite != 0) VelSpriteRelease(VelRenderGetActive(), sprite);
  if (copy == nullptr) {
    // A failed load or lock: the loader said why; the thumbnail is black rather than stale.
    if (s.lpThumbPixels != nullptr) std::memset(s.lpThumbPixels, 0, s.dwThumbBytes);
    return 1;
  }
  if (SaveThumbnailMosaicIs(ctx))
    VelThumbnailCreateMosaicEx(s.lpThumbPixels, s.dwThumbBytes, s.nThumbWidth, s.nThumbHeight, copy, w, h,
                               kThumbnailMosaicBlock);
  else
    VelThumbnailCreateEx(s.lpThumbPixels, s.dwThumbBytes, s.nThumbWidth, s.nThumbHeight, copy, w, h);
  VelMemoryFree(copy);
  VelDebugPrintf(10, 0, "load_thumbnail %s", name);
  return 1;
}
