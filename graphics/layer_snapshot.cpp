// The layer block of a save point. The reader decodes the whole block into scratch records
// first and checks every value a restore would act on, so a refused block changes nothing;
// the restore then loads every picture before it replays anything on any layer, because an
// image operation or a child link may read a layer numbered after its own.
#include "graphics/layer_snapshot.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "graphics/anime.h"
#include "graphics/image_op.h"
#include "graphics/layer.h"
#include "graphics/sprite_load.h"
#include "graphics/sprite_place.h"

namespace {

constexpr size_t kTagTextHeadBytes = 9 * 4;
constexpr int kColorSizeMax = 8192;
constexpr int kFilterFirst = 1, kFilterLast = 13;
constexpr int kInfoImageW = 7, kInfoImageH = 8, kInfoPriority = 13;

bool Refuse(LayerSnapshotRefusal* why, size_t at, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
bool Refuse(LayerSnapshotRefusal* why, size_t at, const char* fmt, ...) {
  if (why) {
    why->nOffset = at;
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(why->szWhat, sizeof why->szWhat, fmt, ap);
    va_end(ap);
  }
  return false;
}

// What a decode leaves for the restore (main thread only: save and load run there).
struct DecodedBlock {
  FaceSlot faceSlots[kAdvFaceSlotCount];
  LayerSnapshot layers[kSnapshotLayerCount];
  TagTextList texts[kSnapshotLayerCount];
};
DecodedBlock Decoded;

LayerSnapshot SnapshotOf(const LayerRecord& rec, const GraphObject& obj) {
  LayerSnapshot s{};
  s.dwImageRef = obj.dwImageRef;
  // A sprite that failed to load has no description: the restore then tries the file again.
  VelSpriteGetInfo(obj.hSprite, &s.info);
  s.a = obj.a;
  s.rcGraphic = obj.rcGraphic;
  s.dwAnimeMarker = obj.hAnime;
  s.dwFlags = rec.dwFlags;
  s.dwUserValue = rec.dwUserValue;
  s.nShakeMode = rec.nShakeMode;
  s.nShakeAmp = rec.nShakeAmp;
  s.dwShakeTime = rec.dwShakeTime;
  s.dwShakeStart = rec.dwShakeStart;
  s.bMovieLoop = rec.bMovieLoop;
  std::memcpy(s.ImageOps, rec.ImageOps, sizeof s.ImageOps);
  std::memcpy(s.szName, obj.szName, sizeof obj.szName);
  return s;
}

// The name a saved layer's picture is loaded by (33 bytes, NUL-terminated). mark: the file is
// recorded as accessed (the restore; the check marks nothing and never logs).
bool SavedName(EngineContext* ctx, const LayerSnapshot& s, int mark, char name[kFileNameBytes + 1]) {
  std::memset(name, 0, kFileNameBytes + 1);
  if (s.dwImageRef & kStringRefBit) {
    std::memcpy(name, s.szName, kFileNameBytes);
    return true;
  }
  if (!mark && s.dwImageRef >= AdvFileListCount(ctx)) return false;
  AdvFileNameGet(ctx, name, s.dwImageRef, mark);
  return true;
}

bool LayerCheck(EngineContext* ctx, int layer, const LayerSnapshot& s, size_t at, LayerSnapshotRefusal* why) {
  const size_t ops_at = at + 4 + sizeof(VelSpriteInfo) + 140 + 132 + 8 * 4;
  for (int i = 0; i < kLayerImageOpCount; ++i) {
    const ImageOp& op = s.ImageOps[i];
    if ((op.dwKind & kImageOpChildLink) == 0) continue;
    if (op.dwSource >= static_cast<uint32_t>(kAdvLayerCount) || op.dwSource == static_cast<uint32_t>(layer))
      return Refuse(why, ops_at + i * sizeof(ImageOp) + 4, "layer %d slot %d links to layer %u", layer, i,
                    op.dwSource);
  }
  char name[kFileNameBytes + 1];
  if (SavedName(ctx, s, 0, name) && name[0] == '#') {
    const int32_t w = static_cast<int32_t>(s.info.dwWord[kInfoImageW]);
    const int32_t h = static_cast<int32_t>(s.info.dwWord[kInfoImageH]);
    if (w < 1 || w > kColorSizeMax || h < 1 || h > kColorSizeMax)
      return Refuse(why, at + 4 + kInfoImageW * 4, "layer %d colour picture %s of %d x %d", layer, name, w, h);
  }
  return true;
}

bool Decode(platform::ByteReader& r, EngineContext* ctx, LayerSnapshotRefusal* why) {
  DecodedBlock& d = Decoded;
  for (FaceSlot& f : d.faceSlots) {
    const size_t at = r.Pos();
    r.Field(f.dwLayer);
    r.Field(f.nPriorityOffset);
    r.Field(f.nAnchorX);
    r.Field(f.nAnchorY);
    if (!r.Ok()) return Refuse(why, at, "cut short in the face slots");
    if (f.dwLayer != kFaceSlotUnset && f.dwLayer >= static_cast<uint32_t>(kAdvLayerCount))
      return Refuse(why, at, "face slot layer %u", f.dwLayer);
  }
  for (int n = 0; n < kSnapshotLayerCount; ++n) {
    LayerSnapshot& s = d.layers[n];
    const size_t at = r.Pos();
    s = {};
    d.texts[n].clear();
    r.Field(s.dwImageRef);
    if (!r.Ok()) return Refuse(why, at, "cut short at layer %d", n);
    if (s.dwImageRef == 0) continue;
    LayerSnapshotLayout(r, s);
    if (!r.Ok()) return Refuse(why, at, "cut short in layer %d", n);
    if (!AdvLayerTextRead(r, &d.texts[n], why)) return false;
    if (s.dwImageRef & kStringRefBit) {
      r.Field(s.szName, kFileNameBytes);
      if (!r.Ok()) return Refuse(why, r.Pos(), "cut short in the name of layer %d", n);
    }
    s.szName[kFileNameBytes] = 0;
    if (!LayerCheck(ctx, n, s, at, why)) return false;
  }
  return true;
}

// Non-finite floats would reach VEL's transforms: the scale becomes 1, the rest 0.
void FloatsMend(int layer, GraphPersistBlock& a) {
  auto mend = [layer](float& f, float to, const char* what) {
    if (std::isfinite(f)) return;
    VelDebugPrintf(0, 0, "AdvGraphicLoad: layer %d %s not finite, set to %g", layer, what, static_cast<double>(to));
    f = to;
  };
  mend(a.fBaseScale, 1.0f, "base scale");
  mend(a.fLinkScale, 0.0f, "link scale");
  for (int i = 0; i < 3; ++i) {
    mend(a.fBasePos[i], 0.0f, "base position");
    mend(a.fLinkPos[i], 0.0f, "link position");
    mend(a.fBaseRot[i], 0.0f, "base rotation");
    mend(a.fLinkRot[i], 0.0f, "link rotation");
  }
}

// Pass 1 for one layer: a fresh object with the saved state and its picture loaded again.
// *record gets what the program step applies.
void LayerRebuild(EngineContext* ctx, int n, const LayerSnapshot& s, TagTextList& texts, GraphicRecord* record) {
  LayerRecord& rec = ctx->layers[n];
  GraphObject* pooled = AdvGraphObjectGet(ImageKindBaseTable[1] + n);
  // A restore on an engine that was not reset: what the layer holds goes first, or its sprite
  // would stay on screen for good and the object would be linked twice.
  if (rec.lpImage != nullptr || (pooled != nullptr && pooled->lpPrev != nullptr)) {
    VelDebugPrintf(0, 0, "AdvGraphicLoad: layer %d was not released before the restore", n);
    AdvLayerRelease(ctx, &rec);
    if (pooled != nullptr && pooled->lpPrev != nullptr) AdvGraphObjectRelease(pooled);
  }
  GraphObject* obj = AdvGraphObjectAlloc(1, n);
  obj->a = s.a;
  FloatsMend(n, obj->a);
  obj->rcGraphic = s.rcGraphic;
  rec.dwFlags = s.dwFlags;
  rec.dwUserValue = s.dwUserValue;
  rec.nShakeMode = s.nShakeMode;
  rec.nShakeAmp = s.nShakeAmp;
  rec.dwShakeTime = s.dwShakeTime;
  rec.dwShakeStart = s.dwShakeStart;
  rec.bMovieLoop = s.bMovieLoop;
  std::memcpy(rec.ImageOps, s.ImageOps, sizeof rec.ImageOps);

  if (rec.VecTagTextPtr == nullptr) AdvLayerTextBind(ctx, &rec);
  if (!rec.VecTagTextPtr->empty()) {
    // Kept, the old texts would be drawn a second time.
    VelDebugPrintf(0, 0, "error AdvGraphicLoad: prev VecTagTextPtr");
    rec.VecTagTextPtr->clear();
  }
  rec.VecTagTextPtr->swap(texts);

  char name[kFileNameBytes + 1];
  SavedName(ctx, s, 1, name);
  if (s.dwImageRef & kStringRefBit) std::memcpy(obj->szName, s.szName, sizeof obj->szName);
  char file[kFileNameBytes + 1];
  std::memcpy(file, name, sizeof file);
  GraphicRecord found{};
  if (AdvGraphicFind(name, &found)) {
    AdvGraphicFileName(&found, name, file);
    *record = found;
  } else {
    *record = obj->rcGraphic.dwFlags != 0 ? obj->rcGraphic : GraphicRecord{};
  }
  const VelSpriteInfo& info = s.info;
  obj->hSprite = AdvSpriteLoadUnlocked(file, static_cast<int>(info.dwWord[kInfoImageW]),
                                       static_cast<int>(info.dwWord[kInfoImageH]),
                                       static_cast<int>(info.dwWord[kInfoPriority]), AdvSpriteSkipIs(ctx));
  if (obj->hSprite != 0) VelSpriteSetInfo(obj->hSprite, &info);
  obj->dwImageRef = s.dwImageRef;
  rec.lpImage = obj;
}

void TextsDraw(const LayerRecord& rec) {
  const VelHandle sprite = rec.lpImage != nullptr ? rec.lpImage->hSprite : 0;
  for (const TagText& t : *rec.VecTagTextPtr) {
    if (sprite == 0) {
      VelDebugPrintf(0, 0, "error hSprite or lpImage = nullptr");
      continue;
    }
    const int type = VelFontGetType(), effect = VelFontGetEffect(), size = VelFontGetFontSize();
    uint32_t colour = 0, edge = 0;
    VelFontGetColor(&colour, &edge);
    VelFontSetType(static_cast<int>(t.dwFontType));
    VelFontSetEffect(static_cast<int>(t.dwFontEffect));
    VelFontSetFontSize(static_cast<int>(t.dwFontSize & 0xFFFF));
    VelFontSetColor(t.dwColor, t.dwEdgeColor);
    char text[kTagTextMax + 1];
    std::memcpy(text, t.szText, t.dwLength);
    text[t.dwLength] = 0;
    VelSpriteCreateTextEx(sprite, text, t.nX, t.nY, -1);
    VelFontSetType(type);
    VelFontSetEffect(effect);
    VelFontSetFontSize(size);
    VelFontSetColor(colour, edge);
  }
}

// Pass 2 for one layer, in the layer's own order.
void LayerReplay(EngineContext* ctx, int n, const LayerSnapshot& s, const GraphicRecord& record) {
  LayerRecord& rec = ctx->layers[n];
  GraphObject* obj = rec.lpImage;
  const VelHandle sprite = obj->hSprite;
  TextsDraw(rec);
  if ((rec.dwFlags & 0xFFFF) != 0 && !AdvSpriteSkipIs(ctx)) {
    for (int bit = kFilterFirst; bit <= kFilterLast; ++bit)
      if (rec.dwFlags & (1u << bit)) VelSpriteSetOption(sprite, SpriteOptionTable[bit]);
  }
  // An endless shake starts again now; a timed one keeps its start and runs out what is left
  // of it on this clock (a start from another run ends it at the first update).
  if ((rec.dwFlags & kLayerShake) && rec.dwShakeTime == kShakeEndless) rec.dwShakeStart = VeltimeGetTime();
  if (rec.dwFlags & kLayerMovie) VelMSpritePlay(sprite, static_cast<int>(rec.bMovieLoop));
  if (s.dwAnimeMarker != 0) {
    AdvGraphicApply(obj, &record, kGraphicRenderMode | kGraphicAnime);
    if (obj->hAnime != 0) AdvAnimeStart(obj->hAnime);
  } else {
    AdvGraphicApply(obj, &record, kGraphicRenderMode);
  }
}

}  // namespace

void AdvLayerTextWrite(platform::ByteWriter& w, const LayerRecord& rec) {
  const TagTextList* list = rec.VecTagTextPtr;
  const uint32_t count = list ? static_cast<uint32_t>(list->size()) : 0;
  w.Field(count);
  for (uint32_t i = 0; i < count; ++i) {
    const TagText& t = (*list)[i];
    uint32_t length = t.dwLength;
    if (length > static_cast<uint32_t>(kTagTextMax)) {
      VelDebugPrintf(0, 0, "error write layerEx over string count=%d", static_cast<int>(i));
      length = 0;
    }
    TagTextHeadLayout(w, t, length);
    w.Field(t.szText, length);
  }
}

int AdvLayerTextRead(platform::ByteReader& r, TagTextList* out, LayerSnapshotRefusal* why) {
  out->clear();
  const size_t at = r.Pos();
  uint32_t count = 0;
  r.Field(count);
  if (!r.Ok()) return Refuse(why, at, "cut short in a text list");
  if (count > r.Remaining() / kTagTextHeadBytes) return Refuse(why, at, "text count %u beyond the block", count);
  for (uint32_t i = 0; i < count; ++i) {
    const size_t entry_at = r.Pos();
    TagText t{};
    uint32_t length = 0;
    TagTextHeadLayout(r, t, length);
    if (!r.Ok()) return Refuse(why, entry_at, "cut short in text %u", i);
    if (length > static_cast<uint32_t>(kTagTextMax)) {
      VelDebugPrintf(0, 0, "error layerEx over string count=%d", static_cast<int>(i));
      return Refuse(why, entry_at + 32, "text %u of %u bytes: the block is not one this program wrote", i, length);
    }
    r.Field(t.szText, length);
    if (!r.Ok()) return Refuse(why, entry_at + kTagTextHeadBytes, "cut short in text %u", i);
    if (length == 0) continue;
    t.dwLength = length;
    out->push_back(t);
  }
  return 1;
}

void AdvGraphicSave(EngineContext* ctx, platform::ByteWriter& w) {
  for (FaceSlot& f : ctx->faceSlots) {
    w.Field(f.dwLayer);
    w.Field(f.nPriorityOffset);
    w.Field(f.nAnchorX);
    w.Field(f.nAnchorY);
  }
  for (int n = 0; n < kSnapshotLayerCount; ++n) {
    const LayerRecord& rec = ctx->layers[n];
    const GraphObject* obj = rec.lpImage;
    // Pictures that no file makes again (sp_create on a plain sprite: reference 0) and pictures
    // a transition is taking away are saved as empty.
    if (obj == nullptr || obj->dwImageRef == 0 || rec.nTransState == kLayerTransRemove) {
      w.Field(uint32_t{0});
      continue;
    }
    LayerSnapshot s = SnapshotOf(rec, *obj);
    w.Field(s.dwImageRef);
    LayerSnapshotLayout(w, s);
    AdvLayerTextWrite(w, rec);
    if (s.dwImageRef & kStringRefBit) w.Field(s.szName, kFileNameBytes);
  }
}

int AdvGraphicLoad(platform::ByteReader& r, EngineContext* ctx, bool apply, LayerSnapshotRefusal* why) {
  if (!Decode(r, ctx, why)) return 0;
  if (!apply) return 1;
  DecodedBlock& d = Decoded;
  std::memcpy(ctx->faceSlots, d.faceSlots, sizeof ctx->faceSlots);
  GraphicRecord records[kSnapshotLayerCount];
  uint64_t restored[2] = {};
  for (int n = 0; n < kSnapshotLayerCount; ++n) {
    if (d.layers[n].dwImageRef == 0) continue;
    LayerRebuild(ctx, n, d.layers[n], d.texts[n], &records[n]);
    restored[n / 64] |= uint64_t{1} << (n % 64);
  }
  // Image operations replay in the order they were recorded, across layers: one may read the
  // pixels another left (every picture is loaded by now).
  AdvImageOpReplayAll(ctx, restored);
  for (int n = 0; n < kSnapshotLayerCount; ++n)
    if (d.layers[n].dwImageRef != 0) LayerReplay(ctx, n, d.layers[n], records[n]);
  // Faces come back with the message window's next line.
  AdvFaceSlotShow(ctx, 0);
  return 1;
}
