#include "graphics/layer_update.h"

#include "engine/engine_context.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include <vel/vel.h>

namespace {

int32_t AddWrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The child layer a slot links to, or -1: not a link, or a number (from a script or a save)
// outside the table or naming the parent itself.
int ChildOf(const ImageOp& op, int self) {
  if ((op.dwKind & kImageOpChildLink) == 0) return -1;
  if (op.dwSource >= static_cast<uint32_t>(kLayerCount) || static_cast<int>(op.dwSource) == self) return -1;
  return static_cast<int>(op.dwSource);
}

// A random offset in -amp/2 .. amp - 1 - amp/2. A restored save can bring an amplitude of 0
// or below; the modulus stays at least 1.
int32_t ShakeOffset(int32_t amp) {
  uint32_t a = amp < 0 ? 0u - static_cast<uint32_t>(amp) : static_cast<uint32_t>(amp);
  if (a == 0) a = 1;
  if (a > 0x7FFFFFFFu) a = 0x7FFFFFFFu;  // |INT_MIN|
  const auto m = static_cast<int32_t>(a);
  return VelRandomEx() % m - m / 2;
}

void ShakeUpdate(EngineContext* ctx, LayerRecord& rec, int layer) {
  GraphObject* obj = rec.lpImage;
  if (rec.dwShakeTime != kShakeEndless && VeltimeGetTime() - rec.dwShakeStart >= rec.dwShakeTime) {
    rec.dwFlags &= ~kLayerShake;
    rec.nShakeMode = 0;
    rec.nShakeAmp = 0;
    rec.dwShakeTime = 0;
    rec.dwShakeStart = 0;
    for (const ImageOp& op : rec.ImageOps) {
      const int c = ChildOf(op, layer);
      if (c < 0) continue;
      LayerRecord& child = ctx->layers[c];
      child.nShakeMode = 0;
      child.nShakeAmp = 0;
      child.dwShakeTime = 0;
      child.dwShakeStart = 0;
    }
    return;
  }
  const uint32_t mode = rec.nShakeMode;
  if (mode == 0) obj->b.nShakeY = AddWrap(obj->b.nShakeY, ShakeOffset(rec.nShakeAmp));
  if (mode == 1 || mode == 2) obj->b.nShakeX = AddWrap(obj->b.nShakeX, ShakeOffset(rec.nShakeAmp));
  if (mode == 2) obj->b.nShakeY = AddWrap(obj->b.nShakeY, ShakeOffset(rec.nShakeAmp));
  for (const ImageOp& op : rec.ImageOps) {
    const int c = ChildOf(op, layer);
    GraphObject* child = c < 0 ? nullptr : ctx->layers[c].lpImage;
    if (child == nullptr) continue;
    if (mode == 1 || mode == 2) child->b.nShakeX = obj->b.nShakeX;
    if (mode == 0 || mode == 2) child->b.nShakeY = obj->b.nShakeY;
  }
}

void TransitionEndUpdate(EngineContext* ctx, LayerRecord& rec) {
  if (rec.hTransition == 0 || VelSpriteGetTransitionState(rec.hTransition) != VEL_TRANSITION_DONE) return;
  VelSpriteCancelTransition(rec.hTransition);
  // A removal takes the layer with it, unless a newer picture has been placed meanwhile.
  if (rec.nTransState == kLayerTransRemove && rec.lpImage->hSprite == 0) {
    AdvLayerRelease(ctx, &rec);
    return;
  }
  rec.nTransState = kLayerTransNone;
}

}  // namespace

void AdvLayerUpdate(EngineContext* ctx) {
  for (int n = 0; n < kLayerCount; ++n) {
    LayerRecord& rec = ctx->layers[n];
    if (rec.lpImage == nullptr) continue;
    if (rec.dwFlags & kLayerShake) ShakeUpdate(ctx, rec, n);
    TransitionEndUpdate(ctx, rec);
  }
  for (int n = 0; n < kLayerFollowCount; ++n) {
    const LayerRecord& rec = ctx->layers[n];
    if (rec.lpImage == nullptr || (rec.dwFlags & kLayerImageOps) == 0) continue;
    for (const ImageOp& op : rec.ImageOps) {
      const int c = ChildOf(op, n);
      if (c >= 0 && ctx->layers[c].lpImage != nullptr) AdvGraphObjectFollow(ctx->layers[c].lpImage, rec.lpImage);
    }
  }
}

int AdvVelEffectIs() { return VelEffectIs(); }
