/*
 * Keeps the return addresses of the running script and carries out its ret, lpush, lpop and lsize
 * instructions. Entries are heap records held in two sub-lists of the engine list, and whoever
 * pops one frees it. AdvScriptReturn takes from the thread-resume list before the call stack, and
 * restarts the script when both are empty. lpop and ret share dwUnwindCount: lpop sets it, and the
 * next ret that finds an entry uses it up. Script points are a separate fixed array of program
 * counters with its own depth.
 */
#include "engine/script/call_stack.h"

#include <initializer_list>

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/flow_commands.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_state.h"
#include <vel/vel.h>
#include "text/button_frame.h"

namespace {

// A ret with nowhere to go also clears the 32 system-button (hotkey) slots.
void ReturnHotkeySlotsClear(EngineContext* ctx) { SystemButtonClearAll(ctx); }

}  // namespace

// A full list and a failed allocation both leave e null and take the same path. The caller sees 0
// and the list is unchanged.
int AdvDataEntryPush(EngineContext* ctx, uint32_t offset, uint32_t kind, int sub) {
  ScriptRunner& r = ctx->script.runner;
  DataEntry* e = nullptr;
  if (VelListGetDataCount(ctx->hEngineList, sub) < kCallStackMax)
    e = static_cast<DataEntry*>(VelMemoryAlloc(sizeof(DataEntry), 1));
  if (e == nullptr) {
    VelErrorLogPrintf("[%d]memory allocate error DataEntry", static_cast<int>(r.dwPc));
    return 0;
  }
  e->dwOffset = offset;
  e->dwKind = kind;
  if (!VelListPush(ctx->hEngineList, e, sub)) {
    // The list did not take the record, so it is still owned here and would leak without this.
    VelMemoryFree(e);
    VelErrorLogPrintf("[%d]memory allocate error DataEntry", static_cast<int>(r.dwPc));
    return 0;
  }
  return 1;
}

// Finds the entry to return to, settles the yield flag and running count by where it came from,
// restores X and T for frames dropped by lpop, then moves the program counter. A plain gosub entry
// sets no yield, so the script goes on in the same run.
void AdvScriptReturn(EngineContext* ctx) {
  ScriptState& s = ctx->script;
  ScriptRunner& r = s.runner;
  bool quiet = false;
  auto* e = static_cast<DataEntry*>(VelListPop(ctx->hEngineList, kEngineListThreadResume));
  if (e != nullptr) {
    // The test keeps the running count from going below zero when a return has no matching start.
    if (ctx->scriptThread.nRunning > 0) --ctx->scriptThread.nRunning;
    r.bYield = 1;
    quiet = true;
  } else {
    e = static_cast<DataEntry*>(VelListPop(ctx->hEngineList, kEngineListCallStack));
    if (e == nullptr) {
      AdvScriptReset(ctx);
      // Set after the reset, so the restart offset is what the program counter ends up with.
      r.dwPc = r.dwRestartOffset;
      ReturnHotkeySlotsClear(ctx);
      VelDebugPrintf(0, 0, "戻り先がないので始めから開始します %x", r.dwPc);
      VelDebugPrintf(10, 0, "戻り先がないので始めから開始します %x", r.dwPc);
      return;
    }
    if (e->dwKind == kDataEntryClick || e->dwKind == kDataEntryHandler) r.bYield = 1;
    if (e->dwKind == kDataEntryThread) {
      r.bYield = 1;
      if (ctx->scriptThread.nRunning > 0) --ctx->scriptThread.nRunning;
      quiet = true;
    }
  }
  if (ctx->words.dwUnwindCount > 0) {
    // Each unwound frame restores X and T from two words of the operand stack. A count beyond
    // what the stack holds (a script may pass anything to lpop) is cut, once and logged, rather
    // than popping an empty stack millions of times.
    uint32_t unwind = ctx->words.dwUnwindCount;
    const uint32_t held = s.nIntStackCount > 0 ? static_cast<uint32_t>(s.nIntStackCount) : 0u;
    // Rounds up so that an odd last word is still used. With 5 words held, frames is 3: a count of
    // 10 is cut to 3, the first five pops empty the stack and the sixth gives 0.
    const uint32_t frames = (held + 1) / 2;
    bool cut = false;
    if (unwind > frames) {
      VelDebugPrintf(0, 0, "[%u]ret : lpop unwind count %u cut to %u (the operand stack holds %u words)",
                     r.dwInstructionOffset, unwind, frames, held);
      unwind = frames;
      cut = true;
    }
    // After the cut line a missing last T reads 0 without a second line.
    auto pop = [&] { return cut && s.nIntStackCount <= 0 ? 0 : AdvStackPop(ctx); };
    for (uint32_t i = 0; i < unwind; ++i) {
      s.X = pop();
      s.T = pop();
    }
    // Cleared so that a later ret does not unwind the same frames again.
    ctx->words.dwUnwindCount = 0;
  }
  // The offset must be read before the entry is freed on the next line.
  r.dwPc = e->dwOffset;
  VelMemoryFree(e);
  if (!quiet) {
    VelDebugPrintf(10, 0, "ret [%u] stack(%d)", r.dwPc, s.nIntStackCount);
    VelDebugPrintf(10, 0, "%s", "");
  }
}

int AdvCodeOffsetCheck(EngineContext* ctx, uint32_t offset, const char* what) {
  const ScriptRunner& r = ctx->script.runner;
  // The sum is made in 64 bits because a large offset could wrap in 32 and seem to lie inside. The
  // whole 4-byte word must fit: in an image of 100 bytes, 96 passes and 97 fails.
  const uint64_t at = static_cast<uint64_t>(r.dwCodeBase) + offset;
  if (r.lpImage != nullptr && at + 4 <= r.dwImageSize) return 1;
  VelDebugPrintf(0, 0, "[%u]%s : offset %u outside the script", r.dwInstructionOffset, what, offset);
  return 0;
}

// Searches the whole call stack, not just its top, since a thread may have made gosub calls that
// lie above its own entry.
int AdvThreadCallIs(EngineContext* ctx) {
  VelListPos pos;
  for (void* d = VelListFind(ctx->hEngineList, kEngineListCallStack, &pos); d; d = VelListFindNext(&pos))
    if (static_cast<DataEntry*>(d)->dwKind == kDataEntryThread) return 1;
  return 0;
}

// Pops both lists until they are empty, freeing each record. The running count in scriptThread is
// not changed here.
void AdvCallStackClear(EngineContext* ctx) {
  for (int sub : {kEngineListCallStack, kEngineListThreadResume})
    while (void* d = VelListPop(ctx->hEngineList, sub)) VelMemoryFree(d);
}

int32_t AdvScriptPointPush(EngineContext* ctx) {
  if (AdvSkipForcedIs(isAdvSkipIs(ctx))) return 0;
  ScriptRunner& r = ctx->script.runner;
  // A negative depth would index before the array, so it is taken as empty.
  if (r.nScriptPointDepth < 0) r.nScriptPointDepth = 0;
  if (r.nScriptPointDepth >= kScriptPointMax) {
    VelDebugPrintf(0, 0, "[%d]script point push stack over", static_cast<int>(r.dwPc));
    return -1;
  }
  r.dwScriptPoints[r.nScriptPointDepth++] = r.dwPc;
  return static_cast<int32_t>(r.dwPc);
}

uint32_t AdvScriptPointPop(EngineContext* ctx) {
  if (AdvSkipForcedIs(isAdvSkipIs(ctx))) return 0;
  ScriptRunner& r = ctx->script.runner;
  // A depth outside the array is treated like an empty stack and set back to 0, so the next push
  // starts from a valid index.
  if (r.nScriptPointDepth <= 0 || r.nScriptPointDepth > kScriptPointMax) {
    r.nScriptPointDepth = 0;
    VelDebugPrintf(0, 0, "[%d]script point pop stack none", static_cast<int>(r.dwPc));
    return 0;
  }
  uint32_t top = r.dwScriptPoints[--r.nScriptPointDepth];
  r.dwScriptPoints[r.nScriptPointDepth] = 0;
  return top;
}

int AdvCmdLpush(EngineContext* ctx) {
  ScriptRunner& r = ctx->script.runner;
  int32_t label = AdvStackPop(ctx);
  // Entries hold offsets from the image start, so the code base is added to the label's offset:
  // base 16 and label offset 100 store 116.
  uint32_t offset = r.dwCodeBase + AdvLabelOffsetGet(ctx, label);
  VelDebugPrintf(10, 0, "lpush %u", offset);
  AdvDataEntryPush(ctx, offset, kDataEntryGosub);
  return 1;
}

int AdvCmdLpop(EngineContext* ctx) {
  int32_t count = AdvStackPop(ctx);
  if (count == 0) count = 1;
  // A negative count pops nothing and leaves the unwind count alone.
  if (count < 0) return 1;
  // lpop 3 removes three entries and stores 2, so the next ret restores X and T twice; the ret's
  // own entry is not counted. The value replaces any earlier count instead of adding to it.
  ctx->words.dwUnwindCount = static_cast<uint32_t>(count - 1);
  for (int32_t i = 0; i < count; ++i) {
    auto* e = static_cast<DataEntry*>(VelListPop(ctx->hEngineList, kEngineListCallStack));
    if (e == nullptr) {
      VelDebugPrintf(0, 0, "error : lpop non stack");
      // The unwind count stays as set even when the stack ran out early; ret limits it by the
      // operand stack.
      break;
    }
    VelDebugPrintf(10, 0, "lpop [%u]", e->dwOffset);
    VelMemoryFree(e);
  }
  return 1;
}

int AdvCmdLsize(EngineContext* ctx) {
  // Counts the call stack alone; entries on the thread-resume list are left out.
  int32_t depth = VelListGetDataCount(ctx->hEngineList, kEngineListCallStack);
  AdvResultSet(ctx, depth);
  VelDebugPrintf(10, 0, "[%d]lsize", depth);
  return 1;
}
