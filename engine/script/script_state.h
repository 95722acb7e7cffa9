// The interpreter's regions: operand stack, registers, variable memories, frame array and the
// script runner. Plain data: zero is the initial state.
#pragma once

#include <atomic>
#include <cstdint>

struct EngineContext;

constexpr int kIntStackSize = 64;
constexpr int kRegisterCount = 255;
constexpr int kUserMemoryWords = 1024;
constexpr int kTempMemoryWords = 4096;
constexpr int kSystemMemoryWords = 1024;
constexpr int kFrameArrayWords = 512;
constexpr int kScriptPointMax = 32;
constexpr uint32_t kScriptCodeBase = 12;
constexpr uint32_t kInstructionBytes = 12;  // a call_command with its two words

// Script values.
constexpr uint32_t kValueNone = 0x0FFFFFFF;
constexpr uint32_t kStringRefBit = 0x10000000;
constexpr uint32_t kStringRefEmpty = 0x1FFFFFFF;

struct ScriptRunner {
  uint8_t* lpImage;          // Script.src as loaded (VelMemoryAlloc)
  uint32_t dwImageSize;
  uint32_t dwPc;             // byte offset of the next word
  uint32_t dwCodeBase;       // 12: labels are relative to it
  uint32_t dwRestartOffset;  // the start offset from the header
  uint32_t dwLastCode;       // last instruction word, or the command code of a call
  uint32_t dwLastProcessOffset;
  int32_t nBusy;             // nesting depth of AdvScriptRun
  uint32_t bYield;
  uint32_t bStop;            // shared with the work thread: access through std::atomic_ref
  uint32_t dwScriptPoints[kScriptPointMax];
  int32_t nScriptPointDepth;
  uint32_t dwInstructionOffset;  // offset of the instruction being executed
  // The image decoded once (AdvScriptImageDecode): a handler byte per word offset and the
  // jump targets, for the image and Point.dat they were made from. Null: every instruction
  // takes the full loop.
  uint8_t* lpDecode;
  const uint8_t* lpDecodedImage;
  uint32_t dwDecodedSize;
  const uint8_t* lpDecodedPoints;
  uint32_t dwDecodedPointsSize;
};

struct ScriptState {
  uint32_t dwScratch;  // immediates are copied here and their address handed out
  uint32_t dwSink;     // out-of-range operands read 0 from here; writes are dropped
  int32_t IntStack[kIntStackSize];
  int32_t RegisterFile[kRegisterCount];
  int32_t UserMemory[kUserMemoryWords];
  int32_t TempMemory[kTempMemoryWords];
  int32_t SystemMemory[kSystemMemoryWords];
  int32_t X;
  int32_t T;
  int32_t FrameArray[kFrameArrayWords];
  int32_t nIntStackCount;
  int32_t nResultIndex;
  ScriptRunner runner;
};

// The stop flag is shared with the work thread: every access goes through these.
inline std::atomic_ref<uint32_t> AdvScriptStopFlag(ScriptRunner& r) { return std::atomic_ref<uint32_t>(r.bStop); }
inline bool AdvScriptStopIs(ScriptRunner& r) { return AdvScriptStopFlag(r).load(std::memory_order_acquire) != 0; }

// Fills the command table from the command catalogue (duplicates are logged).
void AdvCommandRegisterAll();

// Resets the run state to the script's start conditions; the caller sets pc.
void AdvScriptReset(EngineContext* ctx);

// Points ctx->debugViews at the variable memories.
void AdvScriptDebugViewsFill(EngineContext* ctx);
