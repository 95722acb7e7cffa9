/*
 * Holds the preset table in one global buffer and answers name look-ups from it. Both load paths
 * end in Adopt, which takes over the bytes, unscrambles them in place when marked, and checks each
 * bucket, so look-ups can index records without bounds tests of their own. A look-up goes from the
 * name's first byte to a bucket, scans it in file order and decodes only the match. Applying
 * copies a record into the object and sets the sprite properties its flags select.
 */
#include "graphics/graphic_data.h"

#include <cstring>

#include "engine/script/data_scramble.h"
#include "graphics/anime.h"
#include "graphics/graph_object.h"
#include "platform/byte_io.h"
#include <vel/vel.h>

namespace {

struct GraphicBucket {
  uint16_t wCount;
  uint32_t dwOffset;  // of the first record, from the record base
};

struct GraphicDatTable {
  int bLoaded;
  uint8_t* lpBuffer;  // the whole file and a NUL
  uint32_t dwSize;
  const uint8_t* lpRecords;
  GraphicBucket buckets[kGraphicBucketCount];
};

GraphicDatTable GraphicDat;

void Free() {
  VelMemoryFree(GraphicDat.lpBuffer);
  GraphicDat = {};
}

// Takes the buffer (size bytes and a NUL, from VelMemoryAlloc). A file too short for its
// bucket table stays unloaded; a bucket whose records run past the end is dropped.
void Adopt(uint8_t* buf, uint32_t size) {
  // The old table goes first, so a damaged file leaves no table loaded rather than the previous
  // one.
  Free();
  if (size < kGraphicRecordBase) {
    VelDebugPrintf(0, 0, "graphic.dat is damaged: %u bytes", size);
    VelMemoryFree(buf);
    return;
  }
  if (buf[0] == '$') AdvDataDescramble(buf + kGraphicHeaderSize, size - kGraphicHeaderSize);
  platform::ByteReader r(buf + kGraphicHeaderSize, kGraphicBucketCount * 8);
  const uint64_t room = size - kGraphicRecordBase;
  for (int i = 0; i < kGraphicBucketCount; ++i) {
    GraphicBucket b;
    b.wCount = r.U16();
    r.U16();
    b.dwOffset = r.U32();
    // Summed in 64 bits so that a huge offset cannot wrap past the test. Offset 264 with count 3
    // ends at 264 + 3 x 132 = 660, which must fit in the bytes after the bucket table.
    if (static_cast<uint64_t>(b.dwOffset) + static_cast<uint64_t>(b.wCount) * kGraphicRecordSize > room) {
      VelDebugPrintf(0, 0, "graphic.dat is damaged: bucket %d runs past the end", i);
      b = {};
    }
    GraphicDat.buckets[i] = b;
  }
  GraphicDat.lpBuffer = buf;
  GraphicDat.dwSize = size;
  GraphicDat.lpRecords = buf + kGraphicRecordBase;
  GraphicDat.bLoaded = 1;
}

void CopyName(char out[33], const char* field) {
  // A 32-byte field may be full and carry no NUL, hence the 33rd byte.
  std::memcpy(out, field, 32);
  out[32] = 0;
}

}  // namespace

void AdvGraphicDataLoad(EngineContext* ctx) {
  (void)ctx;
  void* buf = nullptr;
  uint32_t size = 0;
  if (!VelFileReadAll("graphic.dat", &buf, &size)) return;  // no graphic.dat: no presets
  Adopt(static_cast<uint8_t*>(buf), size);
}

void AdvGraphicDataFree(EngineContext* ctx) {
  (void)ctx;
  Free();
}

void AdvGraphicDataLoadBytes(const void* data, size_t size) {
  Free();
  if (size > 0xFFFFFFFEu) return;
  auto* buf = static_cast<uint8_t*>(VelMemoryAlloc(size + 1, 0));
  if (buf == nullptr) return;
  if (size) std::memcpy(buf, data, size);
  buf[size] = 0;
  Adopt(buf, static_cast<uint32_t>(size));
}

int AdvGraphicFind(const char* name, GraphicRecord* out) {
  *out = {};
  if (!GraphicDat.bLoaded || name == nullptr) return 0;
  const uint8_t first = static_cast<uint8_t>(name[0]);
  // There are 255 buckets, so a name starting with byte 0xFF has none.
  if (first >= kGraphicBucketCount) return 0;
  char key[32] = {};
  // Zero-padding the key lets one 32-byte compare stand for string equality; of a longer name only
  // the first 32 characters count.
  for (size_t i = 0; i < sizeof key && name[i] != 0; ++i) key[i] = name[i];
  const GraphicBucket& b = GraphicDat.buckets[first];
  for (uint32_t i = 0; i < b.wCount; ++i) {
    const uint8_t* rec = GraphicDat.lpRecords + b.dwOffset + static_cast<size_t>(i) * kGraphicRecordSize;
    if (std::memcmp(rec, key, sizeof key) != 0) continue;
    platform::ByteReader r(rec, kGraphicRecordSize);
    GraphicRecordLayout(r, *out);
    return 1;
  }
  return 0;
}

void AdvGraphicFileName(const GraphicRecord* rec, const char* name, char out[33]) {
  if (rec->szFile[0] != 0) {
    CopyName(out, rec->szFile);
    return;
  }
  std::strncpy(out, name ? name : "", 32);
  out[32] = 0;
}

void AdvGraphicApply(GraphObject* obj, const GraphicRecord* rec, uint32_t mask) {
  if (obj == nullptr || rec == nullptr || rec->dwFlags == 0) return;
  obj->rcGraphic = *rec;
  // A property needs a bit present in both mask and record; for the two-bit flags either bit is
  // enough.
  const uint32_t f = mask & rec->dwFlags;
  const VelHandle s = obj->hSprite;
  if (f & kGraphicRenderMode) VelSpriteSetRenderMode(s, static_cast<int>(static_cast<uint32_t>(rec->nRenderMode) + 1u));
  if (f & kGraphicAnime) {
    char anime[33];
    CopyName(anime, rec->szAnime);
    AdvAnimeLoad(anime, obj);
  }
  if (f & kGraphicColor) VelSpriteSetColor(s, rec->dwColor);
  if (f & kGraphicScale) VelSpriteSetScale(s, static_cast<float>(rec->nScale / 100.0));
  if (f & kGraphicPosition) VelSpriteMovePos(s, static_cast<float>(rec->nX), static_cast<float>(rec->nY), 0.0f);
  if (f & kGraphicCenter) VelSpriteSetCenterOffset(s, rec->nCenterX, rec->nCenterY);
}
