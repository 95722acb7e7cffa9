// The layer pictures' block of the save-point snapshot: the face slots, then layers 0..63, each
// as the reference to load its picture again, VEL's description of its sprite, the persistent
// transform, the graphic.dat record, the layer's own words, its image-operation slots and the
// texts drawn on it. Pixels are never stored: a restore loads, replays and draws again.
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vel/vel.h>

#include "graphics/graph_object.h"
#include "graphics/graph_object_layout.h"
#include "graphics/graphic_data.h"
#include "graphics/layer_state.h"
#include "platform/byte_io.h"

struct EngineContext;

constexpr int kSnapshotLayerCount = 64;   // layers 64..127 are never saved
constexpr uint32_t kLayerTextKindSprite = 1;

// One saved layer as it is stored (all but the text list), decoded before anything is built.
struct LayerSnapshot {
  uint32_t dwImageRef;  // 0: nothing more is stored for the layer
  VelSpriteInfo info;
  GraphPersistBlock a;
  GraphicRecord rcGraphic;
  uint32_t dwAnimeMarker;  // the object's program handle when saved: only zero or not counts
  uint32_t dwFlags;
  uint32_t dwUserValue;
  uint32_t nShakeMode;
  int32_t nShakeAmp;
  uint32_t dwShakeTime;
  uint32_t dwShakeStart;
  uint32_t bMovieLoop;
  ImageOp ImageOps[kLayerImageOpCount];
  char szName[33];  // only with bit 28 of the reference; NUL-terminated
};

// Why a block was refused: the snapshot offset of the value and what was wrong.
struct LayerSnapshotRefusal {
  size_t nOffset;
  char szWhat[96];
};

// Appends the block. Each piece goes through the writer's rule (a piece that does not fit
// latches the writer's failure, which drops the whole take).
void AdvGraphicSave(EngineContext* ctx, platform::ByteWriter& w);

// Reads the block. With apply off only decodes and checks, touching nothing; with apply on
// (an engine just reset) rebuilds the face slots and layers 0..63. 1 when the block is sound;
// 0 with *why filled, and nothing applied.
int AdvGraphicLoad(platform::ByteReader& r, EngineContext* ctx, bool apply, LayerSnapshotRefusal* why);

// The text list piece: the count, then per TagText eight words, a length and the bytes.
void AdvLayerTextWrite(platform::ByteWriter& w, const LayerRecord& rec);
// Reads one list into out (cleared first); entries of length 0 add nothing. 0 with *why for a
// count that cannot fit or a length over 260, or a cut list.
int AdvLayerTextRead(platform::ByteReader& r, TagTextList* out, LayerSnapshotRefusal* why);

// The fixed part of a saved layer after its reference, for the reader and writer alike.
template <class IO, class S>
void LayerSnapshotLayout(IO& io, S& s) {
  io.Field(s.info.dwWord, sizeof s.info.dwWord);
  GraphPersistLayout(io, s.a);
  GraphicRecordLayout(io, s.rcGraphic);
  io.Field(s.dwAnimeMarker);
  io.Field(s.dwFlags);
  io.Field(s.dwUserValue);
  io.Field(s.nShakeMode);
  io.Field(s.nShakeAmp);
  io.Field(s.dwShakeTime);
  io.Field(s.dwShakeStart);
  io.Field(s.bMovieLoop);
  // The slots as they are: their kinds and names are the image operations' own.
  io.Field(s.ImageOps, sizeof s.ImageOps);
}

// A text entry's eight words and its length.
template <class IO, class T>
void TagTextHeadLayout(IO& io, T& t, uint32_t& length) {
  io.Field(t.dwKind);
  io.Field(t.dwFontType);
  io.Field(t.dwFontEffect);
  io.Field(t.dwFontSize);
  io.Field(t.dwColor);
  io.Field(t.dwEdgeColor);
  io.Field(t.nX);
  io.Field(t.nY);
  io.Field(length);
}
