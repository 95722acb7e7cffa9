// The word-code interpreter: AdvScriptRun executes flow-group instructions until a command
// yields, a script point is reached, the script ends or the stop flag is set.
#pragma once

#include <cstddef>
#include <cstdint>

struct EngineContext;

#include "engine/script/command_catalog.h"  // CommandHandler

// One command group's handler array, indexed by the low 16 bits of the command code.
struct CommandGroup {
  const CommandHandler* lpHandlers;
  uint32_t dwSlots;
};
constexpr int kCommandGroupCount = 0x18;
// Groups 0x00-0x17 (0x00 and 0x01 empty): the dispatch of call_command.
extern CommandGroup CommandGroupTable[kCommandGroupCount];

// Flow-group instruction numbers (group 0x0001 in the high half of the word).
enum FlowOp : uint32_t {
  kOpMov = 0x01, kOpAdd, kOpSub, kOpImul, kOpIdiv, kOpBand, kOpBor, kOpBxor, kOpGoto,
  kOpIfNotGoto, kOpGosub, kOpEq, kOpNe, kOpLe, kOpGe, kOpLt, kOpGt, kOpLor, kOpLand, kOpLnot,
  kOpEnd, kOpNop, kOpCallCommand, kOpRet, kOpReset, kOpImod, kOpShl, kOpSar, kOpNeg, kOpPop,
  kOpPush, kOpFrameEnter, kOpFrameLeave,
};
constexpr uint32_t kFlowOpCount = 0x21;

struct ScriptRunner;

// Decodes the loaded image once, for every word offset (a jump may land on any of them), so
// the interpreter can dispatch flow instructions without re-reading their operand kinds, and
// resolves the labels of jumps through Point.dat. Image and lists are read-only while they
// are decoded; call again after either changes. 1, or 0 when the decode could not be
// allocated (the interpreter then runs every instruction the slow way).
int AdvScriptImageDecode(EngineContext* ctx);
void AdvScriptImageDecodeFree(ScriptRunner& r);

// Runs the interpreter from ctx's pc. 1, or 0 when it ended with the stop flag set.
int AdvScriptRun(EngineContext* ctx);

// Decodes the operand word at pc (pc += 4) into the address of its value. Out-of-range
// indexes give a sink word that reads 0 and drops writes (logged at level 0).
int32_t* AdvOperandDecode(EngineContext* ctx);

// The operand stack: "not stack" / "stack over" at level 0 on misuse.
int32_t AdvStackPop(EngineContext* ctx);
void AdvStackPush(EngineContext* ctx, int32_t value);
// Stores the running command's result in R[result index].
void AdvResultSet(EngineContext* ctx, int32_t value);
// Writes value into TempMemory[index] for a command's var argument: -1 means "do not write" and
// is skipped silently; any other index outside 0..4095 gets a level-0 line naming command.
void AdvTempMemoryWrite(EngineContext* ctx, int32_t index, int32_t value, const char* command);
// Steps pc back over the running 12-byte command so it runs again next frame. 1, or 0 with
// nothing changed while a forced skip runs.
int AdvCommandRetry(EngineContext* ctx);

// Jumps to a label (code base + its offset).
void AdvScriptJumpLabel(EngineContext* ctx, int32_t label);

// Instructions one run may execute before the watchdog stops it (a script that never yields
// would otherwise hang the game inside one frame).
constexpr uint32_t kScriptRunWatchdog = 50000000;
// The limit in force (the fuzz harness lowers it so endless loops end quickly).
extern uint32_t ScriptRunWatchdog;
// A safety net beside the count, which stays the rule (same script, same stop): a run whose
// instructions are slow (each one logging, say) is also stopped after this much wall time,
// read every kScriptRunClockEvery instructions.
constexpr uint32_t kScriptRunTimeLimitMs = 250;
constexpr uint32_t kScriptRunClockEvery = 4096;
extern uint32_t ScriptRunTimeLimitMs;

// Registers a handler in the registration table; a duplicate code is logged and not replaced.
void CommandTableAdd(uint32_t code, CommandHandler handler);
// Number of registered codes (after AdvCommandRegisterAll).
size_t AdvCommandTableSize();
