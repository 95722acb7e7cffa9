// What a load menu shows of a slot, read from its file: the thumbnail, title, date and time,
// save text and stored variables, drawn into script layers at the next run.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/strings/string_args.h"
#include "graphics/display_queue.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include "graphics/sprite_place.h"
#include "save/save_commands.h"
#include "save/save_context_state.h"
#include "save/save_info_file.h"
#include "text/text_layout.h"
#include <vel/vel.h>

namespace {

constexpr int32_t kSaveInfoPriority = 0x1302;

int32_t Pop(EngineContext* ctx) { return AdvStackPop(ctx); }
uint32_t Pc(EngineContext* ctx) { return ctx->script.runner.dwInstructionOffset; }

// The VEL font as it was, put back after a text drawn in the save font.
struct SavedFont {
  uint32_t colour = 0, edge = 0;
  int size = 0, type = 0, effect = 0;
};

SavedFont SaveFontApply(const SaveContext& s) {
  SavedFont f;
  VelFontGetColor(&f.colour, &f.edge);
  f.size = VelFontGetFontSize();
  f.type = VelFontGetType();
  f.effect = VelFontGetEffect();
  VelFontSetColor(s.dwFontColor1, s.dwFontColor2);
  VelFontSetFontSize(s.wFontSize);
  VelFontSetType(s.wFontType);
  VelFontSetEffect(s.wFontEffect);
  return f;
}

void SaveFontRestore(const SavedFont& f) {
  VelFontSetColor(f.colour, f.edge);
  VelFontSetFontSize(f.size);
  VelFontSetType(f.type);
  VelFontSetEffect(f.effect);
}

// The layer's picture, or a new pool object for it whose sprite the caller makes; it is the
// layer's picture (so run shows it and sp_cls releases it), placed at (x, y). No picture is
// saved for it (image ref 0).
GraphObject* LayerPictureNew(EngineContext* ctx, int32_t layer, VelHandle sprite, int32_t x, int32_t y) {
  GraphObject* obj = AdvGraphObjectAlloc(1, layer);
  if (obj == nullptr) {
    VelSpriteRelease(VelRenderGetActive(), sprite);
    return nullptr;
  }
  obj->hSprite = sprite;
  obj->a.nBasePos[0] = x;
  obj->a.nBasePos[1] = y;
  obj->a.fBasePos[0] = static_cast<float>(x);
  obj->a.fBasePos[1] = static_cast<float>(y);
  ctx->layers[layer].lpImage = obj;
  AdvGraphObjectUpdate(obj);
  return obj;
}

int32_t SaveInfoPriority(const EngineContext* ctx) {
  return static_cast<int32_t>(static_cast<uint32_t>(ctx->words.nSpritePriorityBase) + kSaveInfoPriority);
}

// Draws text into the layer's picture at (x, y), or makes a text picture there; the layer is
// shown at the next run.
void TextIntoLayer(EngineContext* ctx, int32_t layer, const char* text, int32_t x, int32_t y, uint32_t code) {
  const GraphObject* obj = ctx->layers[layer].lpImage;
  if (obj != nullptr && obj->hSprite != 0) {
    VelSpriteCreateTextEx(obj->hSprite, text, x, y, -1);
  } else {
    const VelHandle sprite = VelSpriteCreateText(VelRenderGetActive(), text, SaveInfoPriority(ctx), -1);
    if (sprite == 0 || LayerPictureNew(ctx, layer, sprite, x, y) == nullptr) {
      VelDebugPrintf(0, 0, "[%u]save info : no picture for the text [%s]", Pc(ctx), text);
      return;
    }
  }
  AdvDisplayQueuePushWord(ctx, code, static_cast<uint32_t>(layer));
}

bool LocalTimeOf(EngineContext* ctx, int32_t slot, SaveLocalTime* t) {
  SaveInfoFile file;
  if (!SaveInfoOpen(ctx, slot, false, &file)) return false;
  if (!SaveFileLocalTime(file.native, t)) {
    VelDebugPrintf(10, 0, "open error SaveFileNo(%d)", slot);
    return false;
  }
  return true;
}

constexpr const char* kWeekdays[7] = {"日", "月", "火", "水", "木", "金", "土"};

}  // namespace

int AdvCmdSaveGetTime(EngineContext* ctx) {
  const int32_t slot = Pop(ctx);
  const int32_t vars[3] = {Pop(ctx), Pop(ctx), Pop(ctx)};
  SaveLocalTime t;
  if (!LocalTimeOf(ctx, slot, &t)) return 1;
  const int32_t values[3] = {t.nHour, t.nMinute, t.nSecond};
  for (int i = 0; i < 3; ++i) AdvTempMemoryWrite(ctx, vars[i], values[i], "save_get_time");
  return 1;
}

int AdvCmdSaveGetDate(EngineContext* ctx) {
  const int32_t slot = Pop(ctx);
  const int32_t vars[4] = {Pop(ctx), Pop(ctx), Pop(ctx), Pop(ctx)};
  SaveLocalTime t;
  if (!LocalTimeOf(ctx, slot, &t)) return 1;
  const int32_t values[4] = {t.nYear, t.nMonth, t.nDay, t.nWeekday};
  for (int i = 0; i < 4; ++i) AdvTempMemoryWrite(ctx, vars[i], values[i], "save_get_date");
  return 1;
}

int AdvCmdThumbnailSet(EngineContext* ctx) {
  const int32_t layer = Pop(ctx);
  const int32_t slot = Pop(ctx);
  const int32_t x = Pop(ctx), y = Pop(ctx);
  if (!AdvSpriteLayerOk(layer)) return 1;
  SaveInfoFile file;
  if (!SaveInfoOpen(ctx, slot, true, &file)) return 1;
  const SaveInfoHeader& h = file.header;
  auto* pixels = static_cast<uint32_t*>(VelMemoryAlloc(h.dwThumbBytes, 0));
  if (pixels == nullptr) {
    VelDebugPrintf(0, 0, "[%u]thumbnail_set : no memory for %u bytes", Pc(ctx), h.dwThumbBytes);
    return 1;
  }
  if (!file.Read(kSaveInfoPixelsAt, pixels, h.dwThumbBytes)) {
    VelDebugPrintf(0, 0, "save info : %s damaged (%s)", file.path.c_str(), "thumbnail unreadable");
    VelMemoryFree(pixels);
    return 1;
  }
  const GraphObject* obj = ctx->layers[layer].lpImage;
  VelHandle sprite = obj != nullptr ? obj->hSprite : 0;
  int32_t at_x = x, at_y = y;
  if (sprite == 0) {
    sprite = VelSpriteCreate(VelRenderGetActive(), h.nThumbWidth, h.nThumbHeight, SaveInfoPriority(ctx));
    if (sprite == 0 || LayerPictureNew(ctx, layer, sprite, x, y) == nullptr) {
      VelDebugPrintf(0, 0, "[%u]thumbnail_set : no picture for %d x %d", Pc(ctx), h.nThumbWidth, h.nThumbHeight);
      VelMemoryFree(pixels);
      return 1;
    }
    VelSpriteSetPos(sprite, x, y, 0);
    at_x = at_y = 0;
  }
  int sw = 0, sh = 0;
  if (uint32_t* dst = VelSpriteLock(sprite, &sw, &sh)) {
    // Clipped to the sprite on every side: a picture that does not fit writes only its overlap.
    const int32_t x0 = at_x < 0 ? -at_x : 0, y0 = at_y < 0 ? -at_y : 0;
    const int64_t x1 = std::min<int64_t>(h.nThumbWidth, static_cast<int64_t>(sw) - at_x);
    const int64_t y1 = std::min<int64_t>(h.nThumbHeight, static_cast<int64_t>(sh) - at_y);
    for (int64_t row = y0; row < y1 && x0 < x1; ++row)
      std::memcpy(dst + (row + at_y) * sw + at_x + x0, pixels + row * h.nThumbWidth + x0,
                  static_cast<size_t>(x1 - x0) * 4u);
    VelSpriteUnlock(sprite);
  }
  VelMemoryFree(pixels);
  VelDebugPrintf(10, 0, "thumbnail_set  %d, %d, %d, %d", layer, slot, x, y);
  AdvDisplayQueuePushWord(ctx, kDisplaySaveInfo5, static_cast<uint32_t>(layer));
  return 1;
}

int AdvCmdSaveGetTitle(EngineContext* ctx) {
  const int32_t layer = Pop(ctx);
  const int32_t slot = Pop(ctx);
  const int32_t x = Pop(ctx), y = Pop(ctx);
  if (!AdvSpriteLayerOk(layer)) return 1;
  SaveInfoFile file;
  if (!SaveInfoOpen(ctx, slot, true, &file)) return 1;
  const uint32_t title = file.header.dwTitleTextId;
  // 0 is no text id (ids are offsets past the list's header): the game never set a title, as
  // in a save made before its first save_set_title. Nothing to draw, and nothing wrong.
  if (title == 0) {
    VelDebugPrintf(10, 0, "save_get_title  %d, %d, %d, %d : no title", layer, slot, x, y);
    return 1;
  }
  // A save from another build may name a text this Text.dat does not hold.
  if (!AdvStringRefIs(title) && title != kValueNone && AdvTextReadMarkGet(ctx, title) < 0) {
    VelDebugPrintf(0, 0, "[%u]save_get_title : the title 0x%08X of %s is no text of this game", Pc(ctx), title,
                   file.path.c_str());
    return 1;
  }
  char buf[string_args::kTextRead + 1];
  AdvTextGet(ctx, buf, title, sizeof buf);
  const int saved_size = VelFontGetFontSize();
  VelFontSetFontSize(ctx->saveContext.wFontSize);
  TextIntoLayer(ctx, layer, buf + 4, x, y, kDisplaySaveInfo6);
  VelFontSetFontSize(saved_size);
  VelDebugPrintf(10, 0, "save_get_title  %d, %d, %d, %d", layer, slot, x, y);
  return 1;
}

int AdvCmdSaveGetUsermemory(EngineContext* ctx) {
  const int32_t slot = Pop(ctx);
  const int32_t index = Pop(ctx);
  SaveInfoFile file;
  if (!SaveInfoOpen(ctx, slot, true, &file)) return 1;
  uint64_t at = 0;
  int32_t word = 0;
  if (index < 0 || index >= kUserMemoryWords) {
    VelDebugPrintf(0, 0, "[%u]save_get_usermemory : index %d outside 0..%d", Pc(ctx), index, kUserMemoryWords - 1);
  } else if (!SaveInfoUserWordAt(file.header, index, &at) || !file.Read(at, &word, sizeof word)) {
    // A cut file: the word is not there, so no value is given.
    VelDebugPrintf(0, 0, "save info : %s damaged (%s)", file.path.c_str(), "user variables past the end");
    return 1;
  }
  AdvResultSet(ctx, word);
  VelDebugPrintf(10, 0, "[%d] save_get_usermemory", word);
  return 1;
}

namespace {

// The time and date texts: layer, slot, x, y, format; formats 0..last. Drawn with the save font.
using DateTimeFormat = void (*)(char* text, size_t cap, const SaveLocalTime& t, int32_t format);

void SaveTimeTextDraw(EngineContext* ctx, const char* command, int32_t last, uint32_t code, DateTimeFormat make) {
  const int32_t layer = Pop(ctx);
  const int32_t slot = Pop(ctx);
  const int32_t x = Pop(ctx), y = Pop(ctx);
  const int32_t format = Pop(ctx);
  if (!AdvSpriteLayerOk(layer)) return;
  if (format < 0 || format > last) {
    VelDebugPrintf(0, 0, "[%u]%s : format %d outside 0..%d", Pc(ctx), command, format, last);
    return;
  }
  SaveLocalTime t;
  if (!LocalTimeOf(ctx, slot, &t)) return;
  char text[64];
  make(text, sizeof text, t, format);
  const SavedFont saved = SaveFontApply(ctx->saveContext);
  TextIntoLayer(ctx, layer, text, x, y, code);
  SaveFontRestore(saved);
}

}  // namespace

int AdvCmdSaveGetTimeText(EngineContext* ctx) {
  SaveTimeTextDraw(ctx, "save_get_time_text", 3, kDisplaySaveInfoD,
                   [](char* text, size_t cap, const SaveLocalTime& t, int32_t format) {
                     static const char* const kFormats[4] = {"%02d:%02d:%02d", "%02d時%02d分%02d秒", "%02d:%02d",
                                                             "%02d時%02d分"};
                     std::snprintf(text, cap, kFormats[format], t.nHour, t.nMinute, t.nSecond);
                   });
  return 1;
}

int AdvCmdSaveGetDateText(EngineContext* ctx) {
  SaveTimeTextDraw(ctx, "save_get_date_text", 1, kDisplaySaveInfoE,
                   [](char* text, size_t cap, const SaveLocalTime& t, int32_t format) {
                     if (format == 0)
                       std::snprintf(text, cap, "%02d/%02d/%02d", t.nYear, t.nMonth, t.nDay);
                     else
                       std::snprintf(text, cap, "%02d/%02d/%02d (%s)", t.nYear, t.nMonth, t.nDay,
                                     kWeekdays[t.nWeekday % 7]);
                   });
  return 1;
}

int AdvCmdGetSaveText(EngineContext* ctx) {
  const int32_t layer = Pop(ctx);
  const int32_t slot = Pop(ctx);
  const int32_t x = Pop(ctx), y = Pop(ctx);
  if (!AdvSpriteLayerOk(layer)) return 1;
  SaveInfoFile file;
  if (!SaveInfoOpen(ctx, slot, true, &file)) return 1;
  const SaveContext& s = ctx->saveContext;
  const SavedFont saved = SaveFontApply(s);
  char wrapped[kSaveTextBytes];
  TextWrapToBox(wrapped, file.header.szText, s.nTextBoxWidth, s.nTextBoxHeight, s.wFontSize);
  TextIntoLayer(ctx, layer, wrapped, x, y, kDisplaySaveInfo10);
  SaveFontRestore(saved);
  VelDebugPrintf(10, 0, "get_save_text  %d, %d, %d, %d", layer, slot, x, y);
  return 1;
}
