// Text on layer pictures: sp_text draws with the VEL font alone and remembers what it drew, so a
// restore can draw it again; draw_text lays tagged text out with the message window's style and
// is not remembered.
#include <cstring>

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/strings/string_args.h"
#include "graphics/display_queue.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include "graphics/sprite_commands.h"
#include "graphics/sprite_load.h"
#include "graphics/sprite_place.h"
#include "text/message_window_state.h"
#include "text/text_layout.h"

namespace {

int32_t PopI(EngineContext* ctx) { return AdvStackPop(ctx); }

// A new picture made for a text is transparent and restored as such at the saved size.
constexpr uint32_t kTextPictureRef = 0x10000000;
constexpr char kTextPictureName[] = "#00000000";
constexpr uint32_t kTagTextKindSprite = 1;

// What the VEL font draws with now, for a text at (x, y).
TagText TagTextOfFont(const char* text, int32_t x, int32_t y) {
  TagText t{};
  t.dwKind = kTagTextKindSprite;
  t.dwFontType = static_cast<uint16_t>(VelFontGetType());
  t.dwFontEffect = static_cast<uint16_t>(VelFontGetEffect());
  t.dwFontSize = static_cast<uint16_t>(VelFontGetFontSize());
  VelFontGetColor(&t.dwColor, &t.dwEdgeColor);
  t.nX = x;
  t.nY = y;
  t.dwLength = static_cast<uint32_t>(strnlen(text, kTagTextMax));
  std::memcpy(t.szText, text, t.dwLength);
  return t;
}

void TagTextAppend(EngineContext* ctx, LayerRecord* rec, const TagText& t) {
  if (rec->VecTagTextPtr == nullptr) AdvLayerTextBind(ctx, rec);
  rec->VecTagTextPtr->push_back(t);
}

int CreateError(const char* text) {
  VelDebugPrintf(0, 0, "sp_text create error[%s]", text);
  return 0;
}

// An empty layer: a transparent sprite of the text's size becomes its picture at (x, y, z).
int TextPictureNew(EngineContext* ctx, int32_t layer, const char* text, int32_t x, int32_t y, int32_t z) {
  LayerRecord& rec = ctx->layers[layer];
  GraphObject* obj = AdvGraphObjectAlloc(1, layer);
  if (obj == nullptr) return CreateError(text);
  obj->hSprite = VelSpriteCreateText(VelRenderGetActive(), text, AdvLayerPriorityGet(ctx, layer), -1);
  if (obj->hSprite == 0) {
    AdvGraphObjectRelease(obj);
    return CreateError(text);
  }
  // The text sits at the picture's origin; the picture carries the position.
  TagTextAppend(ctx, &rec, TagTextOfFont(text, 0, 0));
  AdvSpriteImageRefSet(obj, kTextPictureRef, kTextPictureName);
  VelSpriteInfo info{};
  VelSpriteGetInfo(obj->hSprite, &info);
  VelSpriteSetInfo(obj->hSprite, &info);
  const int32_t pos[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    obj->a.nBasePos[i] = pos[i];
    obj->a.fBasePos[i] = static_cast<float>(pos[i]);
  }
  const GraphicRecord none{};
  AdvSpriteBaseFromInfo(obj, info, none);
  rec.lpImage = obj;
  AdvGraphObjectUpdate(obj);
  AdvDisplayQueuePushWord(ctx, kDisplayShowText, static_cast<uint32_t>(layer));
  return 1;
}

}  // namespace

int AdvCmdSpText(EngineContext* ctx) {
  const uint32_t target = static_cast<uint32_t>(PopI(ctx));
  const uint32_t text_value = static_cast<uint32_t>(PopI(ctx));
  const int32_t x = PopI(ctx), y = PopI(ctx), z = PopI(ctx);
  string_args::TextBuffer<kTagTextMax + 4> buf;
  const char* text = string_args::Text(ctx, text_value, buf);
  VelDebugPrintf(10, 0, "sp_text  %d, %s, %d, %d, %d", static_cast<int32_t>(target), text, x, y, z);

  if (target >= static_cast<uint32_t>(kLayerCount)) {
    // An ImageId (a negative target is none): drawn on that object's picture, not remembered.
    const GraphObject* obj = AdvGraphObjectGet(AdvImageNoToIndex(target));
    if (obj == nullptr || obj->hSprite == 0 || VelSpriteCreateTextEx(obj->hSprite, text, x, y, -1) == 0)
      return CreateError(text);
    return 1;
  }

  const int32_t layer = static_cast<int32_t>(target);
  LayerRecord& rec = ctx->layers[layer];
  if (rec.lpImage == nullptr) return TextPictureNew(ctx, layer, text, x, y, z);
  // A forced skip draws nothing, but the text is remembered for the picture a restore makes.
  if (!AdvSpriteSkipIs(ctx) && VelSpriteCreateTextEx(rec.lpImage->hSprite, text, x, y, -1) == 0)
    return CreateError(text);
  TagTextAppend(ctx, &rec, TagTextOfFont(text, x, y));
  return 1;
}

int AdvCmdDrawText(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  const uint32_t text_value = static_cast<uint32_t>(PopI(ctx));
  int32_t x = PopI(ctx), y = PopI(ctx);
  const int32_t flag = PopI(ctx);
  if (!AdvSpriteLayerOk(layer)) return 0;
  string_args::TextBuffer<string_args::kTextRead> buf;
  const char* text = string_args::Text(ctx, text_value, buf);
  const GraphObject* obj = ctx->layers[layer].lpImage;
  if (obj != nullptr && obj->hSprite != 0) {
    const VelHandle sprite = obj->hSprite;
    const MessageWindowTextStyle style = AdvMessageWindowTextStyleGet(ctx);
    // The layout leaves the window's size and colours in the VEL font; the script's own
    // settings stand again afterwards, so a later sp_text draws as the script set it.
    const int saved_size = VelFontGetFontSize();
    uint32_t saved_colour = 0, saved_edge = 0;
    VelFontGetColor(&saved_colour, &saved_edge);
    // The layout sets the visible rect for a message line; this picture keeps its own.
    VelRect rect{};
    const int had_rect = VelSpriteGetRect(sprite, &rect);
    VelFontSetFontSize(style.nFontSize);
    VelFontSetColor(style.dwColours[0], style.dwColours[1]);
    AdvTextLayout(ctx, sprite, text, &x, &y, VelSpriteGetWidth(sprite), VelSpriteGetHeight(sprite), style.nFontSize,
                  style.nRubySize, style.dwColours, nullptr);
    if (had_rect) VelSpriteSetRect(sprite, &rect);
    VelFontSetFontSize(saved_size);
    VelFontSetColor(saved_colour, saved_edge);
  }
  VelDebugPrintf(10, 0, "draw_text  %d, %s, %d, %d, %d", layer, text, x, y, flag);
  return 1;
}
