// The script call stack (sub-list 2 of the engine list), the thread-resume list (sub-list 3)
// and the script-point stack.
#pragma once

#include <cstdint>

struct EngineContext;

enum : int {
  kEngineListDisplayQueue = 1,
  kEngineListCallStack = 2,
  kEngineListThreadResume = 3,
};

enum : uint32_t {
  kDataEntryGosub = 0,    // returns within the same run
  kDataEntryClick = 1,    // button click, hotkey: returns and yields
  kDataEntryHandler = 2,  // message handler, last process, voice_call: returns and yields
  kDataEntryThread = 3,   // the script thread's start: returns, yields, running count - 1
};

struct DataEntry {
  uint32_t dwOffset;  // return offset from the image start
  uint32_t dwKind;
};

// Deepest call stack kept; a push beyond it is refused like an allocation failure.
constexpr int kCallStackMax = 4096;

// Pushes {offset, kind} on sub-list `sub` (call stack by default). 1, or 0 when the record
// could not be had (logged "[%d]memory allocate error DataEntry").
int AdvDataEntryPush(EngineContext* ctx, uint32_t offset, uint32_t kind, int sub = kEngineListCallStack);
// The ret instruction.
void AdvScriptReturn(EngineContext* ctx);
// 1 when a thread pass runs (a kind-3 entry is on the call stack).
int AdvThreadCallIs(EngineContext* ctx);
// Frees every entry of the call stack and the resume list.
void AdvCallStackClear(EngineContext* ctx);

// 1 when the code-base relative offset names a code word inside the script image; otherwise
// logs "[pc]<what> : offset <n> outside the script" (level 0) and returns 0.
int AdvCodeOffsetCheck(EngineContext* ctx, uint32_t offset, const char* what);

// Script points park the interpreter: pushes pc (-1 when full), pops the top (0 when empty).
// Both do nothing (0) while a forced skip runs.
int32_t AdvScriptPointPush(EngineContext* ctx);
uint32_t AdvScriptPointPop(EngineContext* ctx);
