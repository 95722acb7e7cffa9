// The save context's buffers: made at engine init, kept across engine resets.
#include "save/save_context_state.h"
#include "save/history_save.h"
#include "save/previous_snapshot.h"

#include <cstring>

#include "engine/engine_context.h"
#include "engine/startup/startup_globals.h"
#include <vel/vel.h>

namespace {

// Serves both a failed init, where some of the four pointers may be null, and the uninit. Clearing
// pointers and sizes keeps a second call from freeing a block twice and makes dwCursor report that
// no snapshot is held.
void FreeAll(SaveContext& s) {
  VelMemoryFree(s.lpSnapshot);
  VelMemoryFree(s.lpPrevious);
  VelMemoryFree(s.lpSpare);
  VelMemoryFree(s.lpThumbPixels);
  s.lpSnapshot = s.lpPrevious = s.lpSpare = s.lpThumbPixels = nullptr;
  s.dwThumbCapacity = s.dwThumbBytes = 0;
  s.dwCursor = s.dwLoadedSize = 0;
}

}  // namespace

int AdvSaveContextInit(EngineContext* ctx) {
  SaveContext& s = ctx->saveContext;
  // The screen size must be known by now. A 1280 x 720 screen gives 128 x 72, which takes 36864
  // bytes at 4 per pixel.
  s.nThumbWidth = ScreenWidth / 10;
  s.nThumbHeight = ScreenHeight / 10;
  s.bScreenCapture = 1;
  s.dwSavePointPc = 0;
  s.bSavePointHeld = 0;
  s.bSavePointLock = 0;
  s.dwPrevRawSize = 0;
  s.dwCursor = 0;
  s.dwThumbBytes = static_cast<uint32_t>(s.nThumbWidth > 0 && s.nThumbHeight > 0 ? s.nThumbWidth * s.nThumbHeight * 4 : 0);
  s.lpSnapshot = static_cast<uint8_t*>(VelMemoryAlloc(kSnapshotBufferBytes, 1));
  s.lpPrevious = static_cast<uint8_t*>(VelMemoryAlloc(kPreviousSnapshotCapacity, 1));
  s.lpSpare = static_cast<uint8_t*>(VelMemoryAlloc(kSnapshotBufferBytes, 1));
  // Never a zero-size request: the buffer exists even for an empty thumbnail.
  s.lpThumbPixels = static_cast<uint8_t*>(VelMemoryAlloc(s.dwThumbBytes ? s.dwThumbBytes : 4, 1));
  if (!s.lpSnapshot || !s.lpPrevious || !s.lpSpare || !s.lpThumbPixels) {
    FreeAll(s);
    return 0;
  }
  s.dwThumbCapacity = s.dwThumbBytes ? s.dwThumbBytes : 4;
  s.dwPrevCodedSize = 0;
  // Runs last, so a failed allocation leaves the history counter alone. It raises a word in the
  // script's system memory, so system.dat must already be loaded.
  AdvHistoryCounterRaise(ctx);
  return 1;
}

void AdvSaveContextReset(EngineContext* ctx) {
  SaveContext& s = ctx->saveContext;
  s.dwLoadAfterOffset = kLoadAfterNone;
  // This alone makes AdvHistorySave refuse, although the snapshot bytes and dwCursor stay.
  // AdvSnapshotCompress looks at dwCursor and can still code them.
  s.bSavePointHeld = 0;
  s.bSavePointLock = 0;
  s.bScreenCapture = 1;
}

void AdvSaveContextUninit(EngineContext* ctx) { FreeAll(ctx->saveContext); }

int AdvSaveThumbnailSizeSet(EngineContext* ctx, int32_t width, int32_t height) {
  SaveContext& s = ctx->saveContext;
  if (width < 0 || height < 0) return 0;
  // Widened before multiplying, so even the two largest int32_t values times 4 fit. 65536 x 16384
  // comes to exactly 4294967296 bytes, one more than the limit, and is refused.
  const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u;
  if (bytes > 0xFFFFFFFFu) return 0;
  // The buffer only grows here; a smaller size reuses it. The new block is obtained before the old
  // one is freed, so running out of memory leaves the old size and pixels usable. Old pixels are
  // not copied over.
  if (bytes > s.dwThumbCapacity) {
    auto* grown = static_cast<uint8_t*>(VelMemoryAlloc(bytes, 1));
    if (grown == nullptr) return 0;
    VelMemoryFree(s.lpThumbPixels);
    s.lpThumbPixels = grown;
    s.dwThumbCapacity = static_cast<uint32_t>(bytes);
  }
  s.nThumbWidth = width;
  s.nThumbHeight = height;
  s.dwThumbBytes = static_cast<uint32_t>(bytes);
  return 1;
}
