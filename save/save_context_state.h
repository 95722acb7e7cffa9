// The save context: thumbnail settings and pixels, the snapshot buffers, save-point state.
// Plain data: zero is the initial state.
#pragma once

#include <cstddef>
#include <cstdint>

struct EngineContext;

constexpr uint32_t kSnapshotBufferBytes = 0x200000;
constexpr size_t kSaveTextBytes = 4096;
constexpr uint32_t kLoadAfterNone = 0xFFFFFFFF;

struct SaveContext {
  uint32_t bMosaic;
  int32_t nThumbWidth;
  int32_t nThumbHeight;
  uint32_t bScreenCapture;  // 1: each save point captures the screen; 0: load_thumbnail made it
  uint8_t* lpThumbPixels;   // dwThumbBytes used of dwThumbCapacity
  uint32_t dwThumbBytes;    // nThumbWidth x nThumbHeight x 4
  int32_t nTextBoxWidth;
  int32_t nTextBoxHeight;
  uint32_t dwSavePointPc;  // where a restore resumes
  uint32_t dwTitleTextId;
  uint16_t wFontSize;
  uint16_t wFontType;
  uint16_t wFontEffect;
  uint32_t dwFontColor1;
  uint32_t dwFontColor2;
  uint32_t dwLoadAfterOffset;  // code-base relative; kLoadAfterNone = none
  uint32_t bSavePointHeld;
  uint32_t bSavePointLock;     // automatic save points are not taken while set
  uint8_t* lpSnapshot;         // the held snapshot, kSnapshotBufferBytes
  uint32_t dwCursor;           // the held snapshot's length (0: none taken or loaded yet)
  uint32_t dwLoadedSize;       // length a restore reads
  uint8_t* lpPrevious;         // the previous snapshot, coded
  uint32_t dwPrevRawSize;
  uint32_t dwPrevCodedSize;
  char szSaveText[kSaveTextBytes];
  uint8_t* lpSpare;            // a take is written here and swapped with lpSnapshot when whole
  uint32_t dwThumbCapacity;    // bytes allocated at lpThumbPixels
};

// At engine init: thumbnail size = screen / 10, capture on; allocates the two snapshot
// buffers, the spare and the thumbnail. 0 when out of memory (nothing left allocated).
int AdvSaveContextInit(EngineContext* ctx);
// Inside the engine reset: no load-after routine, not held, not locked, capture on. Buffers,
// the held snapshot (dwCursor) and the thumbnail survive.
void AdvSaveContextReset(EngineContext* ctx);
// Frees every buffer.
void AdvSaveContextUninit(EngineContext* ctx);
// Sets the thumbnail size, growing the pixel buffer when it is too small (zeroed pixels).
// 0 (nothing changed) for negative sizes, a size whose bytes overflow 32 bits, or no memory.
int AdvSaveThumbnailSizeSet(EngineContext* ctx, int32_t width, int32_t height);
