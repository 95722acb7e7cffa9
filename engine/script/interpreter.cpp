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

// The decoded dispatch. Each word offset of the image gets one handler byte saying what the
// instruction starting there is, with its operand kinds already read: registers in range,
// immediates, or anything else (decoded per run as the full loop does). Slow: the full loop
// runs it (commands, calls, stack and frame ops, bad words, an instruction cut off by the end
// of the image).
//   name, flow op, result written to the first operand from A (first) and B (second)
#define SORVANE_COMPARE_OPS(X) \
  X(Eq, kOpEq, A == B)         \
  X(Ne, kOpNe, A != B)         \
  X(Le, kOpLe, A <= B)         \
  X(Ge, kOpGe, A >= B)         \
  X(Lt, kOpLt, A < B)          \
  X(Gt, kOpGt, A > B)
#define SORVANE_BINARY_OPS(X)                                                \
  X(Mov, kOpMov, B)                                                          \
  X(Add, kOpAdd, Add(A, B))                                                  \
  X(Sub, kOpSub, Sub(A, B))                                                  \
  X(Imul, kOpImul, Mul(A, B))                                                \
  X(Idiv, kOpIdiv, Div(A, B))                                                \
  X(Band, kOpBand, A & B)                                                    \
  X(Bor, kOpBor, A | B)                                                      \
  X(Bxor, kOpBxor, A ^ B)                                                    \
  SORVANE_COMPARE_OPS(X)                                                     \
  X(Lor, kOpLor, (A != 0) || (B != 0))                                       \
  X(Land, kOpLand, (A != 0) && (B != 0))                                     \
  X(Imod, kOpImod, Mod(A, B))                                                \
  X(Shl, kOpShl, static_cast<int32_t>(static_cast<uint32_t>(A) << (B & 31))) \
  X(Sar, kOpSar, A >> (B & 31))

// A condition as scripts write it is a compare into a register and an if_not_goto on it,
// often after a mov that copies the first value in: such runs are decoded with their
// successors known, so the dispatch between them is a direct jump. Each instruction of the
// run still counts and is checked like any other.
enum DecodedOp : uint8_t {
  kDecSlow,
  kDecNop,
  kDecGotoImm,
  kDecGotoReg,
  kDecGotoAny,
  kDecIfNotReg,
  kDecIfNotAny,
#define X(name, op, expr) kDec##name##RR, kDec##name##RI, kDec##name##Any,
  SORVANE_BINARY_OPS(X)
#undef X
  // Per compare: the compare (register or immediate second operand) then its branch, and a
  // register mov then those two.
#define X(name, op, expr) kDec##name##RRBranch, kDec##name##RIBranch, kDecMov##name##RR, kDecMov##name##RI,
  SORVANE_COMPARE_OPS(X)
#undef X
  kDecCount
};
static_assert(kDecCount <= 256);

// The compares' plain forms and the first of their four chained forms, in the same order.
constexpr uint8_t kCompareRR[] = {
#define X(name, op, expr) kDec##name##RR,
    SORVANE_COMPARE_OPS(X)
#undef X
};
constexpr uint8_t kCompareChained[] = {
#define X(name, op, expr) kDec##name##RRBranch,
    SORVANE_COMPARE_OPS(X)
#undef X
};

enum OperandClass { kClassRegister, kClassImmediate, kClassOther };

inline OperandClass ClassOf(uint32_t word) {
  const uint32_t kind = word >> 28;
  if (kind == 4) return (word & 0xFFFF) < static_cast<uint32_t>(kRegisterCount) ? kClassRegister : kClassOther;
  if (kind == 0 || kind >= 10) return kClassImmediate;
  return kClassOther;
}

// The handler for an instruction starting at byte o (o <= size), on its own.
uint8_t DecodeAt(const uint8_t* image, uint32_t size, uint32_t o) {
  const uint32_t words = (size - o) / 4;  // whole words from o on
  if (words == 0) return kDecSlow;
  const uint32_t w = LoadWord(image + o);
  if ((w >> 16) != 1) return kDecSlow;
  auto operand = [&](uint32_t k) { return LoadWord(image + o + 4 * k); };
  uint8_t base;
  switch (w & 0xFFFF) {
    case kOpNop:
      return kDecNop;
    case kOpGoto:
      if (words < 2) return kDecSlow;
      switch (ClassOf(operand(1))) {
        case kClassRegister: return kDecGotoReg;
        case kClassImmediate: return kDecGotoImm;
        default: return kDecGotoAny;
      }
    case kOpIfNotGoto:
      if (words < 3) return kDecSlow;
      return ClassOf(operand(2)) == kClassRegister ? kDecIfNotReg : kDecIfNotAny;
#define X(name, op, expr)    \
    case op:                 \
      base = kDec##name##RR; \
      break;
      SORVANE_BINARY_OPS(X)
#undef X
    default:
      return kDecSlow;
  }
  if (words < 3) return kDecSlow;
  const OperandClass a = ClassOf(operand(1)), b = ClassOf(operand(2));
  if (a == kClassRegister && b == kClassRegister) return base;
  if (a == kClassRegister && b == kClassImmediate) return static_cast<uint8_t>(base + 1);
  return static_cast<uint8_t>(base + 2);
}

// The chained form of the compare at word i when an if_not_goto on a register follows it, or
// 0. plain holds every offset's own handler. The branch reads its own register: a condition
// on another register chains as well.
uint8_t CompareBranchAt(const uint8_t* plain, uint32_t entries, uint32_t i) {
  if (i + 3 >= entries || plain[i + 3] != kDecIfNotReg) return 0;
  for (size_t k = 0; k < sizeof kCompareRR; ++k) {
    const uint32_t form = static_cast<uint32_t>(plain[i]) - kCompareRR[k];
    if (form <= 1) return static_cast<uint8_t>(kCompareChained[k] + form);  // register, immediate
  }
  return 0;
}

// Point.dat as the jumps read it: AdvLabelOffsetGet's rule, inline for labels in range.
struct LabelView {
  const uint8_t* lpEnd;
  uint32_t dwCount;
};

// insn: the jump's own offset, for the log line of a label out of range.
inline uint32_t LabelOffset(EngineContext* ctx, const LabelView& v, int32_t label, uint32_t insn) {
  const uint32_t l = static_cast<uint32_t>(label);
  if (l - 1u < v.dwCount) return LoadWord(v.lpEnd - 4u * l);
  ctx->script.runner.dwInstructionOffset = insn;
  return AdvLabelOffsetGet(ctx, label);  // label 0, or out of range (logged)
}

// The jump targets follow the handler bytes, word aligned; kNoTarget (odd, never a target)
// where the label is read at run time.
constexpr uint32_t kNoTarget = 1;
inline size_t TargetsAt(uint32_t entries) { return (static_cast<size_t>(entries) + 3) & ~static_cast<size_t>(3); }

static_assert((kScriptRunClockEvery & (kScriptRunClockEvery - 1)) == 0, "the clock check masks the count");

// Runs flow instructions through the decode for as long as none of them needs the full loop:
// no command, call, return or yield, no script point reached, no watchdog check due. pc and
// the budget come back at the first instruction not run, which the full loop then runs. Only
// entered with the yield flag clear and no history skip; flow instructions change neither, nor
// the script points or the skip state, so the full loop's checks between them cannot fire.
// kPoint: a script point is set, and pc is compared with it before every instruction.
// GCC merges the computed gotos into one and splits them again only where it judges them
// small; without global CSE and cross-jumping each handler keeps its own dispatch jump, which
// the branch predictor needs.
#if defined(__GNUC__) && !defined(__clang__)
#define SORVANE_DISPATCH_FUNCTION __attribute__((optimize("no-gcse", "no-crossjumping")))
#else
#define SORVANE_DISPATCH_FUNCTION
#endif
template <bool kPoint>
SORVANE_DISPATCH_FUNCTION void RunDecoded(EngineContext* ctx, uint32_t& pc_io, uint32_t& budget_io) {
  ScriptState& s = ctx->script;
  ScriptRunner& r = s.runner;
  const uint8_t* const image = r.lpImage;
  const uint8_t* const decode = r.lpDecode;
  const uint32_t size = r.dwImageSize;
  const uint32_t* const targets = reinterpret_cast<const uint32_t*>(decode + TargetsAt(size / 4 + 1));
  uint32_t pc = pc_io;
  if ((pc & 3) != 0 || pc > size) return;
  const uint32_t stop_at = kPoint ? r.dwScriptPoints[r.nScriptPointDepth - 1] : 0;
  const uint32_t code_base = r.dwCodeBase;
  const DataListState& d = ctx->dataLists;
  LabelView labels{d.lpPointList + d.dwPointListSize, 0};
  if (d.lpPointList != nullptr && d.dwPointListSize >= kListHeaderBytes)
    labels.dwCount = (d.dwPointListSize - kListHeaderBytes) / 4;
  int32_t* const R = s.RegisterFile;
  // Instructions before the count reaches the full loop's next clock check.
  const uint32_t allowed = (budget_io - 1) & (kScriptRunClockEvery - 1);
  uint32_t left = allowed;
  // The offset of the instruction running, written to the runner only where something may
  // read it: before an operand decode or a label lookup that may log, and on leaving.
  uint32_t insn = 0;

  static const void* const kHandlers[] = {
      &&op_slow, &&op_nop, &&op_goto_imm, &&op_goto_reg, &&op_goto_any, &&op_ifnot_reg, &&op_ifnot_any,
#define X(name, op, expr) &&op_##name##_rr, &&op_##name##_ri, &&op_##name##_any,
      SORVANE_BINARY_OPS(X)
#undef X
#define X(name, op, expr) &&op_##name##_rr_branch, &&op_##name##_ri_branch, &&op_mov_##name##_rr, &&op_mov_##name##_ri,
      SORVANE_COMPARE_OPS(X)
#undef X
  };
  static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) == kDecCount);

// May the instruction at pc run here?
#define RUNNABLE() (left != 0 && (!kPoint || pc != stop_at))
#define NEXT()                                   \
  do {                                           \
    if (!RUNNABLE()) goto leave;                 \
    goto* kHandlers[decode[pc >> 2]];             \
  } while (0)
// The next instruction is known: the same checks, a direct jump.
#define CHAIN(target)                            \
  do {                                           \
    if (!RUNNABLE()) goto leave;                 \
    goto target;                                 \
  } while (0)
#define BEGIN()                                  \
  --left;                                        \
  insn = pc
#define BEGIN_LOGGING()                          \
  BEGIN();                                       \
  r.dwInstructionOffset = pc
#define WORD(k) LoadWord(image + pc + 4u * (k))
// A jump to an odd or outside offset is the full loop's to handle.
#define JUMP(label)                                                 \
  do {                                                              \
    pc = code_base + LabelOffset(ctx, labels, (label), insn);             \
    if ((pc & 3) != 0 || pc > size) goto leave;                     \
    NEXT();                                                         \
  } while (0)

  if (!RUNNABLE() || decode[pc >> 2] == kDecSlow) return;
  goto* kHandlers[decode[pc >> 2]];

op_slow:
  goto leave;
op_nop:
  BEGIN();
  pc += 4;
  NEXT();
op_goto_imm: {
  BEGIN();
  const uint32_t w = WORD(1);
  s.dwScratch = w;
  const uint32_t t = targets[pc >> 2];
  if (t != kNoTarget) {
    pc = t;
    NEXT();
  }
  pc += 8;
  JUMP(static_cast<int32_t>(w));
}
op_goto_reg: {
  BEGIN();
  const int32_t label = R[WORD(1) & 0xFFFF];
  pc += 8;
  JUMP(label);
}
op_goto_any: {
  BEGIN_LOGGING();
  const int32_t label = *Decode(ctx, s, WORD(1));
  pc += 8;
  JUMP(label);
}
op_ifnot_reg: {
  BEGIN();
  const uint32_t label = WORD(1);
  const int32_t cond = R[WORD(2) & 0xFFFF];
  if (cond == 0) {
    const uint32_t t = targets[pc >> 2];
    if (t != kNoTarget) {
      pc = t;
      NEXT();
    }
    pc += 12;
    JUMP(static_cast<int32_t>(label));
  }
  pc += 12;
  NEXT();
}
op_ifnot_any: {
  BEGIN_LOGGING();
  const uint32_t label = WORD(1);
  const int32_t cond = *Decode(ctx, s, WORD(2));
  pc += 12;
  if (cond == 0) JUMP(static_cast<int32_t>(label));
  NEXT();
}
// The bodies of the binary forms; the register-immediate one stores the immediate where the
// operand decode would.
#define BODY_RR(expr)                                      \
  BEGIN();                                                 \
  {                                                        \
    int32_t* a = &R[WORD(1) & 0xFFFF];                     \
    [[maybe_unused]] const int32_t A = *a;                 \
    const int32_t B = R[WORD(2) & 0xFFFF];                 \
    *a = (expr);                                           \
  }                                                        \
  pc += 12
#define BODY_RI(expr)                                      \
  BEGIN();                                                 \
  {                                                        \
    int32_t* a = &R[WORD(1) & 0xFFFF];                     \
    const uint32_t wb = WORD(2);                           \
    s.dwScratch = wb;                                      \
    [[maybe_unused]] const int32_t A = *a;                 \
    const int32_t B = static_cast<int32_t>(wb);            \
    *a = (expr);                                           \
  }                                                        \
  pc += 12
#define X(name, op, expr)                                  \
  op_##name##_rr:                                          \
    BODY_RR(expr);                                         \
    NEXT();                                                \
  op_##name##_ri:                                          \
    BODY_RI(expr);                                         \
    NEXT();                                                \
  op_##name##_any: {                                       \
    BEGIN_LOGGING();                                       \
    int32_t* a = Decode(ctx, s, WORD(1));                  \
    int32_t* b = Decode(ctx, s, WORD(2));                  \
    [[maybe_unused]] const int32_t A = *a;                 \
    const int32_t B = *b;                                  \
    *a = (expr);                                           \
    pc += 12;                                              \
    NEXT();                                                \
  }
  SORVANE_BINARY_OPS(X)
#undef X
#define X(name, op, expr)                                  \
  op_##name##_rr_branch:                                   \
    BODY_RR(expr);                                         \
    CHAIN(op_ifnot_reg);                                   \
  op_##name##_ri_branch:                                   \
    BODY_RI(expr);                                         \
    CHAIN(op_ifnot_reg);                                   \
  op_mov_##name##_rr:                                      \
    BODY_RR(B);                                            \
    CHAIN(op_##name##_rr_branch);                          \
  op_mov_##name##_ri:                                      \
    BODY_RR(B);                                            \
    CHAIN(op_##name##_ri_branch);
  SORVANE_COMPARE_OPS(X)
#undef X
#undef BODY_RI
#undef BODY_RR
#undef JUMP
#undef WORD
#undef BEGIN_LOGGING
#undef BEGIN
#undef CHAIN
#undef NEXT
#undef RUNNABLE

leave:
  // The last instruction run was one of these: its word is the last code, as the full loop
  // would have left it.
  r.dwInstructionOffset = insn;
  r.dwLastCode = LoadWord(image + insn);
  pc_io = pc;
  budget_io -= allowed - left;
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

void AdvTempMemoryWrite(EngineContext* ctx, int32_t index, int32_t value, const char* command) {
  if (index == -1) return;
  if (index < 0 || index >= kTempMemoryWords) {
    VelDebugPrintf(0, 0, "[%u]%s : variable %d outside 0..%d", ctx->script.runner.dwInstructionOffset, command, index,
                   kTempMemoryWords - 1);
    return;
  }
  ctx->script.TempMemory[index] = value;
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

int AdvScriptImageDecode(EngineContext* ctx) {
  ScriptRunner& r = ctx->script.runner;
  AdvScriptImageDecodeFree(r);
  if (r.lpImage == nullptr) return 1;
  const uint32_t size = r.dwImageSize;
  // One byte per word offset, and one past the last whole word for a pc at the end; then the
  // jump targets.
  const uint32_t entries = size / 4 + 1;
  auto* decode = static_cast<uint8_t*>(VelMemoryAlloc(TargetsAt(entries) + 4u * static_cast<size_t>(entries), 0));
  if (decode == nullptr) {
    VelDebugPrintf(0, 0, "Script.src: no memory to decode %u bytes; the script runs undecoded", size);
    return 0;
  }
  for (uint32_t i = 0; i < entries; ++i) decode[i] = DecodeAt(r.lpImage, size, 4 * i);
  // Chained forms, from the plain ones: each offset reads only those after it, not yet changed.
  for (uint32_t i = 0; i < entries; ++i) {
    if (uint8_t chained = CompareBranchAt(decode, entries, i)) {
      decode[i] = chained;
    } else if (decode[i] == kDecMovRR) {
      // kDecMov<cmp>RR and RI sit two after the compare's chained forms.
      if (uint8_t next = CompareBranchAt(decode, entries, i + 3)) decode[i] = static_cast<uint8_t>(next + 2);
    }
  }
  // A goto or if_not_goto whose label is a word of the instruction, in range, naming a whole
  // word of the image jumps straight there; any other label is read (and logged) when the jump
  // runs.
  const DataListState& d = ctx->dataLists;
  LabelView labels{d.lpPointList + d.dwPointListSize, 0};
  if (d.lpPointList != nullptr && d.dwPointListSize >= kListHeaderBytes)
    labels.dwCount = (d.dwPointListSize - kListHeaderBytes) / 4;
  auto* targets = reinterpret_cast<uint32_t*>(decode + TargetsAt(entries));
  for (uint32_t i = 0; i < entries; ++i) {
    targets[i] = kNoTarget;
    if (decode[i] != kDecGotoImm && decode[i] != kDecIfNotReg) continue;
    const uint32_t at = i + 1;  // the label word of both
    const uint32_t l = LoadWord(r.lpImage + 4 * at);
    if (l - 1u >= labels.dwCount) continue;
    const uint32_t t = r.dwCodeBase + LoadWord(labels.lpEnd - 4u * l);
    if ((t & 3) == 0 && t <= size) targets[i] = t;
  }
  r.lpDecode = decode;
  r.lpDecodedImage = r.lpImage;
  r.dwDecodedSize = size;
  r.lpDecodedPoints = d.lpPointList;
  r.dwDecodedPointsSize = d.dwPointListSize;
  return 1;
}

void AdvScriptImageDecodeFree(ScriptRunner& r) {
  VelMemoryFree(r.lpDecode);
  r.lpDecode = nullptr;
  r.lpDecodedImage = nullptr;
  r.dwDecodedSize = 0;
  r.lpDecodedPoints = nullptr;
  r.dwDecodedPointsSize = 0;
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
    } else if (r.bYield || async != nullptr) {
      break;
    }
    // A yield left set under a forced skip is cleared by the next instruction of this loop.
    if (r.lpDecode != nullptr && r.lpDecodedImage == image && r.dwDecodedSize == size &&
        r.lpDecodedPoints == ctx->dataLists.lpPointList && r.dwDecodedPointsSize == ctx->dataLists.dwPointListSize &&
        r.bYield == 0 && ctx->words.dwHistorySkip == 0)
    {
      if (r.nScriptPointDepth > 0 && r.nScriptPointDepth <= kScriptPointMax) RunDecoded<true>(ctx, pc, budget);
      else RunDecoded<false>(ctx, pc, budget);
    }
  }
#undef OPERAND
#undef FETCH
out:  // also reached when an instruction is cut off by the end of the image
  r.dwPc = pc;
  if (!kWorkStep && pc >= size && ctx->words.dwHistorySkip != 0) {
    // Otherwise the skip would stay on for good, every frame at full speed.
    VelDebugPrintf(0, 0, "history_skip : target %x not reached", ctx->words.dwHistorySkipTarget);
    ctx->words.dwHistorySkip = 0;
  }
stop:
  if constexpr (kWorkStep) return 1;
  std::atomic_ref<int32_t> busy(r.nBusy);
  if (busy.load(std::memory_order_relaxed) > 0) busy.fetch_sub(1, std::memory_order_acq_rel);
  return AdvScriptStopIs(r) ? 0 : 1;
}

}  // namespace

int AdvScriptRun(EngineContext* ctx) { return RunWords<false>(ctx); }

int AdvScriptWorkStep(EngineContext* ctx) { return RunWords<true>(ctx); }
