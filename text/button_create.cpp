// Making buttons: from an image (btn_set, btn_set_ex) or from a layer's picture (btn_blt).
#include <cstring>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "graphics/anime.h"
#include "graphics/display_queue.h"
#include "graphics/graph_object.h"
#include "graphics/graphic_data.h"
#include "engine/startup/startup_globals.h"
#include "graphics/sprite_load.h"
#include "text/button_commands.h"
#include "text/button_internal.h"

using namespace button_internal;

namespace {

// Builds a button as a pooled graph object whose sprite is entered in its group's button set, then
// ties it to one entry. The commands pop the same seven leading words, check the range and drop
// the entry's former button. btn_set and btn_set_ex share Create, which loads a file; btn_blt
// copies a layer's picture. Finish stores the object and its label offsets, which the frame
// dispatch later adds to the code base to jump.
constexpr int32_t kButtonPriority = 0x1302;
// Larger than a group's 128 indices, so one step lifts a button past its whole group: index 127 at
// step 1 gets 4866 - 127 + 134 = 4873, above index 0 at step 0 with 4866 (base left out).
constexpr int32_t kGraphicPriorityStep = 134;
constexpr uint32_t kStringRef = 0x10000000;

// The info words hold raw bits, so floats are copied bytewise: 0x3F800000 comes out as 1.0, where
// a numeric cast would give 1065353216.
float InfoFloat(const VelSpriteInfo& info, int word) {
  float f;
  std::memcpy(&f, &info.dwWord[word], 4);
  return f;
}
void InfoFloatSet(VelSpriteInfo& info, int word, float f) { std::memcpy(&info.dwWord[word], &f, 4); }

struct Args {
  int32_t group, index;
  uint32_t image;  // image, or the layer for btn_blt
  int32_t click, hover, leave, mode;
};

Args PopArgs(EngineContext* ctx) {
  Args a;
  a.group = AdvStackPop(ctx);
  a.index = AdvStackPop(ctx);
  a.image = static_cast<uint32_t>(AdvStackPop(ctx));
  a.click = AdvStackPop(ctx);
  a.hover = AdvStackPop(ctx);
  a.leave = AdvStackPop(ctx);
  a.mode = AdvStackPop(ctx);
  return a;
}

// Callers run this after their pops, so a refused command leaves the stack balanced, and before
// they index the group and entry arrays.
bool RangeOk(const Args& a) {
  if (a.group < 0 || a.group >= kButtonGroupCount) {
    VelDebugPrintf(0, 0, "btn group over error : %d", a.group);
    return false;
  }
  if (a.index < 0 || a.index >= kButtonEntryCount) {
    VelDebugPrintf(0, 0, "btn count over error : %d", a.index);
    return false;
  }
  return true;
}

// Removes the entry's old button; its flags, tips and spare word stay.
void DropOld(EngineContext* ctx, ButtonGroup& g, ButtonEntry& e) {
  if (e.lpObject == nullptr) return;
  VelButtonDelete(g.hButtonSet, e.lpObject->hSprite);
  AdvGraphObjectReleaseQueued(ctx, e.lpObject);
  if (g.lpOnEntry == &e) {
    // The hover belonged to the old button: no leave, and nothing stale is kept.
    g.lpOnEntry = nullptr;
    g.lpOnImage = nullptr;
  }
  e.lpObject = nullptr;
}

// The pool record of the button; nullptr (logged) past the pool's end (group 15, 119..127).
GraphObject* Alloc(const Args& a) {
  // The request leaves out the pool base, the comparison includes it: group 2, index 5 asks for
  // 261 and must come back as record 405 (144 + 261).
  GraphObject* obj = AdvGraphObjectAlloc(2, a.group * kButtonEntryCount + a.index);
  if (obj == nullptr || static_cast<int>(obj->nIndex) != ButtonPoolIndex(a.group, a.index)) {
    VelDebugPrintf(0, 0, "btn count over error : %d", a.index);
    return nullptr;
  }
  return obj;
}

void Finish(EngineContext* ctx, const Args& a, ButtonEntry& e, GraphObject* obj) {
  e.lpObject = obj;
  // In the frame dispatch an offset of 0 means no label: a 0 click offset swallows the click, a 0
  // hover offset starts no hover.
  e.dwClickOffset = AdvLabelOffsetGet(ctx, a.click);
  e.dwOnOffset = AdvLabelOffsetGet(ctx, a.hover);
  e.dwOffOffset = AdvLabelOffsetGet(ctx, a.leave);
  e.nLink = 0;
  AdvGraphObjectUpdate(obj);
}

void QueueShow(EngineContext* ctx, const Args& a) {
  DisplayCommand cmd{};
  cmd.dwCode = kDisplayButtonShow;
  // Numbers instead of a pointer: nothing in the queue can dangle if the button is replaced before
  // the command runs.
  cmd.dwArg[0] = static_cast<uint32_t>(a.group);
  cmd.dwArg[1] = static_cast<uint32_t>(a.index);
  AdvDisplayQueuePush(ctx, &cmd);
}

// The base component as a layer image gets it, from the sprite info and the graphic.dat record.
void BaseFill(GraphObject* obj, const VelSpriteInfo& info, const GraphicRecord& rec) {
  // The record's position is added to the sprite's, while its scale and colour replace the
  // sprite's; nScale 150 gives 1.5. The integer twins drop the fraction toward zero, so -2.7
  // becomes -2.
  GraphPersistBlock& b = obj->a;
  float x = InfoFloat(info, 2), y = InfoFloat(info, 3), z = InfoFloat(info, 4);
  if (rec.dwFlags & kGraphicPosition) {
    x += static_cast<float>(rec.nX);
    y += static_cast<float>(rec.nY);
  }
  b.fBasePos[0] = x;
  b.fBasePos[1] = y;
  b.fBasePos[2] = z;
  for (int k = 0; k < 3; ++k) {
    b.nBasePos[k] = static_cast<int32_t>(b.fBasePos[k]);
    b.fBaseRot[k] = InfoFloat(info, 15 + k);
    b.nBaseRot[k] = static_cast<int32_t>(b.fBaseRot[k]);
  }
  b.fBaseScale = (rec.dwFlags & kGraphicScale) ? static_cast<float>(rec.nScale / 100.0) : InfoFloat(info, 14);
  b.dwBaseColor = (rec.dwFlags & kGraphicColor) ? rec.dwColor : info.dwWord[1];
}

// btn_set and btn_set_ex: geometry < 0 for btn_set.
int Create(EngineContext* ctx, const Args& a, const int32_t* geometry) {
  if (!RangeOk(a)) return 0;
  ButtonGroup& g = ctx->buttonManager.Group[a.group];
  ButtonEntry& e = g.Entry[a.index];
  // From here the old button is gone: a failure further down leaves the entry empty.
  DropOld(ctx, g, e);
  char name[kFileNameBytes + 1] = {};
  AdvFileNameGet(ctx, name, a.image, 1);
  int32_t priority = static_cast<int32_t>(static_cast<uint32_t>(ctx->words.nSpritePriorityBase) +
                                          static_cast<uint32_t>(kButtonPriority - a.index));
  GraphicRecord rec{};
  char file[33];
  std::memcpy(file, name, sizeof file);
  if (AdvGraphicFind(name, &rec)) {
    AdvGraphicFileName(&rec, name, file);
    priority = static_cast<int32_t>(static_cast<uint32_t>(priority) +
                                    static_cast<uint32_t>(rec.nPriorityStep) * kGraphicPriorityStep);
  }
  GraphObject* obj = Alloc(a);
  if (obj == nullptr) return 0;
  obj->hSprite = AdvSpriteLoadUnlocked(file, ScreenWidth, ScreenHeight, priority, AdvSpriteSkipIs(ctx));
  if (obj->hSprite == 0) {
    AdvGraphObjectRelease(obj);
    return 0;
  }
  VelButtonEntryEx(g.hButtonSet, obj->hSprite, a.mode);
  VelSpriteInfo info{};
  VelSpriteGetInfo(obj->hSprite, &info);
  // The override goes into info too, because BaseFill takes x and y from there. Position words are
  // float bits, width and height plain integers. BaseFill still adds the record's position: x 100
  // with nX 20 gives 120.
  if (geometry) {
    InfoFloatSet(info, 2, static_cast<float>(geometry[0]));
    InfoFloatSet(info, 3, static_cast<float>(geometry[1]));
    info.dwWord[9] = static_cast<uint32_t>(geometry[2]);
    info.dwWord[10] = static_cast<uint32_t>(geometry[3]);
    VelSpriteSetInfo(obj->hSprite, &info);
  }
  obj->dwImageRef = a.image;
  if (a.image & kStringRef) std::memcpy(obj->szName, name, sizeof obj->szName);
  BaseFill(obj, info, rec);
  AdvGraphicApply(obj, &rec, kGraphicAll);
  Finish(ctx, a, e, obj);
  if (geometry) ButtonStateSet(&ctx->buttonManager, a.group, a.index, 1, 0);
  QueueShow(ctx, a);
  return 1;
}

}  // namespace

int AdvCmdBtnSet(EngineContext* ctx) {
  Args a = PopArgs(ctx);
  int ok = Create(ctx, a, nullptr);
  if (ok)
    VelDebugPrintf(10, 0, "btn_set %d, %d, %d, %d, %d, %d, %d", a.group, a.index, static_cast<int32_t>(a.image),
                   a.click, a.hover, a.leave, a.mode);
  return ok;
}

int AdvCmdBtnSetEx(EngineContext* ctx) {
  Args a = PopArgs(ctx);
  int32_t x = AdvStackPop(ctx), y = AdvStackPop(ctx);
  // Two unused words lie between position and size; they must come off here, or w and h would be
  // read from the wrong slots.
  AdvStackPop(ctx);
  AdvStackPop(ctx);
  int32_t w = AdvStackPop(ctx), h = AdvStackPop(ctx);
  const int32_t geometry[4] = {x, y, w, h};
  int ok = Create(ctx, a, geometry);
  if (ok)
    VelDebugPrintf(10, 0, "btn_set_ex %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d", a.group, a.index,
                   static_cast<int32_t>(a.image), a.click, a.hover, a.leave, a.mode, x, y, w, h);
  return ok;
}

int AdvCmdBtnBlt(EngineContext* ctx) {
  Args a = PopArgs(ctx);
  AdvStackPop(ctx);
  AdvStackPop(ctx);
  int32_t w = AdvStackPop(ctx), h = AdvStackPop(ctx);
  if (!RangeOk(a)) return 0;
  int32_t layer = static_cast<int32_t>(a.image);
  // Tested before DropOld, so a bad layer leaves the present button in place. As a signed number
  // 0xFFFFFFFF is -1 and fails the lower bound.
  if (layer < 0 || layer >= kAdvLayerCount || ctx->layers[layer].lpImage == nullptr ||
      ctx->layers[layer].lpImage->hSprite == 0) {
    VelDebugPrintf(0, 0, "[%u]btn_blt : layer %d has no picture", ctx->script.runner.dwInstructionOffset, layer);
    return 0;
  }
  ButtonGroup& g = ctx->buttonManager.Group[a.group];
  ButtonEntry& e = g.Entry[a.index];
  DropOld(ctx, g, e);
  int32_t priority = static_cast<int32_t>(static_cast<uint32_t>(ctx->words.nSpritePriorityBase) +
                                          static_cast<uint32_t>(kButtonPriority - a.index));
  VelHandle from = ctx->layers[layer].lpImage->hSprite;
  VelSpriteInfo info{};
  VelSpriteGetInfo(from, &info);
  GraphObject* obj = Alloc(a);
  if (obj == nullptr) return 0;
  int iw = static_cast<int>(info.dwWord[7]), ih = static_cast<int>(info.dwWord[8]);
  obj->hSprite = VelSpriteCreate(VelRenderGetActive(), iw, ih, priority);
  if (obj->hSprite == 0) {
    AdvGraphObjectRelease(obj);
    return 0;
  }
  VelCopySpriteToSpriteRGB(obj->hSprite, 0, 0, from, 0, 0, iw, ih);
  VelRect r{0, 0, w, h};
  VelSpriteSetRect(obj->hSprite, &r);
  VelSpriteSetOffsetRect(obj->hSprite, w, h);
  VelSpriteViewCtrl(obj->hSprite, 0);
  VelButtonEntryEx(g.hButtonSet, obj->hSprite, a.mode);
  GraphicRecord none{};
  // With no flags set, BaseFill takes the layer's own values. It also writes the colour with its
  // alpha, so the masking below has to follow it.
  BaseFill(obj, info, none);
  // Invisible but clickable: the layer's colour with alpha 0.
  obj->a.dwBaseColor = info.dwWord[1] & 0x00FFFFFFu;
  Finish(ctx, a, e, obj);
  // Shown after Finish has updated the object with the zero alpha; unlike Create, this path queues
  // no show command.
  VelSpriteViewCtrl(obj->hSprite, 1);
  if (obj->hAnime) AdvAnimeStart(obj->hAnime);
  VelDebugPrintf(10, 0, "btn_blt %d, %d, %d, %d, %d, %d, %d, %d, %d", a.group, a.index, layer, a.click, a.hover,
                 a.leave, a.mode, w, h);
  return 1;
}
