// Save points: the take into the snapshot buffer, the check and restore of a snapshot, and the
// rewind to the held save point.
#pragma once

#include <cstddef>
#include <cstdint>

#include "save/snapshot_io.h"

struct EngineContext;

constexpr uint32_t kSnapshotHeaderBytes = 0x1024;  // the thumbnail starts here
constexpr int kThumbnailMosaicBlock = 6;

// The mosaic rule of every thumbnail: the save context's switch or the all-mosaic setting.
bool SaveThumbnailMosaicIs(EngineContext* ctx);

// Serialises the whole engine state with pc as the resume point. The snapshot is written into
// the spare buffer and becomes the held one only when it fits whole: otherwise "save buffer
// over" names the block and the held snapshot, its length, dwSavePointPc and the thumbnail stay
// as they were. 1 when taken. Automatic callers check bSavePointLock first. No allocation.
int AdvSavePointTake(EngineContext* ctx, uint32_t pc);

// Checks size bytes of a snapshot against the loaded script: header, thumbnail, the 21 blocks,
// ending exactly at size. Writes nothing to ctx. 1 when it can be restored; else 0 with *why.
int AdvSnapshotCheck(EngineContext* ctx, const uint8_t* data, size_t size, SnapshotError* why);

// The one entry of every load: checks the first dwLoadedSize bytes of the snapshot buffer, then
// resets the engine (AdvScriptReset) and restores them; pc becomes the save point's. A snapshot
// that fails the check logs "load error" and the reason and leaves the game untouched (0).
int AdvSavePointLoad(EngineContext* ctx);
// The restore proper, on an engine just reset, of a snapshot that passed the check.
void AdvSavePointRestore(EngineContext* ctx);

// Restores the held save point: the load above, held again, input blocked for 100 ms, then the
// load-after routine runs first (it returns to the save point) or the script yields once.
// Logged and nothing reset when no snapshot was taken or loaded yet. 1 when restored.
int AdvSavePointRewind(EngineContext* ctx);
