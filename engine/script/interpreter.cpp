// The interpreter loop. One dispatch function with the pc and the image in locals; the pc is
// written back to the runner around everything that may read or move it (commands, jumps
// through the call stack, nested runs).
#include "engine/script/interpreter.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <ctime>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/call_stack.h"
#include "engine/script/history_skip.h"
#include "engine/script/script_globals.h"
#include "engine/script/script_state.h"
#include <vel/vel.h>
#include "graphics/display_queue.h"

std::atomic<uint32_t> ScriptPassId{0};
std::atomic<AsyncLineCallbackFunc> AsyncLineCallback{nullptr};

namespace {

// Wall time for the watchdog (engine code cannot include <chrono> with its CP932 literals).
inline uint64_t WallUs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint64_t>(t.tv_sec) * 1000000u + static_cast<uint64_t>(t.tv_nsec) / 1000u;
}

inline uint32_t LoadWord(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// Sink for an out-of-range operand: reads 0, and whatever is written is forgotten by the
// next decode.
int32_t* Sink(ScriptState& s, const char* what, uint32_t word, int64_t index) {
  VelDebugPrintf(0, 0, "[%u]operand out of range %s [0x%08X] index %lld", s.runner.dwInstructionOffset, what, word,
                 static_cast<long long>(index));
  s.dwSink = 0;
  return reinterpret_cast<int32_t*>(&s.dwSink);
}

inline int32_t* MemTableWord(EngineContext* ctx, ScriptState& s, uint32_t word, int64_t index) {
  uint32_t words = AdvMemTableWords(ctx);
  if (index < 0 || index >= static_cast<int64_t>(words)) return Sink(s, "Mem.dat", word, index);
  return reinterpret_cast<int32_t*>(ctx->dataLists.lpMemTable + kListHeaderBytes) + index;
}

// Decodes one operand word. The caller has made sure the word lies inside the image.
inline int32_t* Decode(EngineContext* ctx, ScriptState& s, uint32_t word) {
  const uint32_t kind = word >> 28;
  const uint32_t sub = (word >> 16) & 0xFFF;
  const uint32_t n = word & 0xFFFF;
  switch (kind) {
    case 1:
    case 2:
    case 5:
    case 6:
    case 7: {
      if (n >= static_cast<uint32_t>(kRegisterCount)) return Sink(s, "register", word, n);
      int64_t r = s.RegisterFile[n];
      if (kind == 1) {
        if (r < 0 || r >= kUserMemoryWords) return Sink(s, "UserMemory", word, r);
        return &s.UserMemory[r];
      }
      if (kind == 2) {
        if (r < 0 || r >= kSystemMemoryWords) return Sink(s, "SystemMemory", word, r);
        return &s.SystemMemory[r];
      }
      if (kind == 5) {
        int64_t i = sub == 0 ? r : r + s.X + static_cast<int64_t>(sub);
        if (i < 0 || i >= kTempMemoryWords) return Sink(s, "TempMemory", word, i);
        return &s.TempMemory[i];
      }
      if (kind == 6) return MemTableWord(ctx, s, word, r + static_cast<int64_t>(sub));
      // Kind 7: bits 16-27 of the descriptor word `sub` give the table's base.
      int32_t* desc = MemTableWord(ctx, s, word, sub);
      int64_t base = (static_cast<uint32_t>(*desc) >> 16) & 0xFFF;
      return MemTableWord(ctx, s, word, r + base);
    }
    case 3:
      if (n >= static_cast<uint32_t>(kIntStackSize)) return Sink(s, "IntStack", word, n);
      return &s.IntStack[n];
    case 4:
      if (n >= static_cast<uint32_t>(kRegisterCount)) return Sink(s, "register", word, n);
      return &s.RegisterFile[n];
    case 8: {
      int64_t i = static_cast<int64_t>(s.T) - n;
      if (i < 0 || i >= kFrameArrayWords) return Sink(s, "FrameArray", word, i);
      return &s.FrameArray[i];
    }
    case 9:
      return &s.X;
    default:  // 0, 10-15: the word itself
      s.dwScratch = word;
      return reinterpret_cast<int32_t*>(&s.dwScratch);
  }
}

inline int32_t* RegisterAt(ScriptState& s, uint32_t word) {
  uint32_t n = word & 0xFFFF;
  if (n >= static_cast<uint32_t>(kRegisterCount)) return Sink(s, "register", word, n);
  return &s.RegisterFile[n];
}

inline int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
inline int32_t Sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
inline int32_t Mul(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); }
inline int32_t Div(int32_t a, int32_t b) {
  if (b == 0) return a;
  if (a == INT32_MIN && b == -1) return INT32_MIN;
  return a / b;
}
inline int32_t Mod(int32_t a, int32_t b) {
  if (b == 0) return a;
  if (b == -1) return 0;
  return a % b;
}

// call_command: the code and the result index follow as raw words.
int CallCommand(EngineContext* ctx, uint32_t code, uint32_t result_index) {
  ScriptState& s = ctx->script;
  s.nResultIndex = static_cast<int32_t>(result_index);
  s.runner.dwLastCode = code;
  uint32_t group = code >> 16;
  uint32_t slot = code & 0xFFFF;
  if (group >= static_cast<uint32_t>(kCommandGroupCount)) return 0;
  const CommandGroup& g = CommandGroupTable[group];
  if (g.lpHandlers == nullptr || slot >= g.dwSlots || g.lpHandlers[slot] == nullptr) return 0;
  return g.lpHandlers[slot](ctx);
}

}  // namespace

uint32_t ScriptRunWatchdog = kScriptRunWatchdog;
uint32_t ScriptRunTimeLimitMs = kScriptRunTimeLimitMs;

int32_t* AdvOperandDecode(EngineContext* ctx) {
  ScriptState& s = ctx->script;
  ScriptRunner& r = s.runner;
  if (r.dwPc > r.dwImageSize || r.dwImageSize - r.dwPc < 4) {
    // Past the image: nothing to decode; the run loop sees the end.
    r.dwPc = r.dwImageSize;
    s.dwSink = 0;
    return reinterpret_cast<int32_t*>(&s.dwSink);
  }
  uint32_t word = LoadWord(r.lpImage + r.dwPc);
  r.dwPc += 4;
  return Decode(ctx, s, word);
}

int32_t AdvStackPop(EngineContext* ctx) {
  ScriptState& s = ctx->script;
  if (s.nIntStackCount <= 0) {
    VelDebugPrintf(0, 0, "not stack");
    s.nIntStackCount = 0;
    return 0;
  }
  return s.IntStack[--s.nIntStackCount];
}

void AdvStackPush(EngineContext* ctx, int32_t value) {
  ScriptState& s = ctx->script;
  if (s.nIntStackCount >= kIntStackSize) {
    VelDebugPrintf(0, 0, "stack over");
    s.nIntStackCount = kIntStackSize;
    return;
  }
  if (s.nIntStackCount < 0) s.nIntStackCount = 0;
  s.IntStack[s.nIntStackCount++] = value;
}

void AdvResultSet(EngineContext* ctx, int32_t value) {
  ScriptState& s = ctx->script;
  if (s.nResultIndex < 0 || s.nResultIndex >= kRegisterCount) {
    VelDebugPrintf(0, 0, "[%u]result register out of range %d", s.runner.dwInstructionOffset, s.nResultIndex);
    return;
  }
  s.RegisterFile[s.nResultIndex] = value;
}

int AdvCommandRetry(EngineContext* ctx) {
  if (AdvSkipForcedIs(isAdvSkipIs(ctx))) return 0;
  ScriptRunner& r = ctx->script.runner;
  r.dwPc = r.dwPc >= kInstructionBytes ? r.dwPc - kInstructionBytes : 0;
  return 1;
}

void AdvScriptJumpLabel(EngineContext* ctx, int32_t label) {
  ScriptRunner& r = ctx->script.runner;
  r.dwPc = r.dwCodeBase + AdvLabelOffsetGet(ctx, label);
}

namespace {

// The one dispatch loop. kWorkStep runs exactly one instruction for the work process: it
// ignores the stop flag, script points, the history-skip target and yields, and leaves the
// busy flag to its caller.
template <bool kWorkStep>
int RunWords(EngineContext* ctx) {
  ScriptState& s = ctx->script;
  ScriptRunner& r = s.runner;
  if constexpr (!kWorkStep) {
    if (AsyncLineCallback.load(std::memory_order_relaxed) != nullptr || AdvScriptStopIs(r)) return 1;
    // The work process waits for this to reach 0 before it takes pc.
    std::atomic_ref<int32_t>(r.nBusy).fetch_add(1, std::memory_order_acq_rel);
  }
  const uint8_t* const image = r.lpImage;
  const uint32_t size = image ? r.dwImageSize : 0;
  uint32_t pc = r.dwPc;
  uint32_t budget = ScriptRunWatchdog;
  // The wall clock is read only every kScriptRunClockEvery instructions.
  const uint64_t started = kWorkStep ? 0 : WallUs();
  // isAdvSkipIs is asked after the first instruction and after every instruction that may have
  // changed what it reads (commands, returns, resets, yields); flow arithmetic cannot.
  bool skip_stale = true;
  uint32_t skip_flags = 0;

// Operand fetch that ends the script instead of reading past the image.
#define FETCH(var)                                       \
  if (size - pc < 4 || pc > size) {                      \
    pc = size;                                           \
    goto out;                                            \
  }                                                      \
  uint32_t var = LoadWord(image + pc);                   \
  pc += 4;
#define OPERAND(var)                 \
  FETCH(var##_word)                  \
  int32_t* var = Decode(ctx, s, var##_word);

  for (;;) {
    if (pc > size || size - pc < 4) {
      pc = size;
      break;
    }
    if (!kWorkStep && r.nScriptPointDepth > 0 && r.nScriptPointDepth <= kScriptPointMax &&
        pc == r.dwScriptPoints[r.nScriptPointDepth - 1])
      break;
    r.dwInstructionOffset = pc;
    if (!kWorkStep && ctx->words.dwHistorySkip != 0 && pc >= ctx->words.dwHistorySkipTarget &&
        pc - ctx->words.dwHistorySkipTarget < kInstructionBytes) {
      r.dwPc = pc;
      AdvHistorySkipEnd(ctx);
      pc = r.dwPc;
      break;
    }
    if (!kWorkStep && --budget % kScriptRunClockEvery == 0) {
      if (budget == 0) {
        VelDebugPrintf(0, 0, "[%u]script ran %u instructions without yielding: run stopped, skip ended", pc,
                       ScriptRunWatchdog);
        ctx->words.dwSceneSkip = 0;
        ctx->words.dwHistorySkip = 0;
        break;
      }
      const uint64_t ran_us = WallUs() - started;
      if (ran_us >= static_cast<uint64_t>(ScriptRunTimeLimitMs) * 1000u) {
        VelDebugPrintf(0, 0, "[%u]script ran %u ms (%u instructions) without yielding: run stopped, skip ended", pc,
                       static_cast<uint32_t>(ran_us / 1000u), ScriptRunWatchdog - budget);
        ctx->words.dwSceneSkip = 0;
        ctx->words.dwHistorySkip = 0;
        break;
      }
    }
    r.bYield = 0;
    uint32_t word = LoadWord(image + pc);
    pc += 4;
    r.dwLastCode = word;
    int result = 1;
    if ((word >> 16) != 1) {
      if constexpr (kWorkStep) {
        VelDebugPrintf(0, 0, "[%u]内部コマンドエラー2 code = [0x%08X]", pc, word);
        VelDebugPrintf(10, 0, "[%u]内部コマンドエラー2 code = [0x%08X]", pc, word);
      } else {
        VelDebugPrintf(0, 0, "[%u]内部コマンドエラー1 code = [0x%08X]", pc, word);
        VelDebugPrintf(10, 0, "[%u]内部コマンドエラー1 code = [0x%08X]", pc, word);
      }
    } else {
      switch (word & 0xFFFF) {
        case kOpMov: { OPERAND(a) OPERAND(b) *a = *b; break; }
        case kOpAdd: { OPERAND(a) OPERAND(b) *a = Add(*a, *b); break; }
        case kOpSub: { OPERAND(a) OPERAND(b) *a = Sub(*a, *b); break; }
        case kOpImul: { OPERAND(a) OPERAND(b) *a = Mul(*a, *b); break; }
        case kOpIdiv: { OPERAND(a) OPERAND(b) *a = Div(*a, *b); break; }
        case kOpBand: { OPERAND(a) OPERAND(b) *a &= *b; break; }
        case kOpBor: { OPERAND(a) OPERAND(b) *a |= *b; break; }
        case kOpBxor: { OPERAND(a) OPERAND(b) *a ^= *b; break; }
        case kOpGoto: {
          OPERAND(label)
          pc = r.dwCodeBase + AdvLabelOffsetGet(ctx, *label);
          break;
        }
        case kOpIfNotGoto: {
          FETCH(label)
          OPERAND(cond)
          if (*cond == 0) pc = r.dwCodeBase + AdvLabelOffsetGet(ctx, static_cast<int32_t>(label));
          break;
        }
        case kOpGosub: {
          OPERAND(label)
          uint32_t target = r.dwCodeBase + AdvLabelOffsetGet(ctx, *label);
          VelDebugPrintf(10, 0, "%s", "");
          VelDebugPrintf(10, 0, "gosub %u [%u] stack(%d)", pc, target, s.nIntStackCount);
          // The jump happens even when the push failed (logged with this pc); the matching ret
          // then returns to an older entry.
          r.dwPc = pc;
          AdvDataEntryPush(ctx, pc, kDataEntryGosub);
          pc = target;
          skip_stale = true;
          break;
        }
        case kOpEq: { OPERAND(a) OPERAND(b) *a = *a == *b; break; }
        case kOpNe: { OPERAND(a) OPERAND(b) *a = *a != *b; break; }
        case kOpLe: { OPERAND(a) OPERAND(b) *a = *a <= *b; break; }
        case kOpGe: { OPERAND(a) OPERAND(b) *a = *a >= *b; break; }
        case kOpLt: { OPERAND(a) OPERAND(b) *a = *a < *b; break; }
        case kOpGt: { OPERAND(a) OPERAND(b) *a = *a > *b; break; }
        case kOpLor: { OPERAND(a) OPERAND(b) *a = (*a != 0) || (*b != 0); break; }
        case kOpLand: { OPERAND(a) OPERAND(b) *a = (*a != 0) && (*b != 0); break; }
        case kOpLnot: {
          FETCH(n)
          int32_t* reg = RegisterAt(s, n);
          *reg = *reg == 0;
          break;
        }
        case kOpEnd:
          VelEnd();
          r.bYield = 1;
          r.dwPc = pc;
          goto stop;  // the program ends: also in scene skip
        case kOpNop:
          break;
        case kOpCallCommand: {
          FETCH(code)
          FETCH(result_index)
          r.dwPc = pc;
          result = CallCommand(ctx, code, result_index);
          pc = r.dwPc;
          skip_stale = true;
          break;
        }
        case kOpRet:
          r.dwPc = pc;
          AdvScriptReturn(ctx);
          pc = r.dwPc;
          skip_stale = true;
          break;
        case kOpReset:
          r.dwPc = pc;
          AdvDisplayQueueRun(ctx);
          AdvScriptReset(ctx);
          pc = r.dwPc;
          skip_stale = true;
          break;
        case kOpImod: { OPERAND(a) OPERAND(b) *a = Mod(*a, *b); break; }
        case kOpShl: { OPERAND(a) OPERAND(b) *a = static_cast<int32_t>(static_cast<uint32_t>(*a) << (*b & 31)); break; }
        case kOpSar: { OPERAND(a) OPERAND(b) *a = *a >> (*b & 31); break; }
        case kOpNeg: {
          FETCH(n)
          int32_t* reg = RegisterAt(s, n);
          *reg = Sub(0, *reg);
          break;
        }
        case kOpPop: {
          OPERAND(a)
          int32_t v = AdvStackPop(ctx);
          *a = v;
          break;
        }
        case kOpPush: {
          OPERAND(a)
          AdvStackPush(ctx, *a);
          break;
        }
        case kOpFrameEnter: {
          OPERAND(count)
          int32_t k = *count;
          for (int32_t i = 0; i < k; ++i) {
            int32_t v = AdvStackPop(ctx);
            if (s.T < 0 || s.T >= kFrameArrayWords) {
              VelDebugPrintf(0, 0, "[%u]frame_enter: frame array full (T = %d)", r.dwInstructionOffset, s.T);
              break;
            }
            s.FrameArray[s.T++] = v;
          }
          AdvStackPush(ctx, s.T);
          break;
        }
        case kOpFrameLeave: {
          OPERAND(count)
          int64_t t = static_cast<int64_t>(s.T) - *count;
          if (t < 0 || t > kFrameArrayWords) {
            VelDebugPrintf(0, 0, "[%u]frame_leave: T %d - %d out of range", r.dwInstructionOffset, s.T, *count);
            t = t < 0 ? 0 : kFrameArrayWords;
          }
          s.T = static_cast<int32_t>(t);
          AdvStackPop(ctx);
          break;
        }
        default:
          result = 0;
          break;
      }
    }
    if (result == 0) VelDebugPrintf(0, 0, "[%u]内部エラー code = [0x%08X]", pc, r.dwLastCode);
    if constexpr (kWorkStep) break;
    if (skip_stale || r.bYield) {
      r.dwPc = pc;
      skip_flags = isAdvSkipIs(ctx);
      pc = r.dwPc;
      skip_stale = false;
    }
    AsyncLineCallbackFunc async = AsyncLineCallback.load(std::memory_order_relaxed);
    if (AdvSkipForcedIs(skip_flags)) {
      if (async != nullptr) {
        VelDebugPrintf(0, 0, "★エラー スキップ中に非同期関数が動作しています!!!");
        break;
      }
      continue;
    }
    if (r.bYield || async != nullptr) break;
  }
#undef OPERAND
#undef FETCH
out:  // also reached when an instruction is cut off by the end of the image
  r.dwPc = pc;
stop:
  if constexpr (kWorkStep) return 1;
  std::atomic_ref<int32_t> busy(r.nBusy);
  if (busy.load(std::memory_order_relaxed) > 0) busy.fetch_sub(1, std::memory_order_acq_rel);
  return AdvScriptStopIs(r) ? 0 : 1;
}

}  // namespace

int AdvScriptRun(EngineContext* ctx) { return RunWords<false>(ctx); }

int AdvScriptWorkStep(EngineContext* ctx) { return RunWords<true>(ctx); }
