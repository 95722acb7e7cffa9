// The history log: the line flow's writes, the reset and the snapshot block.
#include "text/history_write.h"

#include <algorithm>
#include <cstring>

#include "engine/engine_context.h"
#include "platform/byte_io.h"
#include "text/history_state.h"
#include "text/text_expand.h"
#include <vel/vel.h>

namespace {

constexpr int kHistoryNoWord = 509;  // SystemMemory word of the current history save number

// A bounded copy: at most limit bytes, the rest of the field zero, then no lead byte left
// without its trail.
void FieldCopy(char* field, size_t size, const char* text, size_t limit) {
  std::memset(field, 0, size);
  if (text != nullptr) std::memcpy(field, text, strnlen(text, limit));
  SjisCutTail(field, limit);
}

void Commit(EngineContext* ctx, HistoryLog& log, uint32_t point) {
  HistoryEntry& e = log.Entry[0];
  e.dwHistPoint = point;
  e.dwHistNo = static_cast<uint32_t>(ctx->script.SystemMemory[kHistoryNoWord]);
  log.nHistCount = std::min(log.nHistCount + 1, kHistoryEntryCount);
}

template <class Ar>
void EntryLayout(Ar& ar, HistoryEntry& e) {
  ar.Field(e.szHistName, sizeof e.szHistName);
  ar.Field(e.szHistText, sizeof e.szHistText);
  ar.Field(e.szHistVoice, sizeof e.szHistVoice);
  ar.Field(e.dwHistPoint);
  ar.Field(e.dwHistNo);
  ar.Field(e.bHistVoiceBtn);
}

template <class Ar>
void BlockLayout(Ar& ar, int32_t& count, HistoryEntry* entries) {
  ar.Field(count);
  for (int i = 0; i < kHistoryEntryCount; ++i) EntryLayout(ar, entries[i]);
}

}  // namespace

void AdvHistoryWrite(EngineContext* ctx, const char* text, int kind) {
  HistoryLog& log = ctx->historyLog;
  if (log.bRecordOff != 0) return;
  HistoryEntry& e = log.Entry[0];
  switch (kind) {
    case kHistoryName:
      if (text == nullptr) {
        std::memset(e.szHistName, 0, sizeof e.szHistName);
        e.szHistName[1] = static_cast<char>(0x81);  // the no-name mark
      } else {
        FieldCopy(e.szHistName, sizeof e.szHistName, text, sizeof e.szHistName - 1);
      }
      break;
    case kHistoryText: FieldCopy(e.szHistText, sizeof e.szHistText, text, sizeof e.szHistText - 1); break;
    case kHistoryVoice: FieldCopy(e.szHistVoice, sizeof e.szHistVoice, text, sizeof e.szHistVoice - 1); break;
    case kHistoryOpen:
      std::memmove(&log.Entry[1], &log.Entry[0], sizeof(HistoryEntry) * (kHistoryEntryCount - 1));
      e = {};
      e.bHistVoiceBtn = ctx->words.bVoiceBtnOn;
      break;
    case kHistoryCommit: Commit(ctx, log, ctx->script.runner.dwInstructionOffset); break;
    case kHistoryCommitEx: Commit(ctx, log, ctx->saveContext.dwSavePointPc); break;
    default: break;
  }
}

void AdvHistoryLogReset(HistoryLog* log) {
  std::memset(log->Entry, 0, sizeof log->Entry);
  log->nHistCount = 0;
  log->bRecordOff = 0;
}

int AdvHistoryNoNameIs(const HistoryEntry* e) {
  return e->szHistName[0] == 0 && static_cast<unsigned char>(e->szHistName[1]) == 0x81 ? 1 : 0;
}

uint32_t AdvHistoryJumpOffsetGet(const EngineContext* ctx) { return ctx->historyLog.view.dwFaceCallOffset; }

void AdvHistoryBlockWrite(EngineContext* ctx, platform::ByteWriter& w) {
  HistoryLog& log = ctx->historyLog;
  BlockLayout(w, log.nHistCount, log.Entry);
}

int AdvHistoryBlockRead(platform::ByteReader& r, EngineContext* ctx, bool apply) {
  // The check pass reads into a scratch log (62 KB: kept, main thread only).
  static HistoryEntry scratch[kHistoryEntryCount];
  HistoryLog& log = ctx->historyLog;
  int32_t count = 0;
  HistoryEntry* entries = apply ? log.Entry : scratch;
  BlockLayout(r, count, entries);
  if (!r.Ok()) {
    if (apply) std::memset(log.Entry, 0, sizeof log.Entry);
    return 0;
  }
  // A saved count beyond the log would let every reader run past it, and a string without
  // its NUL would run into the next field.
  if (count < 0 || count > kHistoryEntryCount) {
    VelDebugPrintf(0, 0, "history count %d in the save data: clamped to 0..%d", count, kHistoryEntryCount);
    count = std::clamp(count, 0, kHistoryEntryCount);
  }
  for (int i = 0; i < kHistoryEntryCount; ++i) {
    HistoryEntry& e = entries[i];
    e.szHistName[sizeof e.szHistName - 1] = 0;
    e.szHistText[sizeof e.szHistText - 1] = 0;
    e.szHistVoice[sizeof e.szHistVoice - 1] = 0;
  }
  if (apply) log.nHistCount = count;
  return 1;
}
