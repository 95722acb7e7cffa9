// Group 0x13: raster waves on single layers. Each wave holds one of eight slots, linked newest
// first; its VEL target is the layer object's sprite word, so the wave follows whatever
// picture the layer shows.
#include "graphics/fx_slot.h"

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/interpreter.h"
#include "graphics/graph_object.h"
#include "graphics/sprite_place.h"
#include <vel/vel.h>

// Layer records point straight into this table through lpFx, so a slot must stay at its place
// while in use. Before the first AdvFxClear nHead is 0, which names a free slot and so reads as an
// empty list.
FxArea FxAreaData;

namespace {

bool LayerOk(int32_t layer) { return layer >= 0 && layer < kAdvLayerCount; }

// The layer object's sprite word in the pool (layers 0..127 only).
VelFxTarget LayerTarget(uint32_t layer) {
  // A plain layer number selects the second range of the pool: layer 5 gives entry 16 + 5 = 21.
  const int index = AdvImageNoToIndex(layer);
  GraphObject* obj = AdvGraphObjectGet(index);
  return VelFxTarget{VEL_FX_SPRITE, 0, obj ? &obj->hSprite : nullptr};
}

// A pointer outside the table gives kFxSlotNone, which UsedIs then rejects.
int32_t IndexOf(const FxSlot* slot) {
  const FxSlot* base = FxAreaData.slots;
  if (slot < base || slot >= base + kFxSlotCount) return kFxSlotNone;
  return static_cast<int32_t>(slot - base);
}

// Every link is tested with this before it is followed, so an index out of range or a free slot
// counts as the end of the list.
bool UsedIs(int32_t i) { return i >= 0 && i < kFxSlotCount && FxAreaData.slots[i].nState != kFxSlotFree; }

// A slot with no used predecessor is taken to be the head, so nHead moves on to its successor. The
// slot's state stays as it is.
void Unlink(int32_t i) {
  FxSlot& s = FxAreaData.slots[i];
  if (UsedIs(s.nPrev)) FxAreaData.slots[s.nPrev].nNext = s.nNext;
  else FxAreaData.nHead = s.nNext;
  if (UsedIs(s.nNext)) FxAreaData.slots[s.nNext].nPrev = s.nPrev;
  s.nNext = s.nPrev = kFxSlotNone;
}

// The slot must already be unlinked and marked as used: its old links are overwritten, and UsedIs
// would end a walk at a free head.
void PushHead(int32_t i) {
  FxSlot& s = FxAreaData.slots[i];
  s.nPrev = kFxSlotNone;
  s.nNext = UsedIs(FxAreaData.nHead) ? FxAreaData.nHead : kFxSlotNone;
  if (s.nNext != kFxSlotNone) FxAreaData.slots[s.nNext].nPrev = i;
  FxAreaData.nHead = i;
}

// Frees a slot; the layer's pointer to it is cleared.
void SlotFree(EngineContext* ctx, int32_t i) {
  // Read first, because the release zeroes the slot and the layer number with it.
  const uint32_t layer = FxAreaData.slots[i].dwLayer;
  AdvFxSlotRelease(&FxAreaData.slots[i]);
  if (ctx != nullptr && layer < static_cast<uint32_t>(kAdvLayerCount) && ctx->layers[layer].lpFx == &FxAreaData.slots[i])
    ctx->layers[layer].lpFx = nullptr;
}

// The used slots, newest first (at most eight, whatever the links say).
template <class F>
void ForEachUsed(F&& f) {
  // The indices are collected before f runs, since f may free a slot and so wipe the link the walk
  // would need next.
  int32_t order[kFxSlotCount];
  int n = 0;
  for (int32_t i = FxAreaData.nHead; UsedIs(i) && n < kFxSlotCount; i = FxAreaData.slots[i].nNext) order[n++] = i;
  for (int k = 0; k < n; ++k) f(order[k]);
}

}  // namespace

void AdvFxSlotRelease(FxSlot* slot) {
  const int32_t i = IndexOf(slot);
  if (!UsedIs(i)) return;
  const VelFxTarget t = LayerTarget(slot->dwLayer);
  VelReleaseFxEffect(&t, VEL_FX_MASK_ALL);
  // This must come before the wipe. With both links already at kFxSlotNone, Unlink would set nHead
  // to none and drop the other slots from the list.
  Unlink(i);
  *slot = FxSlot{0, 0, 0, 0, 0, 0, kFxSlotNone, kFxSlotNone};
}

void AdvFxClear(EngineContext* ctx) {
  ForEachUsed([&](int32_t i) { SlotFree(ctx, i); });
  FxAreaData = {};
  // Zeroing alone would leave 0, a valid slot index. It also clears the latch of a pending
  // fx_effect_wait.
  FxAreaData.nHead = kFxSlotNone;
  for (LayerRecord& rec : ctx->layers) rec.lpFx = nullptr;
}

// A layer out of range or a full table returns 0. A layer without a picture gets no wave, but
// returns 1.
int AdvFxRasterStart(EngineContext* ctx, int32_t layer, int32_t a, int32_t b, int32_t c) {
  if (!LayerOk(layer)) {
    AdvSpriteRangeError(layer);
    return 0;
  }
  LayerRecord& rec = ctx->layers[layer];
  if (rec.lpImage == nullptr) {
    VelDebugPrintf(16, 0, "fx_raster_start %d: the layer has no picture", layer);
    return 1;
  }
  // Stopped waves whose fade is over give their slots back.
  ForEachUsed([&](int32_t i) {
    FxSlot& s = FxAreaData.slots[i];
    // The layer's own slot is left alone even when its fade is over, because it is reused just
    // below.
    if (s.nState != kFxSlotStopping || &s == rec.lpFx) return;
    const GraphObject* obj = AdvGraphObjectGet(AdvImageNoToIndex(s.dwLayer));
    if (VelSpriteGetFxEffectState(obj ? obj->hSprite : 0) == 0) SlotFree(ctx, i);
  });
  int32_t i = IndexOf(rec.lpFx);
  if (UsedIs(i)) {
    Unlink(i);  // the layer keeps its slot; it becomes the newest
  } else {
    i = kFxSlotNone;
    for (int32_t k = 0; k < kFxSlotCount && i == kFxSlotNone; ++k)
      if (FxAreaData.slots[k].nState == kFxSlotFree) i = k;
    if (i == kFxSlotNone) {
      VelDebugPrintf(0, 0, "fx_raster_start %d: all %d fx slots are in use", layer, kFxSlotCount);
      return 0;
    }
  }
  FxSlot& s = FxAreaData.slots[i];
  // Restarting a stopping wave makes it running again. The assignment also resets the links, so it
  // has to stand between Unlink and PushHead.
  s = FxSlot{static_cast<uint32_t>(layer), kFxSlotRunning, 0, a, b, c, kFxSlotNone, kFxSlotNone};
  PushHead(i);
  rec.lpFx = &s;
  const VelFxTarget t = LayerTarget(static_cast<uint32_t>(layer));
  // a and b are given in hundredths: 150 becomes 1.5. c is passed on whole.
  const VelRasterParams params{c, static_cast<float>(a / 100.0), static_cast<float>(b / 100.0)};
  VelSetFxEffect(&t, VEL_FX_START, static_cast<uint32_t>(c), &params);
  VelDebugPrintf(10, 0, "fx_raster_start %d, %d, %d, %d", layer, a, b, c);
  return 1;
}

int AdvCmdFxRasterStart(EngineContext* ctx) {
  const int32_t layer = AdvStackPop(ctx);
  const int32_t a = AdvStackPop(ctx);
  const int32_t b = AdvStackPop(ctx);
  const int32_t c = AdvStackPop(ctx);
  return AdvFxRasterStart(ctx, layer, a, b, c);
}

// The slot stays in use while the wave fades. A later start on another layer collects it once VEL
// reports no effect; fx_effect_cls and AdvFxClear free it at once.
int AdvCmdFxRasterStop(EngineContext* ctx) {
  const int32_t layer = AdvStackPop(ctx);
  const uint32_t time = static_cast<uint32_t>(AdvStackPop(ctx));
  if (!LayerOk(layer)) {
    AdvSpriteRangeError(layer);
    return 0;
  }
  FxSlot* s = ctx->layers[layer].lpFx;
  if (s != nullptr && s->nState != kFxSlotFree) {
    s->nState = kFxSlotStopping;
    const VelFxTarget t = LayerTarget(static_cast<uint32_t>(layer));
    VelSetFxEffect(&t, VEL_FX_STOP, time, nullptr);
  }
  VelDebugPrintf(10, 0, "fx_raster_stop %d, %d", layer, static_cast<int32_t>(time));
  return 1;
}

// The command runs again until the wave ends. The layer is popped on the first run only and kept
// in dwWaitLayer, since later runs find no argument on the stack.
int AdvCmdFxEffectWait(EngineContext* ctx) {
  FxArea& fx = FxAreaData;
  if (!fx.bWaitLatch) {
    const int32_t layer = AdvStackPop(ctx);
    if (!LayerOk(layer)) {
      AdvSpriteRangeError(layer);
      return 0;
    }
    fx.bWaitLatch = 1;
    fx.dwWaitLayer = static_cast<uint32_t>(layer);
    VelDebugPrintf(10, 0, "fx_effect_wait %d", layer);
  }
  const LayerRecord& rec = ctx->layers[fx.dwWaitLayer % kAdvLayerCount];
  const VelFxTarget t = LayerTarget(fx.dwWaitLayer % kAdvLayerCount);
  // AdvCommandRetry stands last so that it is called only when there is still something to wait
  // for. If it fails, the wait ends like the other cases.
  if (rec.lpImage == nullptr || isAdvSkipIs(ctx) != 0 || VelGetFxEffectState(&t, VEL_FX_MASK_ALL) == 0 ||
      !AdvCommandRetry(ctx)) {
    fx.bWaitLatch = 0;
    return 1;
  }
  ctx->script.runner.bYield = 1;
  return 1;
}

int AdvCmdFxEffectCls(EngineContext* ctx) {
  const int32_t layer = AdvStackPop(ctx);
  if (!LayerOk(layer)) {
    AdvSpriteRangeError(layer);
    return 0;
  }
  LayerRecord& rec = ctx->layers[layer];
  if (rec.lpFx != nullptr) {
    AdvFxSlotRelease(rec.lpFx);
    // AdvFxSlotRelease does not know the layer record, so the pointer is cleared here.
    rec.lpFx = nullptr;
  }
  VelDebugPrintf(10, 0, "fx_effect_cls %d", layer);
  return 1;
}
