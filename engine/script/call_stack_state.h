// The memory stack, the script thread and the script's message block.
// Plain data: zero is the initial state.
#pragma once

#include <cstdint>

struct EngineContext;

constexpr int kMemoryStackSlots = 32;
constexpr int kMemoryStackWords = 256;
constexpr int kMessageSlots = 8;

struct CallStackState {
  int32_t MemoryStack[kMemoryStackSlots][kMemoryStackWords];
  int32_t nMemoryStackDepth;
};

struct ScriptThread {
  uint32_t bActive;
  uint32_t bEnabled;
  int32_t nRunning;
  uint32_t dwEntryOffset;  // code-base relative
  int32_t nLabel;
};

struct ScriptMessageSlot {
  uint32_t bFlag;
  int32_t nParam;
};

struct ScriptMessageBlock {
  uint32_t bPending;
  uint32_t dwHandlerOffset;  // code-base relative, 0 = none
  ScriptMessageSlot slots[kMessageSlots];
};

// The memory stack keeps copies of TempMemory words 0-255: push (depth below 32, else "push
// memory stack over") and pop (depth above 0, else "pop memory stack none").
void AdvMemoryStackPush(EngineContext* ctx);
void AdvMemoryStackPop(EngineContext* ctx);

// Runs the last-process routine when the script set one (at the root task's end).
void AdvLastProcessRun(EngineContext* ctx);
