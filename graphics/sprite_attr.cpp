// Attributes of placed pictures: position, scale, rotation, colour, clip, filters, render mode,
// shake, parent links, visibility and lock. Most write the Base or Link component, so actions
// and programs keep adding theirs on top.
#include <cstring>

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "graphics/display_queue.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include "graphics/sprite_commands.h"
#include "graphics/sprite_load.h"
#include "graphics/sprite_place.h"

namespace {

// Highest value the priority base may take; 5000 itself is still accepted.
constexpr int32_t kPriorityBaseMax = 5000;
constexpr int kFilterCount = kSpriteFilterCount;
// Mask of the filter flags in a layer's dwFlags, used to clear them together without touching the
// other layer flags.
constexpr uint32_t kFilterBits = 0x7FFF;  // filters 0..14

// Callers pop in declarator lists and braced initialisers, which C++ evaluates from left to right.
// Moving pops into function call arguments would lose that order.
int32_t PopI(EngineContext* ctx) { return AdvStackPop(ctx); }

// Adds as unsigned because signed overflow is undefined; 0x7FFFFFFF + 1 wraps to the lowest int32.
int32_t AddWrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The object of a layer argument (nullptr with the range line, or for an empty layer).
GraphObject* LayerObject(EngineContext* ctx, int32_t layer, bool* ok) {
  *ok = AdvSpriteLayerOk(layer);
  // The range check must come before the array access. Through ok, callers can tell a bad layer
  // number, for which they return 0, from an empty layer, for which they return 1.
  return *ok ? ctx->layers[layer].lpImage : nullptr;
}

// The pool record an ImageId names (a free one too); nullptr for an invalid id (logged).
GraphObject* ImageObject(uint32_t id) { return AdvGraphObjectGet(AdvImageNoToIndex(id)); }

// True when `target` is reached from `from` through child links (including from == target).
bool LinkReaches(EngineContext* ctx, int from, int target) {
  // A layer is marked when it is pushed, so it enters the stack at most once. That keeps the stack
  // within kLayerCount entries and ends the search even if the links form a loop.
  bool seen[kLayerCount] = {};
  int stack[kLayerCount];
  int top = 0;
  stack[top++] = from;
  seen[from] = true;
  while (top > 0) {
    const int n = stack[--top];
    if (n == target) return true;
    for (const ImageOp& op : ctx->layers[n].ImageOps) {
      // An unlinked slot holds source 0xFFFFFFFF, which the range test also rejects.
      if ((op.dwKind & kImageOpChildLink) == 0 || op.dwSource >= static_cast<uint32_t>(kLayerCount)) continue;
      const int c = static_cast<int>(op.dwSource);
      if (!seen[c]) {
        seen[c] = true;
        stack[top++] = c;
      }
    }
  }
  return false;
}

// The caller must have checked that the layer has an image. While skipping, the sprite is left
// alone but the flags are still updated. Option 0, which filters 0 and 14 have, clears every
// filter bit; any other option sets the bit numbered by the filter, so filter 5 sets 0x20.
void ApplyFilter(EngineContext* ctx, LayerRecord& rec, int filter, int32_t option) {
  if (!AdvSpriteSkipIs(ctx)) VelSpriteSetOption(rec.lpImage->hSprite, option);
  if (option != 0)
    rec.dwFlags |= 1u << filter;
  else
    rec.dwFlags &= ~kFilterBits;
}

}  // namespace

// Indexed by the script's filter number, which is also the flag bit in ApplyFilter, so reordering
// entries changes the meaning of both.
const int32_t SpriteOptionTable[kSpriteFilterCount] = {0, 1, 2, 3, 4, 0x105, 0x205, 0x305, 0x405, 0x505,
                                                      0x605, 0x705, 0x805, -1, 0};

int AdvCmdSpSetPos(EngineContext* ctx) {
  const int32_t layer = PopI(ctx), slot = PopI(ctx);
  bool ok;
  GraphObject* obj = LayerObject(ctx, layer, &ok);
  if (!ok) return 0;
  VelDebugPrintf(10, 0, "sp_set_pos %d, %d", layer, slot);
  if (obj == nullptr) return 1;
  VelSpriteInfo info{};
  VelSpriteGetInfo(obj->hSprite, &info);
  // x comes from the standing slot and the picture's width. y puts the bottom edge on the bottom
  // of the screen: 600 high on a 720 screen gives 120, and 900 high gives -180. The depth
  // coordinate is not touched.
  const int32_t x = AdvSpriteStandX(slot, static_cast<int32_t>(info.dwWord[7]));
  const int32_t y = static_cast<int32_t>(static_cast<uint32_t>(ScreenHeight) - info.dwWord[8]);
  obj->a.nBasePos[0] = x;
  obj->a.nBasePos[1] = y;
  obj->a.fBasePos[0] = static_cast<float>(x);
  obj->a.fBasePos[1] = static_cast<float>(y);
  return 1;
}

int AdvCmdSpSetPosEx(EngineContext* ctx) {
  const int32_t layer = PopI(ctx), x = PopI(ctx), y = PopI(ctx), z = PopI(ctx);
  bool ok;
  GraphObject* obj = LayerObject(ctx, layer, &ok);
  if (!ok) return 0;
  VelDebugPrintf(10, 0, "sp_set_pos_ex %d, %d, %d, %d", layer, x, y, z);
  if (obj == nullptr) return 1;
  const int32_t v[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    // The position is held as an integer and as a float; both must be written together or they
    // drift apart.
    obj->a.nBasePos[i] = v[i];
    obj->a.fBasePos[i] = static_cast<float>(v[i]);
  }
  return 1;
}

int AdvCmdSpSetPosMove(EngineContext* ctx) {
  const uint32_t id = static_cast<uint32_t>(PopI(ctx));
  const int32_t d[3] = {PopI(ctx), PopI(ctx), PopI(ctx)};
  VelDebugPrintf(10, 0, "sp_set_pos_move  %d, %d, %d, %d", static_cast<int32_t>(id), d[0], d[1], d[2]);
  GraphObject* obj = ImageObject(id);
  if (obj == nullptr) return 1;
  for (int i = 0; i < 3; ++i) {
    // The integer copy wraps on overflow, while the float copy simply grows.
    obj->a.nBasePos[i] = AddWrap(obj->a.nBasePos[i], d[i]);
    obj->a.fBasePos[i] += static_cast<float>(d[i]);
  }
  return 1;
}

int AdvCmdSpSetOffset(EngineContext* ctx) {
  const uint32_t id = static_cast<uint32_t>(PopI(ctx));
  const int32_t x = PopI(ctx), y = PopI(ctx);
  GraphObject* obj = ImageObject(id);
  if (obj == nullptr) return 0;
  // Writes the same link position that sp_set_child fills, so it moves a linked picture relative
  // to its parent and leaves the base position alone. An id that names no record returns 0 here,
  // while the scale, rotation and colour commands return 1.
  obj->a.nLinkPos[0] = x;
  obj->a.nLinkPos[1] = y;
  obj->a.fLinkPos[0] = static_cast<float>(x);
  obj->a.fLinkPos[1] = static_cast<float>(y);
  return 1;
}

int AdvCmdSpSetScale(EngineContext* ctx) {
  const uint32_t id = static_cast<uint32_t>(PopI(ctx));
  const int32_t percent = PopI(ctx);
  VelDebugPrintf(10, 0, "sp_set_scale  %d, %d", static_cast<int32_t>(id), percent);
  GraphObject* obj = ImageObject(id);
  if (obj == nullptr) return 1;
  // 150 becomes 1.5. The link scale is zeroed because sp_set_child derived it from the old base
  // scale.
  obj->a.fBaseScale = static_cast<float>(percent / 100.0);
  obj->a.fLinkScale = 0.0f;
  return 1;
}

int AdvCmdSpSetRotate(EngineContext* ctx) {
  const uint32_t id = static_cast<uint32_t>(PopI(ctx));
  const int32_t r[3] = {PopI(ctx), PopI(ctx), PopI(ctx)};
  VelDebugPrintf(10, 0, "sp_set_rotate  %d, %d, %d, %d", static_cast<int32_t>(id), r[0], r[1], r[2]);
  GraphObject* obj = ImageObject(id);
  if (obj == nullptr) return 1;
  for (int i = 0; i < 3; ++i) {
    obj->a.nBaseRot[i] = r[i];
    obj->a.fBaseRot[i] = static_cast<float>(r[i]);
    // The link rotation was a difference taken from the old base rotation, so it is dropped with
    // it.
    obj->a.nLinkRot[i] = 0;
    obj->a.fLinkRot[i] = 0.0f;
  }
  return 1;
}

int AdvCmdSpSetAlpha(EngineContext* ctx) {
  const uint32_t id = static_cast<uint32_t>(PopI(ctx));
  const uint32_t alpha = static_cast<uint32_t>(PopI(ctx));
  if (id < 4096)
    VelDebugPrintf(10, 0, "sp_set_alpha  %d, %d", static_cast<int32_t>(id), static_cast<int32_t>(alpha));
  else
    VelDebugPrintf(10, 0, "sp_set_alpha  0x%x, %d", id, static_cast<int32_t>(alpha));
  GraphObject* obj = ImageObject(id);
  if (obj == nullptr) return 1;
  // Replaces the top byte only: 0xFF112233 with alpha 128 becomes 0x80112233. Just the low 8 bits
  // of the argument count, so 256 acts as 0.
  obj->a.dwBaseColor = (obj->a.dwBaseColor & 0x00FFFFFFu) | (alpha & 0xFF) << 24;
  obj->a.nLinkColor[kColorA] = 0;
  return 1;
}

int AdvCmdSpSetColor(EngineContext* ctx) {
  const uint32_t id = static_cast<uint32_t>(PopI(ctx));
  const uint32_t colour = static_cast<uint32_t>(PopI(ctx));
  VelDebugPrintf(10, 0, "sp_set_color  %d, 0x%08X", static_cast<int32_t>(id), colour);
  GraphObject* obj = ImageObject(id);
  if (obj == nullptr) return 1;
  // Keeps the present alpha: 0x80112233 with colour 0x00FF8000 becomes 0x80FF8000.
  obj->a.dwBaseColor = (obj->a.dwBaseColor & 0xFF000000u) | colour;
  obj->a.nLinkColor[kColorA] = 0;
  return 1;
}

int AdvCmdSpSetCenter(EngineContext* ctx) {
  const int32_t layer = PopI(ctx), x = PopI(ctx), y = PopI(ctx);
  bool ok;
  GraphObject* obj = LayerObject(ctx, layer, &ok);
  if (!ok) return 0;
  VelDebugPrintf(10, 0, "sp_set_center  %d, %d, %d", layer, x, y);
  // VEL keeps it (and its sprite description carries it into a save).
  if (obj != nullptr) VelSpriteSetCenterOffset(obj->hSprite, x, y);
  return 1;
}

int AdvCmdSpSetRect(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  const int32_t r[4] = {PopI(ctx), PopI(ctx), PopI(ctx), PopI(ctx)};
  bool ok;
  GraphObject* obj = LayerObject(ctx, layer, &ok);
  if (!ok) return 0;
  VelDebugPrintf(10, 0, "sp_set_rect  %d, %d, %d, %d, %d", layer, r[0], r[1], r[2], r[3]);
  if (obj == nullptr) return 1;
  obj->a.bClip = 1;
  // The popped order is the stored order: left, top, right, bottom, as sp_set_rect_pos also writes
  // it.
  std::memcpy(obj->a.rcBaseClip, r, sizeof r);
  return 1;
}

int AdvCmdSpSetRectPos(EngineContext* ctx) {
  const int32_t layer = PopI(ctx), x = PopI(ctx), y = PopI(ctx);
  bool ok;
  GraphObject* obj = LayerObject(ctx, layer, &ok);
  if (!ok) return 0;
  VelDebugPrintf(10, 0, "sp_set_rect_pos %d, %d, %d", layer, x, y);
  if (obj == nullptr) return 1;
  obj->a.bClip = 1;
  // The sprite works out the rectangle for this cell, and it is then read back into the base clip.
  // The read has to follow the move, or the clip would keep the previous cell.
  VelSpriteRectSetPos(obj->hSprite, x, y);
  VelRect r{};
  VelSpriteGetRect(obj->hSprite, &r);
  obj->a.rcBaseClip[0] = r.left;
  obj->a.rcBaseClip[1] = r.top;
  obj->a.rcBaseClip[2] = r.right;
  obj->a.rcBaseClip[3] = r.bottom;
  return 1;
}

int AdvCmdSetAspectPositionType(EngineContext* ctx) {
  const uint32_t id = static_cast<uint32_t>(PopI(ctx));
  const int32_t type = PopI(ctx);
  // The index is kept in a variable because the trace prints it instead of the id.
  const int index = AdvImageNoToIndex(id);
  GraphObject* obj = AdvGraphObjectGet(index);
  if (obj == nullptr) return 1;
  obj->a.nAspectType = static_cast<uint32_t>(type);
  VelDebugPrintf(10, 0, "set_aspect_position_type %d, %d", index, type);
  return 1;
}

int AdvCmdSpSetRenderMode(EngineContext* ctx) {
  const int32_t layer = PopI(ctx), mode = PopI(ctx);
  bool ok;
  GraphObject* obj = LayerObject(ctx, layer, &ok);
  if (!ok) return 0;
  // Script modes are one lower than the sprite's: 0 becomes 1 and -1 becomes 0. The unsigned
  // addition avoids signed overflow.
  if (obj != nullptr) VelSpriteSetRenderMode(obj->hSprite, static_cast<int>(static_cast<uint32_t>(mode) + 1u));
  return 1;
}

int AdvCmdSetFilter(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  int32_t filter = PopI(ctx);
  VelDebugPrintf(10, 0, "set_filter  %d, %d", layer, filter);
  // An unknown filter number acts as filter 0, which turns filtering off.
  if (filter < 0 || filter >= kFilterCount) filter = 0;
  const int32_t option = SpriteOptionTable[filter];
  // -1 means all layers that hold an image, so it has to be handled before the range check.
  if (layer == -1) {
    for (LayerRecord& rec : ctx->layers)
      if (rec.lpImage != nullptr) ApplyFilter(ctx, rec, filter, option);
    return 1;
  }
  if (!AdvSpriteLayerOk(layer)) return 0;
  LayerRecord& rec = ctx->layers[layer];
  if (rec.lpImage != nullptr) ApplyFilter(ctx, rec, filter, option);
  return 1;
}

int AdvCmdSetPriority(EngineContext* ctx) {
  const int32_t step = PopI(ctx);
  VelDebugPrintf(10, 0, "set_priority %d", step);
  // The step is relative to the current base, and the sum is made in 64 bits so that a huge step
  // is caught by the two checks below instead of wrapping. When either check fails, the base stays
  // as it was.
  const int64_t base = static_cast<int64_t>(ctx->words.nSpritePriorityBase) + int64_t{kPriorityStep} * step;
  if (base > kPriorityBaseMax) {
    VelDebugPrintf(0, 0, "set_priorityで一番手前に設定されています");
    return 0;
  }
  if (base < INT32_MIN) {
    AdvSpriteRangeError(step);
    return 0;
  }
  ctx->words.nSpritePriorityBase = static_cast<int32_t>(base);
  return 1;
}

int AdvCmdGetPriority(EngineContext* ctx) {
  AdvResultSet(ctx, ctx->words.nSpritePriorityBase);
  return 1;
}

int AdvCmdSpSetShake(EngineContext* ctx) {
  const int32_t layer = PopI(ctx), mode = PopI(ctx), amp = PopI(ctx);
  const uint32_t time = static_cast<uint32_t>(PopI(ctx));
  VelDebugPrintf(10, 0, "sp_set_shake %d, %d, %d, %d", layer, mode, amp, static_cast<int32_t>(time));
  bool ok;
  GraphObject* obj = LayerObject(ctx, layer, &ok);
  if (!ok) return 0;
  if (obj == nullptr) return 1;
  LayerRecord& rec = ctx->layers[layer];
  // A time of 0 stops the shake. The object's shake offsets are zeroed too, or the picture would
  // stay displaced by the last one.
  if (time == 0) {
    rec.nShakeMode = 0;
    rec.nShakeAmp = 0;
    rec.dwShakeTime = 0;
    rec.dwShakeStart = 0;
    rec.dwFlags &= ~kLayerShake;
    obj->b.nShakeX = 0;
    obj->b.nShakeY = 0;
    return 1;
  }
  // A finite shake is not started while skipping or with effects switched off, and one already
  // running is left as it is. An endless shake is still recorded.
  if (time != kShakeEndless && (isAdvSkipIs(ctx) != 0 || VelEffectEnableIs() == 0)) return 1;
  rec.nShakeMode = static_cast<uint32_t>(mode);
  // An amplitude of 0 is raised to 1; negative values pass through.
  rec.nShakeAmp = amp == 0 ? 1 : amp;
  rec.dwShakeTime = time;
  rec.dwShakeStart = VeltimeGetTime();
  rec.dwFlags |= kLayerShake;
  return 1;
}

int AdvCmdSpSetChild(EngineContext* ctx) {
  const int32_t parent = PopI(ctx), child = PopI(ctx), x = PopI(ctx), y = PopI(ctx), slot = PopI(ctx);
  VelDebugPrintf(10, 0, "sp_set_child %d, %d, %d, %d, %d", parent, child, x, y, slot);
  // Child -1 is allowed because it means unlink.
  if (!AdvSpriteLayerOk(parent) || !AdvSpriteRangeOk(child, -1, kLayerCount - 1) ||
      !AdvSpriteRangeOk(slot, 0, kSpriteSlotCount - 1))
    return 0;
  LayerRecord& prec = ctx->layers[parent];
  GraphObject* p = prec.lpImage;
  if (p == nullptr) return 1;
  ImageOp& op = prec.ImageOps[slot];
  if (child == -1) {
    // Clears the slot's whole kind, not just the child link bit. The child keeps its link values,
    // and the layer's kLayerImageOps flag stays set, as other slots may still be in use.
    op.dwKind = 0;
    op.dwSource = 0xFFFFFFFFu;
    return 1;
  }
  GraphObject* c = ctx->layers[child].lpImage;
  if (c == nullptr) return 1;
  // A link back to the parent or one of its ancestors would make the layers follow each other.
  if (LinkReaches(ctx, child, parent)) {
    AdvSpriteRangeError(child);
    return 0;
  }
  GraphPersistBlock& ca = c->a;
  const GraphPersistBlock& pa = p->a;
  // Stored so that the parent's scale plus this value gives the product of both: child 0.5 and
  // parent 2.0 give 1.0 - 2.0 = -1.0, and 2.0 - 1.0 = 1.0.
  ca.fLinkScale = ca.fBaseScale * pa.fBaseScale - pa.fBaseScale;
  for (int i = 0; i < 3; ++i) {
    // Rotation is a plain difference: child 30 and parent 10 give 20. The child's base values must
    // be set before linking, since they are read only here.
    ca.nLinkRot[i] = static_cast<int32_t>(static_cast<uint32_t>(ca.nBaseRot[i]) - static_cast<uint32_t>(pa.nBaseRot[i]));
    ca.fLinkRot[i] = ca.fBaseRot[i] - pa.fBaseRot[i];
  }
  const uint32_t col = ca.dwBaseColor;
  // Each channel is held as its distance below 255, from -255 to 0, so full white and opaque gives
  // all zeros and alpha 128 gives -127. The parent's colour plays no part.
  ca.nLinkColor[kColorA] = static_cast<int16_t>(static_cast<int>(col >> 24) - 255);
  ca.nLinkColor[kColorR] = static_cast<int16_t>(static_cast<int>(col >> 16 & 0xFF) - 255);
  ca.nLinkColor[kColorG] = static_cast<int16_t>(static_cast<int>(col >> 8 & 0xFF) - 255);
  ca.nLinkColor[kColorB] = static_cast<int16_t>(static_cast<int>(col & 0xFF) - 255);
  ca.nLinkPos[0] = x;
  ca.nLinkPos[1] = y;
  ca.fLinkPos[0] = static_cast<float>(x);
  ca.fLinkPos[1] = static_cast<float>(y);
  // The bit is added, so other kinds already set in this slot remain.
  op.dwKind |= kImageOpChildLink;
  op.dwSource = static_cast<uint32_t>(child);
  prec.dwFlags |= kLayerImageOps;
  return 1;
}

int AdvCmdSpDraw(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  bool ok;
  const GraphObject* obj = LayerObject(ctx, layer, &ok);
  if (!ok) return 0;
  if (obj == nullptr || obj->hSprite == 0) {
    VelDebugPrintf(10, 0, "sp_draw skip");
    return 1;
  }
  VelDebugPrintf(10, 0, "sp_draw  %d", layer);
  // Queues the layer number, not the sprite handle, unlike sp_show and sp_hide.
  AdvDisplayQueuePushWord(ctx, kDisplayShowDraw, static_cast<uint32_t>(layer));
  return 1;
}

namespace {
// The queued command carries the handle the layer's sprite has now, so giving the layer another
// picture later does not redirect it. The trace text must hold exactly one %d, for the layer.
int QueueView(EngineContext* ctx, uint32_t code, int show, const char* trace) {
  const int32_t layer = PopI(ctx);
  bool ok;
  const GraphObject* obj = LayerObject(ctx, layer, &ok);
  if (!ok) return 0;
  if (obj == nullptr) return 1;
  DisplayCommand cmd{};
  cmd.dwCode = code;
  cmd.dwArg[0] = obj->hSprite;
  cmd.dwArg[1] = static_cast<uint32_t>(show);
  AdvDisplayQueuePush(ctx, &cmd);
  VelDebugPrintf(10, 0, trace, layer);
  return 1;
}

// Takes effect at once instead of going through the display queue, and only on a layer that holds
// an image. Repeating a lock or unlock changes nothing.
int LockFlag(EngineContext* ctx, bool lock, const char* trace) {
  const int32_t layer = PopI(ctx);
  bool ok;
  const GraphObject* obj = LayerObject(ctx, layer, &ok);
  if (!ok) return 0;
  if (obj == nullptr) return 1;
  uint32_t& f = ctx->layers[layer].dwFlags;
  f = lock ? f | kLayerLocked : f & ~kLayerLocked;
  VelDebugPrintf(10, 0, trace, layer);
  return 1;
}
}  // namespace

int AdvCmdSpShow(EngineContext* ctx) { return QueueView(ctx, kDisplaySpriteView, 1, "sp_show %d"); }
int AdvCmdSpHide(EngineContext* ctx) { return QueueView(ctx, kDisplaySpriteHide, 0, "sp_hide %d"); }
int AdvCmdSpLock(EngineContext* ctx) { return LockFlag(ctx, true, "sp_lock %d"); }
int AdvCmdSpUnlock(EngineContext* ctx) { return LockFlag(ctx, false, "sp_unlock %d"); }

int AdvCmdSpSetValue(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  const uint32_t value = static_cast<uint32_t>(PopI(ctx));
  if (!AdvSpriteLayerOk(layer)) return 0;
  // The value belongs to the layer record, not the picture, so it can be set on an empty layer
  // too.
  ctx->layers[layer].dwUserValue = value;
  return 1;
}
