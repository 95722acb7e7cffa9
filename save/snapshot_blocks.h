// The snapshot's blocks in their one fixed order. Each entry writes its block from the engine
// context and reads it back; with apply off the reader only decodes and checks (against the
// loaded script and lists) and writes nothing, so a whole snapshot can be checked before the
// engine is reset.
#pragma once

#include <cstdint>

#include "save/snapshot_io.h"

struct EngineContext;

struct SnapshotBlock {
  int nNumber;
  const char* szName;
  void (*write)(EngineContext* ctx, SnapshotOut& out);
  void (*read)(SnapshotIn& in, EngineContext* ctx, bool apply);
};

constexpr int kSnapshotBlockCount = 21;
extern const SnapshotBlock kSnapshotBlocks[kSnapshotBlockCount];

// Offsets a snapshot may hold: an absolute pc (a word of the code, or the end of the image)
// and a code-base relative routine offset (a code word).
bool AdvSnapshotPcValid(const EngineContext* ctx, uint32_t pc);
bool AdvSnapshotCodeOffsetValid(const EngineContext* ctx, uint32_t offset);
