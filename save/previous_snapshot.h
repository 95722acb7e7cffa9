// The previous snapshot: the held save point kept a second time, word run-length coded, so a
// game can go back to the moment before its last choice with load (1000). Memory only.
#pragma once

#include <cstdint>

#include "save/snapshot_io.h"

struct EngineContext;

// Room for the worst case of a full snapshot buffer (one flag byte per 8 words), and a margin.
constexpr uint32_t kPreviousSnapshotCapacity = 0x200000 + 0x10000 + 16;

// Codes the held snapshot (its first dwCursor bytes) as the previous snapshot. A snapshot that
// cannot be coded logs "previous snapshot : code error" and leaves none.
void AdvSnapshotCompress(EngineContext* ctx);

// SnapshotError::nBlock of a fault in the code itself (not in the snapshot it holds).
constexpr int kSnapshotErrorCode = -1;

// Decodes the previous snapshot into the spare buffer and checks it; only a good one becomes the
// snapshot buffer (dwLoadedSize = its raw size, dwCursor = 0). 1 when expanded; else 0 with *why
// and the held snapshot untouched. No previous snapshot is a refusal too.
int AdvSnapshotExpand(EngineContext* ctx, SnapshotError* why);
