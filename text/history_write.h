// The history log's writes and reads: what the line flow records, the reset and the
// snapshot block.
#pragma once

#include <cstdint>

struct EngineContext;
struct HistoryLog;
struct HistoryEntry;

enum : int {
  kHistoryName = 1,     // the speaker name (nullptr: the no-name mark)
  kHistoryText = 2,     // the line's text so far
  kHistoryVoice = 3,    // the voice name
  kHistoryOpen = 4,     // a new entry
  kHistoryCommit = 5,   // the entry is complete at this instruction
  kHistoryCommitEx = 6, // complete, tied to the held save point
};

// Nothing while recording is off or for another kind.
void AdvHistoryWrite(EngineContext* ctx, const char* text, int kind);

// The engine reset's part: entries, count and the recording switch cleared.
void AdvHistoryLogReset(HistoryLog* log);
// 1 when the entry holds the no-name mark.
int AdvHistoryNoNameIs(const HistoryEntry* e);
// The routine the backlog asked to run after a history skip ends (code-base relative, 0 none).
uint32_t AdvHistoryJumpOffsetGet(const EngineContext* ctx);

namespace platform {
class ByteWriter;
class ByteReader;
}  // namespace platform
// The history snapshot block: the count, then the 128 entries, newest first.
void AdvHistoryBlockWrite(EngineContext* ctx, platform::ByteWriter& w);
// Reads the whole block (0 when it is cut short); a count outside 0..128 is clamped and every
// string field ends in a NUL, so nothing read later can run past the log. apply 0 only checks.
int AdvHistoryBlockRead(platform::ByteReader& r, EngineContext* ctx, bool apply);
