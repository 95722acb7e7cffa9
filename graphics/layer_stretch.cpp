#include "graphics/layer_stretch.h"

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "graphics/graph_object.h"
#include "graphics/image_op.h"
#include "graphics/layer.h"
#include "graphics/sprite_load.h"
#include "graphics/sprite_place.h"
#include <vel/vel.h>

namespace {

VelHandle LayerSprite(const EngineContext* ctx, int layer) {
  const GraphObject* obj = ctx->layers[layer].lpImage;
  return obj != nullptr ? obj->hSprite : 0;
}

}  // namespace

int AdvLayerStretch(EngineContext* ctx, const LayerRecord* record, int slot) {
  const ImageOp& op = record->ImageOps[slot];
  const int32_t dst = op.nDx, src = static_cast<int32_t>(op.dwSource);
  for (int32_t layer : {dst, src}) {
    if (!AdvSpriteLayerOk(layer)) return 0;
  }
  const VelHandle from = LayerSprite(ctx, src), to = LayerSprite(ctx, dst);
  // A source emptied since the stretch was recorded leaves the picture as it is.
  if (from == 0 || to == 0) return 1;
  StretchImage(to, from, op.nDy);
  return 1;
}

int AdvCmdStretchLayer(EngineContext* ctx) {
  const int32_t dst = AdvStackPop(ctx);
  const int32_t src = AdvStackPop(ctx);
  const int32_t param = AdvStackPop(ctx);
  // Checked before either record is read: a script number outside the layers touches nothing.
  if (!AdvSpriteLayerOk(dst) || !AdvSpriteLayerOk(src)) return 0;
  if (ctx->layers[dst].lpImage == nullptr || ctx->layers[src].lpImage == nullptr) return 1;
  const ImageOp& old = ctx->layers[dst].ImageOps[0];
  ImageOpWords words{};
  words.dwSource = static_cast<uint32_t>(src);
  words.nDx = dst;
  words.nDy = param;
  // Words 8 and 9 are not the stretch's: they stay as the slot had them.
  words.dwChannel = old.dwChannel;
  words.dwSourceChannel = old.dwSourceChannel;
  AdvImageOpRecord(ctx, dst, 0, kImageOpStretch, words);
  if (!AdvSpriteSkipIs(ctx)) AdvLayerStretch(ctx, &ctx->layers[dst], 0);
  return 1;
}
