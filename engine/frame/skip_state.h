// The skip and advance state every waiting command consults.
#pragma once

#include <cstdint>

struct EngineContext;

// SkipFlags bits.
enum : uint32_t {
  kSkipMode = 0x1,
  kSkipCtrl = 0x4,
  kSkipAdvance = 0x8,
  kSkipScene = 0x10,    // forced scene skip (reads as every bit but 0x20)
  kSkipHistory = 0x20,  // forced history skip (every bit but 0x10)
  kSkipForced = 0x30,
};
constexpr uint32_t kSkipFlagsScene = 0xFFFFFFDF;
constexpr uint32_t kSkipFlagsHistory = 0xFFFFFFEF;

// The current SkipFlags. During the main pass it also feeds the advance latch, so it is asked
// only where a caller needs the answer (repeated calls within one frame give the same result).
uint32_t isAdvSkipIs(EngineContext* ctx);

// True while retries and script points are suspended (scene or history skip).
inline bool AdvSkipForcedIs(uint32_t flags) { return (flags & kSkipForced) != 0; }

// The decide keys of this frame as the button manager reads them: released this frame in
// release mode, else pushed this frame.
uint32_t AdvDecideKeysOf(EngineContext* ctx);

// Click state shared by the skip query, the click waits and the line flow.
struct AdvanceLatchState {
  uint32_t dwArmed;
  uint32_t dwBits;
  uint32_t dwEnabled;
  uint32_t dwClickThrough;
};
extern AdvanceLatchState AdvanceLatch;
// Disarm: armed 0, bits 0, enabled 1.
void AdvAdvanceLatchDisarm();
// During the main pass: an armed latch takes `bits` in, a disarmed one is cleared. Other
// passes leave it alone.
void AdvAdvanceLatchOr(uint32_t bits);

// Set together when a no-wait line has finished revealing without an advance key down; a
// click wait then treats an advance key as the click already given.
extern uint8_t TextWaitFinished[2];
void AdvTextWaitFinishedClear();

// Accessors of the skip and auto words.
uint32_t AdvAutoModeGet(EngineContext* ctx);
// Begin-skip on/off; the latched-advance word starts empty either way.
void AdvBeginSkipSet(EngineContext* ctx, uint32_t value);
// The decide presses latched since begin-skip was set (0 while it is off).
uint32_t AdvLatchedAdvanceGet(EngineContext* ctx);
