// Placement: pictures put on layers by standing position, by coordinates and on face slots;
// colour pictures; removal; painting; .ani programs; the image-operation recorders.
#include "graphics/sprite_place.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "graphics/anime.h"
#include "graphics/display_queue.h"
#include "graphics/graph_object.h"
#include "graphics/image_op.h"
#include "graphics/layer.h"
#include "graphics/sprite_commands.h"
#include "graphics/sprite_load.h"

// ---------------------------------------------------------------------------------------------
// Shared helpers.

void AdvSpriteRangeError(int32_t value) {
  VelDebugPrintf(0, 0, "graph error : 範囲外の値を指定しています。no = %d", value);
}

bool AdvSpriteRangeOk(int32_t value, int32_t lo, int32_t hi) {
  // Both bounds are inclusive, and a rejected value is logged here, so callers only need to
  // return.
  if (value >= lo && value <= hi) return true;
  AdvSpriteRangeError(value);
  return false;
}

bool AdvSpriteLayerOk(int32_t layer) { return AdvSpriteRangeOk(layer, 0, kLayerCount - 1); }

// Some info words hold float bits. The copy reinterprets them without converting the number, and
// avoids the aliasing trouble of a pointer cast.
float AdvSpriteInfoFloat(const VelSpriteInfo& info, int word) {
  float f;
  std::memcpy(&f, &info.dwWord[word], sizeof f);
  return f;
}

// Casting NaN or an out-of-range float to int is undefined in C++, so those inputs are settled
// first: NaN gives 0 and the rest saturate. The upper constant rounds to 2147483648.0f as a float,
// which is why the test is >= and not >.
int32_t AdvSpriteTrunc(float f) {
  if (std::isnan(f)) return 0;
  if (f >= 2147483647.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(f);
}

// Returns the left edge that centres a picture of width w on a standing slot. With ScreenWidth 800
// and w 200, coarse slot 5 gives 800 / 8 * 4 - 100 = 300, and fine slot 10 gives 800 / 20 * 10 -
// 100 = 300. Slots beyond either end put the picture just outside the left or right edge. The
// division comes first, so a width that does not divide evenly loses its remainder before the
// multiplication.
int32_t AdvSpriteStandX(int32_t slot, int32_t w) {
  const int32_t half = w / 2;
  if (bFinePosGrid) {
    if (slot < 0) return -w;
    if (slot > 20) return ScreenWidth;
    return ScreenWidth / 20 * slot - half;
  }
  if (slot <= 0) return -w;
  if (slot >= 10) return ScreenWidth;
  return ScreenWidth / 8 * (slot - 1) - half;
}

int32_t AdvSpriteStandY(int32_t mode, int32_t h) {
  switch (mode) {
    case 0: return 0;
    case 1: return ScreenHeight - h / 2;  // a picture taller than the screen shows its top half
    // Bottom-aligned. A picture taller than the screen gets a negative y and loses its top: height
    // 600 and h 1000 give -400.
    case 2: return ScreenHeight - h;
    default:
      VelDebugPrintf(0, 0, "sp_set : 縦位置の指定が範囲外です。mode = %d (y = 0)", mode);
      return 0;
  }
}

void AdvSpriteLayerClear(EngineContext* ctx, LayerRecord* rec) {
  if (rec->bKeepOld) {
    // Its sprite was taken out as the old picture; only the emptied object (or a picture
    // placed since without a transition) goes.
    AdvGraphObjectRelease(rec->lpImage);
    // Cleared at once so that the layer does not go on pointing at a released object.
    rec->lpImage = nullptr;
  } else if (rec->lpImage != nullptr) {
    AdvLayerReleaseWait(ctx, rec);
  }
}

void AdvSpriteFileName(EngineContext* ctx, uint32_t file, char name[kFileNameBytes + 1]) {
  AdvFileNameGet(ctx, name, file, 1);
  // Index kFileNameBytes is the last byte of the buffer, so the name is terminated even when it
  // fills all the bytes before it.
  name[kFileNameBytes] = 0;
}

void AdvSpriteGraphicLookUp(char name[kFileNameBytes + 1], GraphicRecord* rec, int32_t* priority) {
  // Without a matching record the name and the priority stay as they were. With one, name is
  // overwritten by the record's file name, so a caller that still needs the script's name must
  // copy it first.
  if (!AdvGraphicFind(name, rec)) return;
  char file[33];
  AdvGraphicFileName(rec, name, file);
  // Copies all 33 bytes, so the name buffer must be at least that large.
  std::memcpy(name, file, sizeof file);
  *priority = static_cast<int32_t>(static_cast<uint32_t>(*priority) +
                                   static_cast<uint32_t>(kPriorityStep) * static_cast<uint32_t>(rec->nPriorityStep));
}

void AdvSpriteBaseFromInfo(GraphObject* obj, const VelSpriteInfo& info, const GraphicRecord& rec) {
  for (int i = 0; i < 3; ++i) {
    const float r = AdvSpriteInfoFloat(info, 15 + i);
    obj->a.nBaseRot[i] = AdvSpriteTrunc(r);
    obj->a.fBaseRot[i] = r;
  }
  // The record's scale and colour replace the sprite's own only when their flags are set. nScale
  // is a percentage: 150 becomes 1.5.
  obj->a.fBaseScale = (rec.dwFlags & kGraphicScale) ? static_cast<float>(rec.nScale / 100.0) : AdvSpriteInfoFloat(info, 14);
  obj->a.dwBaseColor = (rec.dwFlags & kGraphicColor) ? rec.dwColor : info.dwWord[1];
}

void AdvSpriteImageRefSet(GraphObject* obj, uint32_t file, const char* name) {
  obj->dwImageRef = file;
  std::memset(obj->szName, 0, sizeof obj->szName);
  // The name is kept only for references with this bit set; for others the field stays zero.
  // Copying at most one byte less than the field leaves a NUL from the memset.
  if (file & 0x10000000u) std::memcpy(obj->szName, name, strnlen(name, sizeof obj->szName - 1));
}

namespace {

uint32_t Pop(EngineContext* ctx) { return static_cast<uint32_t>(AdvStackPop(ctx)); }
int32_t PopI(EngineContext* ctx) { return AdvStackPop(ctx); }

// Adds through unsigned because signed overflow is undefined; script values near the int limits
// wrap instead.
int32_t AddWrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

enum class PlaceKind { kStand, kCoords, kFace };

struct PlaceRequest {
  PlaceKind eKind;
  uint32_t dwFile;
  int nLayer;
  int32_t nA, nB, nC;  // slot, vertical mode | x, y, z | x, y (faces)
  // Read only for kFace; the other kinds pass 0.
  int nFaceSlot;
};

// The steps every placement shares; the position and the queued record depend on the kind.
int Place(EngineContext* ctx, const PlaceRequest& req) {
  LayerRecord& rec = ctx->layers[req.nLayer];
  // The old picture goes before the file is looked at, so kSpriteNoFile simply empties the layer
  // and counts as success.
  AdvSpriteLayerClear(ctx, &rec);
  if (req.dwFile == kSpriteNoFile) return 1;
  char name[kFileNameBytes + 1];
  AdvSpriteFileName(ctx, req.dwFile, name);
  char script_name[kFileNameBytes + 1];
  // The look-up below may replace name with the file behind it. The image reference must keep the
  // name the script gave.
  std::memcpy(script_name, name, sizeof name);

  // A face takes its priority from its slot, the other kinds from the layer. The look-up then adds
  // the record's own step to either.
  int32_t priority = req.eKind == PlaceKind::kFace ? AdvFacePriorityGet(ctx, req.nFaceSlot)
                                                   : AdvLayerPriorityGet(ctx, req.nLayer);
  if (req.eKind == PlaceKind::kFace)
    VelDebugPrintf(10, 0, "face_set  %s, %d, %d, %d", name, req.nFaceSlot, req.nA, req.nB);
  GraphicRecord grec{};
  AdvSpriteGraphicLookUp(name, &grec, &priority);

  GraphObject* obj = AdvGraphObjectAlloc(1, req.nLayer);
  if (obj == nullptr) return 0;
  // The load may leave the render lock, so the object is not yet attached to the layer: nothing
  // can find it there without a sprite, and a failure only has to release the object itself.
  obj->hSprite = AdvSpriteLoadUnlocked(name, ScreenWidth, ScreenHeight, priority, AdvSpriteSkipIs(ctx));
  if (obj->hSprite == 0) {
    AdvGraphObjectRelease(obj);
    return 0;
  }
  VelSpriteInfo info{};
  VelSpriteGetInfo(obj->hSprite, &info);
  GraphPersistBlock& a = obj->a;
  const float info_x = AdvSpriteInfoFloat(info, 2), info_y = AdvSpriteInfoFloat(info, 3);
  uint32_t code = kDisplayShow;
  switch (req.eKind) {
    case PlaceKind::kStand: {
      // Position words 7 and 8 are integer width and height here. The result is kept twice, as
      // integers and as floats, and both carry the record's offset.
      const int32_t x = AdvSpriteStandX(req.nA, static_cast<int32_t>(info.dwWord[7]));
      const int32_t y = AdvSpriteStandY(req.nB, static_cast<int32_t>(info.dwWord[8]));
      a.nBasePos[0] = AddWrap(x, grec.nX);
      a.nBasePos[1] = AddWrap(y, grec.nY);
      a.fBasePos[0] = static_cast<float>(x) + static_cast<float>(grec.nX);
      a.fBasePos[1] = static_cast<float>(y) + static_cast<float>(grec.nY);
      VelDebugPrintf(10, 0, "sp_set  %s, %d, %d", name, req.nLayer, priority);
      break;
    }
    case PlaceKind::kCoords: {
      int32_t x = req.nA, y = req.nB, z = req.nC;
      float fx = static_cast<float>(x), fy = static_cast<float>(y), fz = static_cast<float>(z);
      // The pair 65535, 65535 asks for the sprite's own position and also forces z to 0. One 65535
      // alone is an ordinary coordinate. With an own x of 12.5 and a record offset of 10, the
      // integer position becomes 22 and the float position 22.5.
      if (x == 65535 && y == 65535) {
        x = AdvSpriteTrunc(info_x);
        y = AdvSpriteTrunc(info_y);
        fx = info_x;
        fy = info_y;
        z = 0;
        fz = 0.0f;
      }
      a.nBasePos[0] = AddWrap(x, grec.nX);
      a.nBasePos[1] = AddWrap(y, grec.nY);
      a.nBasePos[2] = z;
      a.fBasePos[0] = fx + static_cast<float>(grec.nX);
      a.fBasePos[1] = fy + static_cast<float>(grec.nY);
      a.fBasePos[2] = fz;
      code = kDisplayShowEx;
      VelDebugPrintf(10, 0, "sp_set_ex  %s, %d, %d, %d, %d", name, req.nLayer, req.nA, req.nB, req.nC);
      break;
    }
    case PlaceKind::kFace: {
      const FaceSlot& f = ctx->faceSlots[req.nFaceSlot];
      int32_t px, py;
      // With both anchors set, the picture is centred on the anchor's x and stands with its bottom
      // on the anchor's y. Anchor 400, 600 with word 9 = 200 and word 10 = 300 gives 300, 300, and
      // the script's x, y are added to that. If either anchor is unset, the sprite's own position
      // is used.
      if (static_cast<uint32_t>(f.nAnchorX) != kFaceSlotUnset && static_cast<uint32_t>(f.nAnchorY) != kFaceSlotUnset) {
        px = AddWrap(f.nAnchorX, -static_cast<int32_t>(info.dwWord[9] / 2));
        py = AddWrap(f.nAnchorY, -static_cast<int32_t>(info.dwWord[10]));
      } else {
        px = AdvSpriteTrunc(info_x);
        py = AdvSpriteTrunc(info_y);
      }
      a.nBasePos[0] = AddWrap(req.nA, px);
      a.nBasePos[1] = AddWrap(req.nB, py);
      a.fBasePos[0] = static_cast<float>(a.nBasePos[0]);
      a.fBasePos[1] = static_cast<float>(a.nBasePos[1]);
      // For a face the record's offset goes into the link position and is not added to the base
      // position as in the other kinds.
      a.nLinkPos[0] = grec.nX;
      a.nLinkPos[1] = grec.nY;
      a.fLinkPos[0] = static_cast<float>(grec.nX);
      a.fLinkPos[1] = static_cast<float>(grec.nY);
      code = kDisplayShowFace;
      break;
    }
  }
  AdvSpriteBaseFromInfo(obj, info, grec);
  AdvSpriteImageRefSet(obj, req.dwFile, script_name);
  AdvGraphicApply(obj, &grec, kGraphicAll);
  obj->rcGraphic = grec;  // an alias applies nothing but its step still counts in a transition
  // The layer must hold the finished object before the display record is pushed, since that record
  // names only the layer.
  rec.lpImage = obj;
  AdvGraphObjectUpdate(obj);
  AdvDisplayQueuePushWord(ctx, code, static_cast<uint32_t>(req.nLayer));
  return 1;
}

// A face slot that face_init has set; otherwise the range line.
bool FaceSlotOk(EngineContext* ctx, int32_t slot) {
  // The range check comes first because slot indexes the array. A slot cleared by face_init has
  // dwLayer 0xFFFFFFFF, which fails the unsigned comparison and is reported like a bad number.
  if (!AdvSpriteRangeOk(slot, 0, kAdvFaceSlotCount - 1)) return false;
  if (ctx->faceSlots[slot].dwLayer < static_cast<uint32_t>(kLayerCount)) return true;
  AdvSpriteRangeError(slot);
  return false;
}

// Colour of a colour name: the hexadecimal digits after its first character.
uint32_t ColorOfName(const char* name) {
  uint32_t v = 0;
  // The first character is skipped whatever it is, and an empty name gives 0. Reading stops at the
  // first character that is not a hex digit: "#FF80x1" gives 0xFF80.
  for (const char* p = name[0] ? name + 1 : name; *p; ++p) {
    const char c = *p;
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  return v;
}

// The image-operation recorders: layer, dx, dy, w, h, source, sx, sy, slot.
int RecordImageOp(EngineContext* ctx, uint32_t kind, const char* trace) {
  // All nine values are popped before any check, so a rejected command still leaves the stack
  // level. Separate declarators run left to right; moving these pops into function arguments would
  // lose that order.
  const int32_t layer = PopI(ctx), dx = PopI(ctx), dy = PopI(ctx), w = PopI(ctx), h = PopI(ctx);
  const uint32_t source = Pop(ctx);
  const int32_t sx = PopI(ctx), sy = PopI(ctx), slot = PopI(ctx);
  VelDebugPrintf(10, 0, trace, layer, dx, dy, w, h, static_cast<int32_t>(source), sx, sy, slot);
  if (!AdvSpriteLayerOk(layer)) return 0;
  // Only for kind 2 is the source a layer number, so it is range-checked before it indexes the
  // layers. For the other kinds it is a file reference.
  if (kind == 2 && !AdvSpriteLayerOk(static_cast<int32_t>(source))) return 0;
  if (!AdvSpriteRangeOk(slot, 0, kSpriteSlotCount - 1)) return 0;
  LayerRecord& rec = ctx->layers[layer];
  // A missing target picture, source picture or file is not an error: nothing is recorded and the
  // command succeeds.
  if (rec.lpImage == nullptr) return 1;
  if (kind == 2) {
    if (ctx->layers[source].lpImage == nullptr) return 1;
  } else if (source == kSpriteNoFile) {
    return 1;
  }
  // The record takes the source first and sx, sy before w, h, unlike the order in which they were
  // popped. It is stored in the slot first, because the apply call is given only the layer and
  // slot.
  AdvImageOpRecord(ctx, layer, slot, kind, ImageOpWords{source, dx, dy, sx, sy, w, h, 0, 0});
  const int applied = AdvImageOpApply(ctx, layer, slot);
  // Only kind 4 passes on the result of applying; the others succeed once the operation is
  // recorded.
  return kind == 4 ? applied : 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Commands.

int AdvCmdSpSet(EngineContext* ctx) {
  const uint32_t file = Pop(ctx);
  const int32_t layer = PopI(ctx), slot = PopI(ctx), mode = PopI(ctx);
  // Checked after all pops, and before Place, which indexes the layers without a check of its own.
  if (!AdvSpriteLayerOk(layer)) return 0;
  return Place(ctx, {PlaceKind::kStand, file, layer, slot, mode, 0, 0});
}

int AdvCmdSpSetEx(EngineContext* ctx) {
  const uint32_t file = Pop(ctx);
  const int32_t layer = PopI(ctx), x = PopI(ctx), y = PopI(ctx), z = PopI(ctx);
  if (!AdvSpriteLayerOk(layer)) return 0;
  return Place(ctx, {PlaceKind::kCoords, file, layer, x, y, z, 0});
}

int AdvCmdFaceSet(EngineContext* ctx) {
  const uint32_t file = Pop(ctx);
  const int32_t slot = PopI(ctx), x = PopI(ctx), y = PopI(ctx);
  // Must pass before dwLayer is used below: it guarantees a layer number inside the array.
  if (!FaceSlotOk(ctx, slot)) return 0;
  return Place(ctx, {PlaceKind::kFace, file, static_cast<int>(ctx->faceSlots[slot].dwLayer), x, y, 0, slot});
}

int AdvCmdFaceInit(EngineContext* ctx) {
  const int32_t slot = PopI(ctx), layer = PopI(ctx), x = PopI(ctx), y = PopI(ctx), step = PopI(ctx);
  VelDebugPrintf(10, 0, "face_init  %d, %d, %d, %d, %d", slot, layer, x, y, step);
  if (!AdvSpriteRangeOk(slot, 0, kAdvFaceSlotCount - 1)) return 0;
  FaceSlot& f = ctx->faceSlots[slot];
  if (layer == -1) {
    // Layer -1 frees the slot. Setting every byte to 0xFF makes dwLayer an impossible layer, so
    // later face commands on this slot are refused until it is set again.
    std::memset(&f, 0xFF, sizeof f);
    return 1;
  }
  if (!AdvSpriteLayerOk(layer)) return 0;
  f.dwLayer = static_cast<uint32_t>(layer);
  // The sign is reversed: a step of 2 stores minus two kPriorityStep. Unsigned arithmetic keeps
  // extreme steps from overflowing a signed int.
  f.nPriorityOffset = static_cast<int32_t>(0u - static_cast<uint32_t>(kPriorityStep) * static_cast<uint32_t>(step));
  f.nAnchorX = x;
  f.nAnchorY = y;
  return 1;
}

int AdvCmdFaceCls(EngineContext* ctx) {
  const int32_t slot = PopI(ctx);
  VelDebugPrintf(10, 0, "face_cls  %d", slot);
  if (!FaceSlotOk(ctx, slot)) return 0;
  // Only the layer's picture goes. The slot keeps its layer, anchor and priority, so face_set can
  // use it again without another face_init.
  AdvLayerRelease(ctx, &ctx->layers[ctx->faceSlots[slot].dwLayer]);
  return 1;
}

int AdvCmdSpCls(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  VelDebugPrintf(10, 0, "sp_cls  %d", layer);
  // -1 means every layer and has to be tested before the range check, which would reject it.
  if (layer == -1) {
    for (LayerRecord& rec : ctx->layers)
      if (rec.lpImage != nullptr) AdvLayerReleaseWait(ctx, &rec);
    return 1;
  }
  if (!AdvSpriteLayerOk(layer)) return 0;
  AdvLayerReleaseWait(ctx, &ctx->layers[layer]);
  return 1;
}

int AdvCmdSpClsEx(EngineContext* ctx) {
  const int32_t first = PopI(ctx), count = PopI(ctx);
  VelDebugPrintf(10, 0, "sp_cls_ex  %d, %d", first, count);
  if (!AdvSpriteLayerOk(first)) return 0;
  // Summed in 64 bits so that a huge count cannot overflow. The end is then cut to kLayerCount,
  // and a zero or negative count releases nothing.
  int64_t end = static_cast<int64_t>(first) + count;
  if (end > kLayerCount) end = kLayerCount;
  for (int64_t n = first; n < end; ++n) AdvLayerReleaseWait(ctx, &ctx->layers[n]);
  return 1;
}

int AdvCmdSpCreate(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  const uint32_t file = Pop(ctx);
  const int32_t x = PopI(ctx), y = PopI(ctx), w = PopI(ctx), h = PopI(ctx);
  if (!AdvSpriteLayerOk(layer)) return 0;
  LayerRecord& rec = ctx->layers[layer];
  if (rec.lpImage != nullptr) AdvLayerReleaseWait(ctx, &rec);
  if (file == kSpriteNoFile) return 1;
  char name[kFileNameBytes + 1];
  AdvSpriteFileName(ctx, file, name);
  GraphObject* obj = AdvGraphObjectAlloc(1, layer);
  if (obj == nullptr) return 0;
  // No graphic record is looked up here, so the script's name is also the name loaded and no
  // offset or priority step applies. The size from the script matters only for colour names.
  obj->hSprite = AdvSpriteLoadUnlocked(name, w, h, AdvLayerPriorityGet(ctx, layer), AdvSpriteSkipIs(ctx));
  if (obj->hSprite == 0) {
    AdvGraphObjectRelease(obj);
    return 0;
  }
  AdvSpriteImageRefSet(obj, file, name);
  obj->a.nBasePos[0] = x;
  obj->a.nBasePos[1] = y;
  obj->a.fBasePos[0] = static_cast<float>(x);
  obj->a.fBasePos[1] = static_cast<float>(y);
  rec.lpImage = obj;
  AdvGraphObjectUpdate(obj);
  VelDebugPrintf(10, 0, "sp_create %d, %s, %d, %d, %d, %d", layer, name, x, y, w, h);
  // Unlike the placements, this queues the sprite handle itself and not the layer number.
  DisplayCommand cmd{};
  cmd.dwCode = kDisplaySpriteView;
  cmd.dwArg[0] = obj->hSprite;
  cmd.dwArg[1] = 1;
  AdvDisplayQueuePush(ctx, &cmd);
  return 1;
}

int AdvCmdSpPaint(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  const uint32_t file = Pop(ctx);
  const int32_t x = PopI(ctx), y = PopI(ctx), w = PopI(ctx), h = PopI(ctx);
  uint32_t colour = 0;
  // kSpriteNoFile leaves the colour at 0, and the painting still takes place with it.
  if (file != kSpriteNoFile) {
    char name[kFileNameBytes + 1];
    AdvFileNameGet(ctx, name, file, 0);
    name[kFileNameBytes] = 0;
    colour = ColorOfName(name);
  }
  VelDebugPrintf(10, 0, "sp_paint %d, 0x%08X, %d, %d, %d, %d", layer, colour, x, y, w, h);
  if (!AdvSpriteLayerOk(layer)) return 0;
  LayerRecord& rec = ctx->layers[layer];
  if (rec.lpImage == nullptr) return 1;
  const VelPaintRect box{x, y, w, h};
  // Four zeros stand for the whole picture, passed as a null box. If any of them is nonzero, the
  // box goes through as given.
  const bool whole = x == 0 && y == 0 && w == 0 && h == 0;
  VelSpritePaint(rec.lpImage->hSprite, whole ? nullptr : &box, colour);
  AdvLayerTextClear(&rec);
  return 1;
}

int AdvCmdSpFillAlpha(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  // Only the low byte counts, so 256 acts as 0.
  const uint32_t alpha = Pop(ctx) & 0xFF;
  if (!AdvSpriteLayerOk(layer)) return 0;
  const GraphObject* obj = ctx->layers[layer].lpImage;
  if (obj == nullptr || obj->hSprite == 0) return 1;
  // The size Lock reports is the size of the pixels it hands out; info sprites have none.
  int w = 0, h = 0;
  uint32_t* px = VelSpriteLock(obj->hSprite, &w, &h);
  if (px == nullptr) return 1;
  // Widened before multiplying, so the pixel count is not limited to the range of int.
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  // Replaces the top byte and keeps the colour bits: alpha 0x80 turns 0xFF123456 into 0x80123456.
  for (size_t i = 0; i < n; ++i) px[i] = (px[i] & 0x00FFFFFFu) | alpha << 24;
  VelSpriteUnlock(obj->hSprite);
  return 1;
}

int AdvCmdGetBackbuffer(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  if (!AdvSpriteLayerOk(layer)) return 0;
  VelDebugPrintf(10, 0, "get_backbuffer %d", layer);
  const GraphObject* obj = ctx->layers[layer].lpImage;
  // During a forced skip the copy is left out and the command still succeeds, as it does for an
  // empty layer.
  if (obj == nullptr || AdvSpriteSkipIs(ctx)) return 1;
  VelSpriteBackBafferCopy(obj->hSprite);
  return 1;
}

int AdvCmdSpDummy(EngineContext* ctx) {
  // Takes its two arguments off the stack so that the next command finds its own.
  AdvStackPop(ctx);
  AdvStackPop(ctx);
  return 1;
}

int AdvCmdSpAnimeClear(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  if (!AdvSpriteLayerOk(layer)) return 0;
  VelDebugPrintf(10, 0, "sp_anime_clear %d", layer);
  GraphObject* obj = ctx->layers[layer].lpImage;
  if (obj == nullptr) return 1;
  AdvAnimeRelease(obj->hAnime);
  // Zeroed with the release so that a later clear or sp_set_anime does not release the same handle
  // twice.
  obj->hAnime = 0;
  return 1;
}

int AdvCmdSpSetAnime(EngineContext* ctx) {
  const int32_t layer = PopI(ctx);
  const uint32_t file = Pop(ctx);
  const int32_t deferred = PopI(ctx);
  if (!AdvSpriteLayerOk(layer)) return 0;
  GraphObject* obj = ctx->layers[layer].lpImage;
  if (obj == nullptr) {
    VelDebugPrintf(0, 0, "not image : sp_set_anime %d", layer);
    return 1;
  }
  char name[kFileNameBytes + 1];
  AdvSpriteFileName(ctx, file, name);
  // The old program goes before the new one is applied. With the handle at 0, an apply that
  // creates nothing leaves the object without an animation.
  AdvAnimeRelease(obj->hAnime);
  obj->hAnime = 0;
  // Works on a copy, so the object's stored record keeps its original animation name and flags.
  // The kGraphicAnime mask below limits the apply to the animation part.
  GraphicRecord grec = obj->rcGraphic;
  grec.dwFlags |= kGraphicAnime;
  std::memset(grec.szAnime, 0, sizeof grec.szAnime);
  std::memcpy(grec.szAnime, name, strnlen(name, sizeof grec.szAnime));
  AdvGraphicApply(obj, &grec, kGraphicAnime);
  // A nonzero deferred leaves the start to the display queue, in order with the other queued
  // records; zero starts the program right here.
  if (deferred != 0)
    AdvDisplayQueuePushWord(ctx, kDisplayAnimeStart, obj->hAnime);
  else if (obj->hAnime != 0)
    AdvAnimeStart(obj->hAnime);
  VelDebugPrintf(10, 0, "sp_set_anime  %d, %s, %d", layer, name, deferred);
  return 1;
}

int AdvCmdSpMixFileToSprite(EngineContext* ctx) {
  // The string is used as the printf format, so its nine conversions must match the nine values
  // RecordImageOp pops, in the same order.
  return RecordImageOp(ctx, 1, "sp_mix_file_to_sprite %d, %d, %d, %d, %d, %d, %d, %d, %d");
}
int AdvCmdSpBitblt(EngineContext* ctx) {
  return RecordImageOp(ctx, 2, "sp_bitblt %d, %d, %d, %d, %d, %d, %d, %d, %d");
}
int AdvCmdSpBitbltFile(EngineContext* ctx) {
  return RecordImageOp(ctx, 3, "sp_bitblt_file %d, %d, %d, %d, %d, %d, %d, %d, %d");
}
int AdvCmdSpSetMask(EngineContext* ctx) {
  return RecordImageOp(ctx, 4, "sp_set_mask %d, %d, %d, %d, %d, %d, %d, %d, %d");
}
