// graphic.dat: the shipped table of named sprite presets (global, outside the context).
// Read-only after engine init.
#pragma once

#include <cstddef>
#include <cstdint>

struct EngineContext;
struct GraphObject;

// One 132-byte record, as stored (little-endian); also kept whole in GraphObject::rcGraphic.
struct GraphicRecord {
  char szName[32];   // look-up key, zero-padded
  uint32_t dwFlags;  // GraphicFlags; 0 = not applied
  char szFile[32];   // image to load in place of the name
  char szAnime[32];  // .ani program name (no extension)
  int32_t nPriorityStep;  // x 134 added to the sprite priority
  int32_t nRenderMode;    // VEL gets mode + 1
  int32_t nX;
  int32_t nY;
  int32_t nScale;  // percent
  uint32_t dwColor;
  int32_t nCenterX;
  int32_t nCenterY;
};
static_assert(sizeof(GraphicRecord) == 132, "graphic.dat record");

enum : uint32_t {
  kGraphicRenderMode = 0x2000,
  kGraphicAnime = 0x4000,
  kGraphicCenter = 0x18000,
  kGraphicPosition = 0x60000,
  kGraphicColor = 0x80000,
  kGraphicScale = 0x100000,
  kGraphicAll = 0xFFFFFFFF,
};

constexpr size_t kGraphicHeaderSize = 16;
constexpr int kGraphicBucketCount = 255;
constexpr size_t kGraphicRecordBase = 16 + 255 * 8;  // 2056
constexpr size_t kGraphicRecordSize = 132;

// The record's byte layout, for reading (platform::ByteReader) and writing (ByteWriter) alike.
template <class IO, class R>
void GraphicRecordLayout(IO& io, R& r) {
  io.Field(r.szName, sizeof r.szName);
  io.Field(r.dwFlags);
  io.Field(r.szFile, sizeof r.szFile);
  io.Field(r.szAnime, sizeof r.szAnime);
  io.Field(r.nPriorityStep);
  io.Field(r.nRenderMode);
  io.Field(r.nX);
  io.Field(r.nY);
  io.Field(r.nScale);
  io.Field(r.dwColor);
  io.Field(r.nCenterX);
  io.Field(r.nCenterY);
}

// Loads graphic.dat when present (its absence is no error).
void AdvGraphicDataLoad(EngineContext* ctx);
void AdvGraphicDataFree(EngineContext* ctx);
// Loads a graphic.dat image from bytes (the file loader and the fuzz entry share it); the table
// stays unloaded when the bytes are too short. The bytes are copied.
void AdvGraphicDataLoadBytes(const void* data, size_t size);

// Looks a name up; out is zeroed first. 1 found, 0 not (or graphic.dat is missing).
int AdvGraphicFind(const char* name, GraphicRecord* out);
// The image a found record names: its file field, or the looked-up name when that is empty.
// out gets at most 32 characters and a NUL.
void AdvGraphicFileName(const GraphicRecord* rec, const char* name, char out[33]);
// Applies a record to an object that has its sprite (mask selects the GraphicFlags used).
void AdvGraphicApply(GraphObject* obj, const GraphicRecord* rec, uint32_t mask);
