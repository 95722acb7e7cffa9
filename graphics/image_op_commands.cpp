// The slot commands of the blurs, the channel copy, the deletes by alpha and the alpha copy.
// Each: pop and check its numbers, do nothing for an empty layer, record the slot, apply it.
#include "graphics/image_op_commands.h"

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "graphics/image_op.h"
#include "graphics/layer.h"
#include "graphics/sprite_place.h"
#include <vel/vel.h>

namespace {

int32_t PopI(EngineContext* ctx) { return AdvStackPop(ctx); }

// Step 1: layers 0..127 and slot 0..7, the range line for the first bad value.
bool LayersOk(int32_t layer, int32_t source, int32_t slot) {
  return AdvSpriteLayerOk(layer) && AdvSpriteLayerOk(source) && AdvSpriteRangeOk(slot, 0, kLayerImageOpCount - 1);
}

bool HasImage(EngineContext* ctx, int32_t layer) { return ctx->layers[layer].lpImage != nullptr; }

// The two-layer filters (blurs and alpha copy): words 2 = layer, 1 = source, 3..5 = a, b, c.
int RecordFilter(EngineContext* ctx, uint32_t kind, int32_t layer, int32_t source, int32_t a, int32_t b, int32_t c,
                 int32_t slot) {
  if (!LayersOk(layer, source, slot)) return -1;
  if (!HasImage(ctx, layer) || !HasImage(ctx, source)) return -2;
  ImageOpWords w{};
  w.dwSource = static_cast<uint32_t>(source);
  w.nDx = layer;
  w.nDy = a;
  w.nSx = b;
  w.nSy = c;
  AdvImageOpRecord(ctx, layer, slot, kind, w);
  return AdvImageOpApply(ctx, layer, slot);
}

// The one-layer deletes: layer, dx, dy, w, h, slot (words 2, 3, 6, 7).
int DeleteCommand(EngineContext* ctx, uint32_t kind, const char* trace) {
  const int32_t layer = PopI(ctx), dx = PopI(ctx), dy = PopI(ctx), w = PopI(ctx), h = PopI(ctx), slot = PopI(ctx);
  VelDebugPrintf(10, 0, trace, layer, dx, dy, w, h, slot);
  if (!AdvSpriteLayerOk(layer) || !AdvSpriteRangeOk(slot, 0, kLayerImageOpCount - 1)) return 0;
  if (!HasImage(ctx, layer)) return 1;
  ImageOpWords words{};
  words.nDx = dx;
  words.nDy = dy;
  words.nW = w;
  words.nH = h;
  AdvImageOpRecord(ctx, layer, slot, kind, words);
  AdvImageOpApply(ctx, layer, slot);
  return 1;
}

}  // namespace

int AdvCmdSpBoxblur(EngineContext* ctx) {
  const int32_t layer = PopI(ctx), source = PopI(ctx), a = PopI(ctx), b = PopI(ctx), c = PopI(ctx), slot = PopI(ctx);
  const int r = RecordFilter(ctx, kImageOpBoxBlur, layer, source, a, b, c, slot);
  if (r == -1) return 0;
  if (r == -2) return 1;
  VelDebugPrintf(10, 0, r ? "sp_boxblur  %d, %d, %d, %d, %d" : "sp_boxblur  err %d, %d, %d, %d, %d", layer, source,
                 a, b, c);
  return 1;
}

int AdvCmdSpGaussianblur(EngineContext* ctx) {
  const int32_t layer = PopI(ctx), source = PopI(ctx), radius = PopI(ctx), slot = PopI(ctx);
  const int r = RecordFilter(ctx, kImageOpGaussianBlur, layer, source, radius, 0, 0, slot);
  if (r == -1) return 0;
  if (r == -2) return 1;
  VelDebugPrintf(10, 0, r ? "sp_gaussianblur  %d, %d, %d" : "sp_gaussianblur  err %d, %d, %d", layer, source, radius);
  return 1;
}

int AdvCmdSpAlphaCopy(EngineContext* ctx) {
  const int32_t layer = PopI(ctx), source = PopI(ctx), alpha = PopI(ctx), slot = PopI(ctx);
  // A kind of its own, so that a restore copies the alpha again instead of blurring by it.
  const int r = RecordFilter(ctx, kImageOpAlphaCopy, layer, source, alpha, 0, 0, slot);
  if (r == -1) return 0;
  if (r == -2) return 1;
  VelDebugPrintf(10, 0, r ? "sp_alpha_copy  %d, %d, %d" : "sp_alpha_copy  err %d, %d, %d", layer, source, alpha);
  return 1;
}

int AdvCmdSpChannelCopy(EngineContext* ctx) {
  const int32_t layer = PopI(ctx), dx = PopI(ctx), dy = PopI(ctx), w = PopI(ctx), h = PopI(ctx);
  const int32_t channel = PopI(ctx), source = PopI(ctx), sx = PopI(ctx), sy = PopI(ctx);
  const int32_t source_channel = PopI(ctx), slot = PopI(ctx);
  VelDebugPrintf(10, 0, "sp_channel_copy %d, xywhc(%d, %d, %d, %d, %d), %d, xyc(%d, %d, %d)", layer, dx, dy, w, h,
                 channel, source, sx, sy, slot);
  if (!LayersOk(layer, source, slot) || !AdvSpriteRangeOk(channel, 0, 3) || !AdvSpriteRangeOk(source_channel, 0, 3))
    return 0;
  if (!HasImage(ctx, layer) || !HasImage(ctx, source)) return 1;
  ImageOpWords words{static_cast<uint32_t>(source), dx, dy, sx, sy, w, h, static_cast<uint32_t>(channel),
                     static_cast<uint32_t>(source_channel)};
  AdvImageOpRecord(ctx, layer, slot, kImageOpChannel, words);
  AdvImageOpApply(ctx, layer, slot);
  return 1;
}

int AdvCmdSpDeleteNoAlpha(EngineContext* ctx) {
  return DeleteCommand(ctx, kImageOpDeleteNoAlpha, "sp_delete_no_alpha %d, xywh(%d, %d, %d, %d), %d");
}

int AdvCmdSpDeleteNoAlpha255(EngineContext* ctx) {
  return DeleteCommand(ctx, kImageOpDeleteNoAlpha255, "sp_delete_no_alpha255 %d, xywh(%d, %d, %d, %d), %d");
}
