// The previous snapshot: coded at each decided choice and by save_point (1000), expanded by
// load (1000). Decoding goes to the spare buffer, so a bad stream never costs the held point.
#include "save/previous_snapshot.h"

#include <cstdio>

#include "engine/engine_context.h"
#include <vel/vel.h>
#include "save/save_context_state.h"
#include "save/save_point.h"
#include "save/word_rle.h"

// A full buffer of 0x200000 bytes is 524288 four-byte words; one flag byte per 8 words adds 65536
// bytes, the 0x10000 in the capacity.
static_assert(WordRleWorstCase(kSnapshotBufferBytes) <= kPreviousSnapshotCapacity,
              "every snapshot the buffer holds must fit coded");

void AdvSnapshotCompress(EngineContext* ctx) {
  SaveContext& s = ctx->saveContext;
  if (s.lpPrevious == nullptr || s.lpSnapshot == nullptr || s.dwCursor == 0) {
    s.dwPrevRawSize = 0;  // nothing taken yet: no previous snapshot
    s.dwPrevCodedSize = 0;
    return;
  }
  const size_t coded = WordRleEncode(s.lpSnapshot, s.dwCursor, s.lpPrevious, kPreviousSnapshotCapacity);
  if (coded == 0) {
    VelDebugPrintf(0, 0, "previous snapshot : code error");
    // The encoder was given the buffer of the earlier snapshot, so that one can't be relied on any
    // more. A raw size of 0 is what AdvSnapshotExpand refuses as nothing kept.
    s.dwPrevRawSize = 0;
    s.dwPrevCodedSize = 0;
    return;
  }
  s.dwPrevRawSize = s.dwCursor;
  s.dwPrevCodedSize = static_cast<uint32_t>(coded);
}

int AdvSnapshotExpand(EngineContext* ctx, SnapshotError* why) {
  SaveContext& s = ctx->saveContext;
  *why = SnapshotError{kSnapshotErrorCode, "previous", 0, {}};
  const uint32_t raw = s.dwPrevRawSize;
  if (raw == 0 || s.lpPrevious == nullptr || s.lpSpare == nullptr) {
    std::snprintf(why->szWhat, sizeof why->szWhat, "no previous snapshot is kept");
    return 0;
  }
  // Both sizes are checked before decoding, so the decoder never reads past lpPrevious and the
  // later check never runs past the spare.
  if (raw > kSnapshotBufferBytes || s.dwPrevCodedSize > kPreviousSnapshotCapacity) {
    std::snprintf(why->szWhat, sizeof why->szWhat, "raw %u / coded %u bytes beyond the buffers", raw,
                  s.dwPrevCodedSize);
    return 0;
  }
  size_t got = 0;
  const WordRleStatus st = WordRleDecode(s.lpPrevious, s.dwPrevCodedSize, s.lpSpare, kSnapshotBufferBytes, &got);
  if (st != WordRleStatus::kOk) {
    why->nOffset = got;
    std::snprintf(why->szWhat, sizeof why->szWhat, "code: %s", WordRleStatusText(st));
    return 0;
  }
  // The decoder yields whole four-byte words, so the raw length is rounded up before comparing: 10
  // becomes 12, while 12 stays 12.
  const size_t want = (static_cast<size_t>(raw) + 3) & ~static_cast<size_t>(3);
  if (got != want) {
    why->nOffset = got;
    std::snprintf(why->szWhat, sizeof why->szWhat, "decoded %zu bytes, expected %zu", got, want);
    return 0;
  }
  if (!AdvSnapshotCheck(ctx, s.lpSpare, raw, why)) return 0;
  // Swapping the pointers avoids a copy and keeps both blocks owned by the context, so FreeAll
  // still frees each once. Every refusal returns before this point.
  uint8_t* held = s.lpSnapshot;
  s.lpSnapshot = s.lpSpare;
  s.lpSpare = held;
  s.dwLoadedSize = raw;
  // While dwCursor is 0, AdvHistorySave writes nothing, and a call to AdvSnapshotCompress would
  // drop the previous snapshot.
  s.dwCursor = 0;
  return 1;
}
