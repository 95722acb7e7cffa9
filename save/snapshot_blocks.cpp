// The 21 blocks of a snapshot, in order. Blocks whose owners are not built yet are staged:
// they write their owner's empty form byte for byte and read back only that form (fixed-size
// ones: any bytes of their length, dropped), so snapshots keep their layout when the owner's
// block replaces the staged entry.
#include "save/snapshot_blocks.h"

#include <cstring>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "audio/sound_blocks.h"
#include "audio/voice_snapshot.h"
#include "graphics/action.h"
#include "graphics/layer_snapshot.h"
#include "graphics/effect_snapshot.h"
#include "text/button_state.h"
#include "text/history_write.h"
#include "text/select.h"
#include "text/message_window_snapshot.h"
#include <vel/vel.h>

namespace {

// What the check pass skips for block 10. It must equal the length AdvSelectStateSave writes, or
// each later block is read from the wrong place.
constexpr size_t kChoiceBytes = 28;
constexpr int kActionContexts = 16;

// ---- layouts, one per record, both directions -----------------------------------------------

template <class Ar>
void UserMemoryLayout(Ar& ar, int32_t* words) { ar.Words(words, kUserMemoryWords); }

// Every slot is stored whatever the depth, so the block's length is fixed and the depth is free to
// be checked after the read.
template <class Ar>
void MemoryStackLayout(Ar& ar, CallStackState& cs) {
  ar.Field(cs.nMemoryStackDepth);
  ar.Words(&cs.MemoryStack[0][0], static_cast<size_t>(kMemoryStackSlots) * kMemoryStackWords);
}

// The slots go out as one run of bytes, including whatever stands behind each string's NUL.
template <class Ar>
void StringVariableLayout(Ar& ar, StringVariableBlock& sv) {
  ar.Field(sv.nStringIndex);
  ar.Field(&sv.szSlots[0][0], sizeof sv.szSlots);
}

// Gathers the four words this block stores out of EngineWords, which also has members that are not
// in it, such as the restored history words.
struct EngineWordsRecord {
  int32_t nSpritePriorityBase;
  uint32_t dwKeyCancelMask;
  uint32_t dwSaveMarkWords[2];
};

template <class Ar>
void EngineWordsLayout(Ar& ar, EngineWordsRecord& w) {
  ar.Field(w.nSpritePriorityBase);
  ar.Field(w.dwKeyCancelMask);
  ar.Field(w.dwSaveMarkWords[0]);
  ar.Field(w.dwSaveMarkWords[1]);
}

template <class Ar>
void HistoryWordsLayout(Ar& ar, uint32_t& number, uint32_t& counter) {
  ar.Field(number);
  ar.Field(counter);
}

// The whole array follows the count, unused words included, so a wrong count cannot shift the
// blocks behind it.
template <class Ar>
void IntStackLayout(Ar& ar, int32_t& count, int32_t* words) {
  ar.Field(count);
  ar.Words(words, kIntStackSize);
}

// X comes first and T four bytes later; FrameRead reports its errors by these positions.
template <class Ar>
void FrameLayout(Ar& ar, int32_t& x, int32_t& t, int32_t* frame) {
  ar.Field(x);
  ar.Field(t);
  ar.Words(frame, kFrameArrayWords);
}

template <class Ar>
void PlayerNameLayout(Ar& ar, PlayerName& p) {
  ar.Field(p.szPlayerName, sizeof p.szPlayerName);
  ar.Field(p.nNameLength);
  ar.Field(p.bNameChanged);
}

// Three words stand before dwEntryOffset, which is where the 12 in ScriptThreadRead comes from.
// Moving a field means changing that number too.
template <class Ar>
void ScriptThreadLayout(Ar& ar, ScriptThread& t) {
  ar.Field(t.bActive);
  ar.Field(t.bEnabled);
  ar.Field(t.nRunning);
  ar.Field(t.dwEntryOffset);
  ar.Field(t.nLabel);
}

// ---- block 1: UserMemory ----------------------------------------------------------------------

void UserMemoryWrite(EngineContext* ctx, SnapshotOut& out) { UserMemoryLayout(out, ctx->script.UserMemory); }

// The words are read into a local and copied over only when the read held, so a cut block leaves
// the live memory as it was. The other readers that use a layout here work the same way, except
// that the call stack is pushed entry by entry.
void UserMemoryRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  int32_t words[kUserMemoryWords];
  UserMemoryLayout(in, words);
  if (apply && in.Ok()) std::memcpy(ctx->script.UserMemory, words, sizeof words);
}

// ---- block 2: memory stack --------------------------------------------------------------------

void MemoryStackWrite(EngineContext* ctx, SnapshotOut& out) { MemoryStackLayout(out, ctx->callStack); }

// The position is noted before the read because the depth is the block's first word, and an error
// should point at it.
void MemoryStackRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  CallStackState cs;
  size_t at = in.Pos();
  MemoryStackLayout(in, cs);
  // A depth equal to kMemoryStackSlots is a full stack and valid; a negative or larger one would
  // later index outside the array.
  in.Require(cs.nMemoryStackDepth >= 0 && cs.nMemoryStackDepth <= kMemoryStackSlots, at, "memory stack depth %d",
             cs.nMemoryStackDepth);
  if (apply && in.Ok()) ctx->callStack = cs;
}

// ---- block 3: string variables ----------------------------------------------------------------

void StringVariableWrite(EngineContext* ctx, SnapshotOut& out) { StringVariableLayout(out, ctx->stringVariables); }

void StringVariableRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  StringVariableBlock sv;
  StringVariableLayout(in, sv);
  if (!apply || !in.Ok()) return;
  // A stored slot may lack its NUL, so each one is ended by force before the strings go live.
  for (auto& slot : sv.szSlots) slot[kStringSlotBytes - 1] = 0;
  ctx->stringVariables = sv;  // the index as saved: readers take it modulo 16
}

// ---- block 4: engine words --------------------------------------------------------------------

void EngineWordsWrite(EngineContext* ctx, SnapshotOut& out) {
  const EngineWords& w = ctx->words;
  // The words are copied into a record because the layout takes one object for both directions,
  // and EngineWords holds more than is saved.
  EngineWordsRecord r{w.nSpritePriorityBase, w.dwKeyCancelMask, {w.dwSaveMarkWords[0], w.dwSaveMarkWords[1]}};
  EngineWordsLayout(out, r);
}

void EngineWordsRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  EngineWordsRecord r;
  EngineWordsLayout(in, r);
  if (!apply || !in.Ok()) return;
  EngineWords& w = ctx->words;
  w.nSpritePriorityBase = r.nSpritePriorityBase;
  w.dwKeyCancelMask = r.dwKeyCancelMask;  // the key_canncel on word is not saved
  w.dwSaveMarkWords[0] = r.dwSaveMarkWords[0];
  w.dwSaveMarkWords[1] = r.dwSaveMarkWords[1];
}

// ---- block 5: history words (back into engine words, never into SystemMemory) ------------------

void HistoryWordsWrite(EngineContext* ctx, SnapshotOut& out) {
  // The values are taken from SystemMemory here, but the reader leaves them in dwRestoredHistoryNo
  // and dwRestoredHistoryCounter. Write and read are not mirror images in this block.
  uint32_t number = static_cast<uint32_t>(ctx->script.SystemMemory[509]);
  uint32_t counter = static_cast<uint32_t>(ctx->script.SystemMemory[511]);
  HistoryWordsLayout(out, number, counter);
}

void HistoryWordsRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  uint32_t number = 0, counter = 0;
  HistoryWordsLayout(in, number, counter);
  if (!apply || !in.Ok()) return;
  ctx->words.dwRestoredHistoryNo = number;
  ctx->words.dwRestoredHistoryCounter = counter;
}

// ---- block 6: IntStack ------------------------------------------------------------------------

void IntStackWrite(EngineContext* ctx, SnapshotOut& out) {
  IntStackLayout(out, ctx->script.nIntStackCount, ctx->script.IntStack);
}

void IntStackRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  int32_t count = 0, words[kIntStackSize];
  size_t at = in.Pos();
  IntStackLayout(in, count, words);
  // The count is the number of words in use, so 0 and kIntStackSize are both valid.
  in.Require(count >= 0 && count <= kIntStackSize, at, "IntStack count %d", count);
  if (!apply || !in.Ok()) return;
  ctx->script.nIntStackCount = count;
  std::memcpy(ctx->script.IntStack, words, sizeof words);
}

// ---- block 7: X, T and the frame array --------------------------------------------------------

void FrameWrite(EngineContext* ctx, SnapshotOut& out) {
  FrameLayout(out, ctx->script.X, ctx->script.T, ctx->script.FrameArray);
}

void FrameRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  int32_t x = 0, t = 0, frame[kFrameArrayWords];
  size_t at = in.Pos();
  FrameLayout(in, x, t, frame);
  // X and T may equal kFrameArrayWords, one past the last word, but not exceed it. Both are
  // checked before either is stored, so a bad T does not leave a new X behind.
  in.Require(x >= 0 && x <= kFrameArrayWords, at, "X %d", x);
  in.Require(t >= 0 && t <= kFrameArrayWords, at + 4, "T %d", t);
  if (!apply || !in.Ok()) return;
  ctx->script.X = x;
  ctx->script.T = t;
  std::memcpy(ctx->script.FrameArray, frame, sizeof frame);
}

// ---- block 8: player name ---------------------------------------------------------------------

void PlayerNameWrite(EngineContext* ctx, SnapshotOut& out) { PlayerNameLayout(out, ctx->playerName); }

void PlayerNameRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  // A separate PlayerName receives the fields, and the three stored ones are copied singly below;
  // assigning the whole struct would also overwrite the members the block does not hold.
  PlayerName p{};
  size_t at = in.Pos();
  PlayerNameLayout(in, p);
  // A full 32-byte name has no NUL; its readers are bounded.
  in.Require(p.nNameLength >= 0 && p.nNameLength <= kPlayerNameBytes, at + kPlayerNameBytes, "name length %d",
             p.nNameLength);
  if (!apply || !in.Ok()) return;
  // The box is no part of the block.
  std::memcpy(ctx->playerName.szPlayerName, p.szPlayerName, sizeof p.szPlayerName);
  ctx->playerName.nNameLength = p.nNameLength;
  ctx->playerName.bNameChanged = p.bNameChanged;
}

// ---- block 9: button groups ---------------------------------------------------------------------

void ButtonsWrite(EngineContext* ctx, SnapshotOut& out) {
  // From here on, most blocks are written by their owner through the raw writer. Sync follows each
  // such call before AdvSavePointTake tests Ok() and begins the next block.
  AdvButtonStateSave(ctx, out.Raw());
  out.Sync();
}

// Load and check are separate functions here, not one with an apply flag, so both must consume the
// same bytes for the two passes to stay in step.
void ButtonsRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  const size_t at = in.Pos();
  // A button whose sound is gone comes back without it: only a cut block is refused.
  if (apply) AdvButtonStateLoad(ctx, in.Raw());
  else AdvButtonStateCheck(in.Raw());
  in.Sync(at);
}

// ---- block 10: choice settings ------------------------------------------------------------------

void ChoiceWrite(EngineContext* ctx, SnapshotOut& out) {
  AdvSelectStateSave(ctx, out.Raw());
  out.Sync();
}

// The check pass looks at no value, only that 28 bytes can be skipped. Skip works on the wrapper
// itself, so that path returns without the Sync the raw reader needs.
void ChoiceRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  const size_t at = in.Pos();
  if (apply) {
    AdvSelectStateLoad(ctx, in.Raw());
  } else {
    in.Skip(kChoiceBytes);
    return;
  }
  in.Sync(at);
}

// ---- block 11: script thread ------------------------------------------------------------------

void ScriptThreadWrite(EngineContext* ctx, SnapshotOut& out) { ScriptThreadLayout(out, ctx->scriptThread); }

void ScriptThreadRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  ScriptThread t;
  size_t at = in.Pos();
  ScriptThreadLayout(in, t);
  // An idle thread with entry 0 has nothing to run and is let through even when no script is
  // loaded. A nonzero entry is checked even while the thread is inactive, since it is restored
  // with the rest.
  if (t.bActive != 0 || t.dwEntryOffset != 0)
    in.Require(AdvSnapshotCodeOffsetValid(ctx, t.dwEntryOffset), at + 12, "thread entry %u outside the code",
               t.dwEntryOffset);
  if (apply && in.Ok()) ctx->scriptThread = t;
}

// ---- block 12: face slots and layers 0..63 (the layer snapshot's own reader) ---------------------

void LayersWrite(EngineContext* ctx, SnapshotOut& out) {
  AdvGraphicSave(ctx, out.Raw());
  out.Sync();
}

void LayersRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  const size_t at = in.Pos();
  LayerSnapshotRefusal why{};
  // The reader runs in both passes and is told by apply whether to write. It fills why with a
  // position and a text, so a refusal here can be more exact than the fixed messages of the blocks
  // that follow.
  const int ok = AdvGraphicLoad(in.Raw(), ctx, apply, &why);
  in.Sync(at);
  in.Require(ok != 0, why.nOffset, "%s", why.szWhat);
}

// ---- blocks 13, 14: screen effects and raster fx ------------------------------------------------

void EffectsWrite(EngineContext* ctx, SnapshotOut& out) {
  AdvEffectSave(ctx, out.Raw());
  out.Sync();
}
// The position is kept before the raw read because the owner returns only yes or no; a refusal can
// therefore point no closer than the start of the block.
void EffectsRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  const size_t at = in.Pos();
  const bool ok = AdvEffectLoad(in.Raw(), ctx, apply);
  in.Sync(at);
  in.Require(ok, at, "screen effects refused");
}
void FxWrite(EngineContext* ctx, SnapshotOut& out) {
  AdvFxSave(ctx, out.Raw());
  out.Sync();
}
void FxRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  const size_t at = in.Pos();
  const bool ok = AdvFxLoad(in.Raw(), ctx, apply);
  in.Sync(at);
  in.Require(ok, at, "raster fx entries refused");
}

// ---- blocks 15-17: BGM, sound effects, auto-pan and background voices ---------------------------
// Each owner's layout reads through the plain reader; a refusal names the block.

void BgmWrite(EngineContext* ctx, SnapshotOut& out) {
  AdvBgmBlockWrite(ctx, out.Raw());
  out.Sync();
}
void BgmRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  const size_t at = in.Pos();
  const bool ok = AdvBgmBlockRead(in.Raw(), ctx, apply);
  in.Sync(at);
  in.Require(ok, at, "BGM records refused");
}
void SeWrite(EngineContext* ctx, SnapshotOut& out) {
  AdvSeBlockWrite(ctx, out.Raw());
  out.Sync();
}
void SeRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  const size_t at = in.Pos();
  const bool ok = AdvSeBlockRead(in.Raw(), ctx, apply);
  in.Sync(at);
  in.Require(ok, at, "sound-effect records refused");
}
void BgvWrite(EngineContext* ctx, SnapshotOut& out) {
  AdvVoiceSnapshotWrite(out.Raw(), ctx);
  out.Sync();
}
void BgvRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  const size_t at = in.Pos();
  const int ok = AdvVoiceSnapshotRead(in.Raw(), ctx, apply);
  in.Sync(at);
  in.Require(ok != 0, at, "auto-pan or background-voice records refused");
}

// ---- block 18: history log ----------------------------------------------------------------------

void HistoryWrite(EngineContext* ctx, SnapshotOut& out) {
  AdvHistoryBlockWrite(ctx, out.Raw());
  out.Sync();
}
// No verdict of the owner is tested here, so apart from what Sync finds, the log's contents cannot
// refuse a snapshot.
void HistoryRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  const size_t at = in.Pos();
  AdvHistoryBlockRead(in.Raw(), ctx, apply);
  in.Sync(at);
}

// ---- block 19: message window ------------------------------------------------------------------

void MessageWindowWrite(EngineContext* ctx, SnapshotOut& out) {
  MessageWindowStore(ctx, out.Raw());
  out.Sync();
}

void MessageWindowRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  const size_t at = in.Pos();
  const int ok = MessageWindowRestore(ctx, in.Raw(), apply);
  in.Sync(at);
  in.Require(ok != 0, at, "message window refused");
}

// ---- block 20: actions ---------------------------------------------------------------------------

void ActionsWrite(EngineContext* ctx, SnapshotOut& out) {
  AdvActionStateSave(out.Raw(), ctx->actions);
  out.Sync();
}

// Both passes decode with the same function and differ only in the target, so the check consumes
// just what the restore will, and ctx->actions stays untouched until then.
void ActionsRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  const size_t at = in.Pos();
  if (apply) {
    AdvActionStateLoad(in.Raw(), ctx->actions);
  } else {
    // The check pass decodes into a scratch manager (it is large: kept, main thread only).
    // The reader sets every word it reads (a running context is zeroed first), so the scratch
    // needs no clearing between checks: clearing 8 MB would cost more than the whole check.
    static ActionManager scratch;
    AdvActionStateLoad(in.Raw(), scratch);
  }
  in.Sync(at);
}

// ---- block 21: call stack, oldest entry first ----------------------------------------------------

void CallStackWrite(EngineContext* ctx, SnapshotOut& out) {
  const int count = VelListGetDataCount(ctx->hEngineList, kEngineListCallStack);
  out.Field(static_cast<uint32_t>(count));
  // The list is walked from its highest index down to 0: with three entries, 2, 1 and 0 are
  // written. The reader pushes in file order, so the entry from index 0 ends on top again.
  for (int i = count - 1; i >= 0; --i) {
    auto* e = static_cast<const DataEntry*>(VelListGetData(ctx->hEngineList, kEngineListCallStack, i));
    // A missing entry still writes a word, because the count is already out and the reader expects
    // that many.
    out.Field(e ? e->dwOffset : 0u);
  }
}

void CallStackRead(SnapshotIn& in, EngineContext* ctx, bool apply) {
  uint32_t count = 0;
  size_t at = in.Pos();
  in.Field(count);
  // The count is limited by the stack and by the bytes left before the loop trusts it. With 12
  // bytes remaining, 3 passes and 4 is refused. Dividing the remainder avoids multiplying a stored
  // count, which could overflow.
  if (!in.Require(count <= static_cast<uint32_t>(kCallStackMax) && count <= in.Remaining() / 4, at,
                  "call stack count %u", count))
    return;
  // When applying, entries are pushed one at a time, before later ones are examined, so this
  // relies on the check pass having accepted them all.
  for (uint32_t i = 0; i < count && in.Ok(); ++i) {
    uint32_t offset = 0;
    at = in.Pos();
    in.Field(offset);
    if (!in.Require(AdvSnapshotPcValid(ctx, offset), at, "return offset %u outside the code", offset)) return;
    // The kinds are not saved: every entry comes back as a gosub, the last one read on top.
    if (apply) AdvDataEntryPush(ctx, offset, kDataEntryGosub);
  }
}

}  // namespace

// The order of this table is the format: AdvSavePointTake writes along it and SnapshotRun reads
// along it, finding each block only by where the one before ended. Moving, inserting or removing
// an entry makes existing snapshots unreadable. The number and name are passed to Begin and serve
// error reports, so they should match the position. An entry left out at the end would leave null
// function pointers that both loops call.
const SnapshotBlock kSnapshotBlocks[kSnapshotBlockCount] = {
    {1, "user memory", UserMemoryWrite, UserMemoryRead},
    {2, "memory stack", MemoryStackWrite, MemoryStackRead},
    {3, "string variables", StringVariableWrite, StringVariableRead},
    {4, "engine words", EngineWordsWrite, EngineWordsRead},
    {5, "history words", HistoryWordsWrite, HistoryWordsRead},
    {6, "IntStack", IntStackWrite, IntStackRead},
    {7, "frame registers", FrameWrite, FrameRead},
    {8, "player name", PlayerNameWrite, PlayerNameRead},
    {9, "button groups", ButtonsWrite, ButtonsRead},
    {10, "choice", ChoiceWrite, ChoiceRead},
    {11, "script thread", ScriptThreadWrite, ScriptThreadRead},
    {12, "face slots and layers", LayersWrite, LayersRead},
    {13, "screen effects", EffectsWrite, EffectsRead},
    {14, "raster fx", FxWrite, FxRead},
    {15, "BGM", BgmWrite, BgmRead},
    {16, "sound effects", SeWrite, SeRead},
    {17, "auto-pan and background voices", BgvWrite, BgvRead},
    {18, "history log", HistoryWrite, HistoryRead},
    {19, "message window", MessageWindowWrite, MessageWindowRead},
    {20, "actions", ActionsWrite, ActionsRead},
    {21, "call stack", CallStackWrite, CallStackRead},
};

// pc counts from the start of the image, not of the code. With code base 0x100 and image size
// 0x200, multiples of 4 from 0x100 through 0x200 pass, the end itself included. Without a loaded
// image nothing passes, so a snapshot cannot be checked before its script is there.
bool AdvSnapshotPcValid(const EngineContext* ctx, uint32_t pc) {
  const ScriptRunner& r = ctx->script.runner;
  return r.lpImage != nullptr && pc >= r.dwCodeBase && pc <= r.dwImageSize && pc % 4 == 0;
}

// The offset counts from the code base, unlike a pc, and a whole 4-byte word must lie behind it.
// With base 0x100 and size 0x200, 0xFC passes as 0x1FC + 4 = 0x200, while 0x100 is refused.
bool AdvSnapshotCodeOffsetValid(const EngineContext* ctx, uint32_t offset) {
  const ScriptRunner& r = ctx->script.runner;
  // Added in 64 bits: in 32, base 0x100 plus offset 0xFFFFFFFC would wrap to 0xFC and pass the
  // size test.
  const uint64_t at = static_cast<uint64_t>(r.dwCodeBase) + offset;
  return r.lpImage != nullptr && offset % 4 == 0 && at + 4 <= r.dwImageSize;
}
