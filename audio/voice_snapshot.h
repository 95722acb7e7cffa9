// Snapshot block 17: the 16 auto-pan entries (640 bytes), then the 8 background-voice records
// (736 bytes), 1,376 bytes in all. One layout for writing and reading.
#pragma once

#include <cstddef>

#include "audio/sound_state.h"
#include "platform/byte_io.h"

struct EngineContext;

constexpr size_t kVoiceSnapshotBytes = 1376;

template <class IO, class Autopan, class Bgv>
void VoiceSnapshotLayout(IO& io, Autopan& autopan, Bgv& bgv) {
  for (auto& e : autopan) {
    io.Field(e.dwTarget);
    io.Field(e.nMode);
    io.Field(e.szKey, sizeof e.szKey);
  }
  for (auto& b : bgv) {
    io.Field(b.hSound);
    io.Field(b.dwFileId);
    io.Field(b.dwFlags);
    io.Field(b.reserved, sizeof b.reserved);
    io.Field(b.bEnable);
    io.Field(b.nPaused);
    io.Field(b.bAuto);
    io.Field(b.szAutoKey, sizeof b.szAutoKey);
  }
}

// Writes the table and the records as they stand.
void AdvVoiceSnapshotWrite(platform::ByteWriter& out, const EngineContext* ctx);
// Reads block 17; with apply, restores the table and the records (sound handles 0, keys ended
// within their field). 1, or 0 for a short block (nothing restored).
int AdvVoiceSnapshotRead(platform::ByteReader& in, EngineContext* ctx, bool apply);
