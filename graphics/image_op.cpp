// Image operations: the one recorder every slot command goes through, the apply by kind, and
// the replay after a restore.
#include "graphics/image_op.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/startup/startup_globals.h"
#include "engine/strings/string_variable_state.h"
#include "graphics/graph_object.h"
#include "graphics/image_decode.h"
#include "graphics/layer.h"
#include "graphics/layer_stretch.h"
#include "graphics/sprite_load.h"
#include "graphics/sprite_place.h"
#include <vel/vel.h>

void AdvImageOpName(EngineContext* ctx, ImageOp* slot, uint32_t source) {
  // Cleared in full first, so a shorter name leaves no tail of the old one and the last byte stays
  // NUL after the bounded copy below.
  std::memset(slot->szName, 0, sizeof slot->szName);
  // Bit 0x10000000 marks a string reference; without it the source is a number, and the name stays
  // empty.
  if ((source & 0x10000000u) == 0) return;
  const char* s = AdvStringVariableGet(ctx, source);
  std::memcpy(slot->szName, s, strnlen(s, sizeof slot->szName - 1));
}

void AdvImageOpRecord(EngineContext* ctx, int layer, int slot, uint32_t kind, const ImageOpWords& words) {
  LayerRecord& rec = ctx->layers[layer];
  ImageOp& op = rec.ImageOps[slot];
  // The replay passes over layers without this flag, so a slot filled without setting it would be
  // lost after a restore.
  rec.dwFlags |= kLayerImageOps;
  // The new kind replaces the old one: an OR of two kinds would replay a third operation.
  op.dwKind = (op.dwKind & kImageOpChildLink) | kind;
  op.dwSource = words.dwSource;
  op.nDx = words.nDx;
  op.nDy = words.nDy;
  op.nSx = words.nSx;
  op.nSy = words.nSy;
  op.nW = words.nW;
  op.nH = words.nH;
  op.dwChannel = words.dwChannel;
  op.dwSourceChannel = words.dwSourceChannel;
  if (kind == kImageOpMixFile || kind == kImageOpCopyFile || kind == kImageOpMask)
    AdvImageOpName(ctx, &op, words.dwSource);
  else
    std::memset(op.szName, 0, sizeof op.szName);
  // One counter serves all layers, so stamps give a global order: after 41 this slot gets 42,
  // whichever layer it belongs to. Recording into a used slot moves it to the end of that order.
  op.dwStamp = ++ctx->imageOps.dwLastStamp;
}

namespace {

const ImageOp& Slot(EngineContext* ctx, int layer, int slot) { return ctx->layers[layer].ImageOps[slot]; }

VelHandle LayerSprite(EngineContext* ctx, int layer) {
  const GraphObject* obj = ctx->layers[layer].lpImage;
  return obj != nullptr ? obj->hSprite : 0;
}

// The source layer's sprite, 0 for a number outside 0..127 or an empty layer.
VelHandle SourceSprite(EngineContext* ctx, uint32_t source) {
  // The unsigned compare also refuses negative numbers: -1 arrives as 4294967295.
  return source < static_cast<uint32_t>(kLayerCount) ? LayerSprite(ctx, static_cast<int>(source)) : 0;
}

// The file a slot names: the name captured from a string variable, or a File.dat entry.
void SlotFileName(EngineContext* ctx, const ImageOp& op, char name[kFileNameBytes + 1]) {
  // A string reference is read from the slot, not from the variable, which may have changed since.
  // Other sources are looked up again by number.
  if (op.dwSource & 0x10000000u) {
    std::memcpy(name, op.szName, kFileNameBytes);
    name[kFileNameBytes] = 0;
  } else {
    AdvFileNameGet(ctx, name, op.dwSource, 0);
    name[kFileNameBytes] = 0;
  }
}

// Loads the slot's file as a screen-sized temporary sprite and hands it to `use`.
template <class Use>
int WithFileSprite(EngineContext* ctx, const ImageOp& op, Use use) {
  char name[kFileNameBytes + 1];
  SlotFileName(ctx, op, name);
  // Returns 0 only when the load fails. The sprite is released as soon as the callback returns, so
  // the callback must not keep the handle.
  const VelHandle temp = AdvSpriteLoadUnlocked(name, ScreenWidth, ScreenHeight, 0, 0);
  if (temp == 0) return 0;
  use(temp);
  VelSpriteRelease(VelRenderGetActive(), temp);
  return 1;
}

// A blur layer word resolved to its sprite: outside -1..127 logs the range line; -1 and empty
// layers give 0 silently.
bool BlurLayer(EngineContext* ctx, uint32_t word, VelHandle* out) {
  // Slots store the word unsigned, so -1 comes in as 0xFFFFFFFF and has to be made signed before
  // the range test.
  const int32_t n = static_cast<int32_t>(word);
  *out = 0;
  if (n < -1 || n >= kLayerCount) {
    AdvSpriteRangeError(n);
    return false;
  }
  if (n >= 0) *out = LayerSprite(ctx, n);
  return *out != 0;
}

}  // namespace

int AdvImageOpMixFile(EngineContext* ctx, int layer, int slot) {
  const ImageOp& op = Slot(ctx, layer, slot);
  const VelHandle dst = LayerSprite(ctx, layer);
  return WithFileSprite(ctx, op, [&](VelHandle temp) {
    VelMixSpriteToSprite(dst, op.nDx, op.nDy, op.nW, op.nH, temp, op.nSx, op.nSy);
  });
}

int AdvImageOpCopyLayer(EngineContext* ctx, int layer, int slot) {
  const ImageOp& op = Slot(ctx, layer, slot);
  const VelHandle src = SourceSprite(ctx, op.dwSource);
  // An empty source counts as done, unlike the file kinds, where a missing picture is a failure.
  if (src == 0) return 1;
  VelCopySpriteToSpriteRGB(LayerSprite(ctx, layer), op.nDx, op.nDy, src, op.nSx, op.nSy, op.nW, op.nH);
  return 1;
}

int AdvImageOpCopyFile(EngineContext* ctx, int layer, int slot) {
  const ImageOp& op = Slot(ctx, layer, slot);
  const VelHandle dst = LayerSprite(ctx, layer);
  return WithFileSprite(ctx, op, [&](VelHandle temp) {
    VelCopySpriteToSpriteRGB(dst, op.nDx, op.nDy, temp, op.nSx, op.nSy, op.nW, op.nH);
  });
}

int AdvImageOpMask(EngineContext* ctx, int layer, int slot) {
  const ImageOp& op = Slot(ctx, layer, slot);
  char name[kFileNameBytes + 1];
  SlotFileName(ctx, op, name);
  // The 8 extra bytes hold ".tga" and the NUL even when the name fills its whole buffer.
  char path[kFileNameBytes + 8];
  std::snprintf(path, sizeof path, "%s.tga", name);
  void* bytes = nullptr;
  uint32_t size = 0;
  if (VelFileReadAll(path, &bytes, &size) == 0) {
    VelDebugPrintf(0, 0, "sp_set_mask : mask not found [%s]", path);
    return 0;
  }
  ArgbImage image{};
  const int decoded = AdvImageDecode(&image, bytes, size);
  // Released before the result is tested, so both outcomes free the file; the decoded pixels have
  // a buffer of their own.
  VelMemoryFree(bytes);
  if (!decoded) {
    VelDebugPrintf(0, 0, "sp_set_mask : mask not readable [%s]", path);
    return 0;
  }
  VelSpriteMaskAlpha(LayerSprite(ctx, layer), op.nDx, op.nDy, op.nW, op.nH, image.lpPixels,
                     static_cast<int>(image.dwWidth), static_cast<int>(image.dwHeight), op.nSx, op.nSy);
  AdvImageFree(&image);
  return 1;
}

int AdvBoxBlurRun(EngineContext* ctx, int layer, int slot) {
  // The filters give the slot's words other meanings: nDx is the target layer and dwSource the
  // source layer, while nDy, nSx and nSy are the filter's numbers. The target sprite therefore
  // comes from nDx, not from the layer parameter; the filter commands record the same number in
  // both.
  const ImageOp& op = Slot(ctx, layer, slot);
  VelHandle dst, src;
  if (!BlurLayer(ctx, static_cast<uint32_t>(op.nDx), &dst) || !BlurLayer(ctx, op.dwSource, &src)) return 0;
  VelBoxBlurFilter(dst, src, op.nDy, op.nSx, op.nSy);
  return 1;
}

int AdvImageOpChannel(EngineContext* ctx, int layer, int slot) {
  const ImageOp& op = Slot(ctx, layer, slot);
  const VelHandle src = SourceSprite(ctx, op.dwSource);
  if (src == 0) return 1;
  VelCopySpriteToSpriteChannel(LayerSprite(ctx, layer), op.nDx, op.nDy, static_cast<int>(op.dwChannel), src,
                               op.nSx, op.nSy, op.nW, op.nH, static_cast<int>(op.dwSourceChannel));
  return 1;
}

int AdvImageOpDeleteNoAlpha(EngineContext* ctx, int layer, int slot) {
  const ImageOp& op = Slot(ctx, layer, slot);
  VelSpriteDeleteNoAlpha(LayerSprite(ctx, layer), op.nDx, op.nDy, op.nW, op.nH);
  return 1;
}

int AdvGaussianBlurRun(EngineContext* ctx, int layer, int slot) {
  const ImageOp& op = Slot(ctx, layer, slot);
  VelHandle dst, src;
  if (!BlurLayer(ctx, static_cast<uint32_t>(op.nDx), &dst) || !BlurLayer(ctx, op.dwSource, &src)) return 0;
  // Takes a single number, nDy; the command stores 0 in nSx and nSy.
  VelGaussianBlurFilter(dst, src, op.nDy);
  return 1;
}

int AdvAlphaCopyRun(EngineContext* ctx, int layer, int slot) {
  const ImageOp& op = Slot(ctx, layer, slot);
  VelHandle dst, src;
  if (!BlurLayer(ctx, static_cast<uint32_t>(op.nDx), &dst) || !BlurLayer(ctx, op.dwSource, &src)) return 0;
  // Clamped here and not when recorded, so the slot keeps the script's number: 300 is applied as
  // 255, -5 as 0.
  VelAlphaCopyFilter(dst, src, std::clamp(op.nDy, 0, 255));
  return 1;
}

int AdvImageOpApply(EngineContext* ctx, int layer, int slot) {
  if (layer < 0 || layer >= kLayerCount || slot < 0 || slot >= kLayerImageOpCount) return 0;
  // Forced skips record their slots but change no pixels (their pictures have none).
  if (AdvSpriteSkipIs(ctx)) return 1;
  LayerRecord& rec = ctx->layers[layer];
  // Tested ahead of the kind, so the applies below can count on a target sprite, and a file kind
  // on an empty layer neither loads its file nor reports a failure.
  if (LayerSprite(ctx, layer) == 0) return 1;
  // The child link shares this word with the kind; left in, it would send a linked slot to the
  // default case and its operation would be skipped.
  switch (rec.ImageOps[slot].dwKind & ~kImageOpChildLink) {
    case kImageOpMixFile: return AdvImageOpMixFile(ctx, layer, slot);
    case kImageOpCopyLayer: return AdvImageOpCopyLayer(ctx, layer, slot);
    case kImageOpCopyFile: return AdvImageOpCopyFile(ctx, layer, slot);
    case kImageOpMask: return AdvImageOpMask(ctx, layer, slot);
    case kImageOpBoxBlur: return AdvBoxBlurRun(ctx, layer, slot);
    case kImageOpChannel: return AdvImageOpChannel(ctx, layer, slot);
    case kImageOpDeleteNoAlpha: return AdvImageOpDeleteNoAlpha(ctx, layer, slot);
    case kImageOpStretch: return AdvLayerStretch(ctx, &rec, slot);
    case kImageOpDeleteNoAlpha255: {
      const ImageOp& op = rec.ImageOps[slot];
      VelSpriteDeleteNoAlpha255(LayerSprite(ctx, layer), op.nDx, op.nDy, op.nW, op.nH);
      return 1;
    }
    case kImageOpGaussianBlur: return AdvGaussianBlurRun(ctx, layer, slot);
    case kImageOpAlphaCopy: return AdvAlphaCopyRun(ctx, layer, slot);
    default: return 1;  // empty slots and child links need nothing
  }
}

void AdvImageOpReplayAll(EngineContext* ctx, const uint64_t* restored) {
  struct Entry {
    uint32_t stamp;
    uint16_t layer, slot;
  };
  // Sized for every slot of every layer, 128 x 8 = 1024 entries, so n cannot run past the end.
  Entry order[kLayerCount * kLayerImageOpCount];
  int n = 0;
  // Starts from the present counter, so it can only rise: with the counter at 10 and restored
  // stamps 7 and 25 it ends at 25, and the next recording gets 26.
  uint32_t last = ctx->imageOps.dwLastStamp;
  for (int layer = 0; layer < kLayerCount; ++layer) {
    const LayerRecord& rec = ctx->layers[layer];
    // One bit per layer, 64 to a word: layer 70 is bit 6 of restored[1].
    if (restored != nullptr && (restored[layer / 64] >> (layer % 64) & 1) == 0) continue;
    if (rec.lpImage == nullptr || (rec.dwFlags & kLayerImageOps) == 0) continue;
    for (int slot = 0; slot < kLayerImageOpCount; ++slot) {
      const ImageOp& op = rec.ImageOps[slot];
      const uint32_t kind = op.dwKind & ~kImageOpChildLink;
      // Keeps empty slots and unknown kinds out of the list; neither their stamps nor their order
      // matter.
      if (kind == 0 || kind > kImageOpAlphaCopy) continue;
      order[n++] = {op.dwStamp, static_cast<uint16_t>(layer), static_cast<uint16_t>(slot)};
      last = std::max(last, op.dwStamp);
    }
  }
  // Stamps put a copy from another layer after the work that layer had when it was copied.
  std::sort(order, order + n, [](const Entry& a, const Entry& b) {
    // Equal stamps fall back to layer and slot, because std::sort does not keep the order of equal
    // entries and the replay must come out the same each time.
    if (a.stamp != b.stamp) return a.stamp < b.stamp;
    if (a.layer != b.layer) return a.layer < b.layer;
    return a.slot < b.slot;
  });
  ctx->imageOps.dwLastStamp = last;
  // Results are ignored on purpose of the loop: a file that no longer loads costs its own
  // operation, and the later ones still run.
  for (int i = 0; i < n; ++i) AdvImageOpApply(ctx, order[i].layer, order[i].slot);
}
