#include "graphics/layer.h"

#include <cstdint>
#include <cstring>

#include "engine/engine_context.h"
#include "graphics/display_queue.h"
#include "graphics/fx_slot.h"
#include "graphics/graph_object.h"
#include <vel/vel.h>

TagTextList LayerTagTextLists[kLayerCount];

namespace {

// Releases a sprite after the next run, or now when the queue cannot take it.
void ReleaseQueued(EngineContext* ctx, VelHandle sprite) {
  if (sprite == 0) return;
  if (!AdvDisplayQueuePushWord(ctx, kDisplayReleaseSprite, sprite)) VelSpriteRelease(VelRenderGetActive(), sprite);
}

// Zeroes the record and binds its text list again.
void Clear(EngineContext* ctx, LayerRecord* rec) {
  *rec = {};
  AdvLayerTextBind(ctx, rec);
}

// A removal whose layer has been given a new picture since ends without taking it.
bool RemovalKeepsPicture(const LayerRecord* rec) {
  return rec->nTransState == kLayerTransRemove && rec->lpImage != nullptr && rec->lpImage->hSprite != 0;
}

}  // namespace

void AdvLayerTextClear(LayerRecord* rec) {
  if (rec->VecTagTextPtr != nullptr) rec->VecTagTextPtr->clear();
}

void AdvLayerTextBind(EngineContext* ctx, LayerRecord* rec) {
  const int n = AdvLayerIndexOf(ctx, rec);
  rec->VecTagTextPtr = n >= 0 ? &LayerTagTextLists[n] : nullptr;
}

int AdvLayerIndexOf(const EngineContext* ctx, const LayerRecord* rec) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(rec), b = reinterpret_cast<uintptr_t>(&ctx->layers[0]);
  if (p < b || p >= b + sizeof ctx->layers || (p - b) % sizeof(LayerRecord) != 0) return -1;
  return static_cast<int>((p - b) / sizeof(LayerRecord));
}

VelHandle AdvLayerTransitionHandle(LayerRecord* rec) {
  if (rec->hTransition == 0) rec->hTransition = VelSpriteCreateTransitionHandle();
  return rec->hTransition;
}

void AdvLayerRelease(EngineContext* ctx, LayerRecord* rec) {
  AdvFxSlotRelease(rec->lpFx);
  // A kept old picture not yet handed to VEL (sp_copy_image, or a transition before run) is
  // ours alone: zeroing the record would leave it on screen for good.
  const VelHandle old_sprite = rec->hOldSprite;
  GraphObject* obj = rec->lpImage;
  if (old_sprite != 0 && (obj == nullptr || old_sprite != obj->hSprite))
    VelSpriteRelease(VelRenderGetActive(), old_sprite);
  AdvGraphObjectRelease(obj);
  VelSpriteReleaseTransitionHandle(rec->hTransition);
  AdvLayerTextClear(rec);
  Clear(ctx, rec);
}

int AdvLayerReleaseWait(EngineContext* ctx, LayerRecord* rec) {
  GraphObject* obj = rec->lpImage;
  if ((rec->dwFlags & kLayerLoad) != 0 && obj != nullptr && obj->hSprite == 0) {
    const int layer = AdvLayerIndexOf(ctx, rec);
    if (layer >= 0) AdvSpriteLoadWait(ctx, layer);
    obj = rec->lpImage;
  }
  VelHandle old_sprite = rec->hOldSprite;
  // A removal not yet run: the picture goes back into its emptied object and leaves with it.
  if (rec->nTransState == kLayerTransRemove && obj != nullptr && obj->hSprite == 0 && old_sprite != 0) {
    obj->hSprite = old_sprite;
    old_sprite = 0;
  }
  if (obj != nullptr && old_sprite == obj->hSprite) old_sprite = 0;
  AdvFxSlotRelease(rec->lpFx);
  AdvGraphObjectReleaseQueued(ctx, obj);
  ReleaseQueued(ctx, old_sprite);
  VelSpriteReleaseTransitionHandle(rec->hTransition);
  AdvLayerTextClear(rec);
  Clear(ctx, rec);
  return 1;
}

int AdvLayerTransitionCancel(EngineContext* ctx, LayerRecord* rec) {
  if (rec->nTransState == kLayerTransNone) return 1;
  // A transition still queued has no pair in VEL yet; its old picture is ours.
  if (rec->hTransition != 0 && !VelSpriteCancelTransition(rec->hTransition)) return 0;
  if (rec->nTransState == kLayerTransRemove && !RemovalKeepsPicture(rec)) {
    if (rec->lpImage != nullptr) rec->lpImage->hSprite = 0;
    AdvLayerRelease(ctx, rec);
    return 1;
  }
  if (rec->hOldSprite != 0 && (rec->lpImage == nullptr || rec->hOldSprite != rec->lpImage->hSprite))
    VelSpriteRelease(VelRenderGetActive(), rec->hOldSprite);
  rec->hOldSprite = 0;
  rec->hNewSprite = 0;
  rec->bKeepOld = 0;
  rec->nTransState = kLayerTransNone;
  return 1;
}

void AdvLayerReleaseAll(EngineContext* ctx) {
  for (LayerRecord& rec : ctx->layers) AdvLayerRelease(ctx, &rec);
  std::memset(ctx->faceSlots, 0xFF, sizeof ctx->faceSlots);
}

void AdvFaceSlotShow(EngineContext* ctx, int show) {
  for (const FaceSlot& slot : ctx->faceSlots) {
    if (slot.dwLayer >= static_cast<uint32_t>(kLayerCount)) continue;
    const LayerRecord& rec = ctx->layers[slot.dwLayer];
    if (rec.lpImage == nullptr) continue;
    if (rec.hOldSprite != 0) VelSpriteViewCtrl(rec.hOldSprite, show);
    VelSpriteViewCtrl(rec.lpImage->hSprite, show);
  }
}

int32_t AdvLayerPriorityGet(const EngineContext* ctx, int layer) {
  return static_cast<int32_t>(static_cast<uint32_t>(ctx->words.nSpritePriorityBase) + kLayerPriorityTop -
                              static_cast<uint32_t>(layer));
}

int32_t AdvFacePriorityGet(const EngineContext* ctx, int slot) {
  if (slot < 0 || slot >= kAdvFaceSlotCount) return 0;
  const FaceSlot& f = ctx->faceSlots[slot];
  const int layer = f.dwLayer < static_cast<uint32_t>(kLayerCount) ? static_cast<int>(f.dwLayer) : 0;
  return static_cast<int32_t>(static_cast<uint32_t>(AdvLayerPriorityGet(ctx, layer)) +
                              static_cast<uint32_t>(f.nPriorityOffset));
}
