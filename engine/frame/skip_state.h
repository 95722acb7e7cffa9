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

// The current SkipFlags. During the main pass it also feeds the advance latch.
uint32_t isAdvSkipIs(EngineContext* ctx);

// True while retries and script points are suspended (scene or history skip).
inline bool AdvSkipForcedIs(uint32_t flags) { return (flags & kSkipForced) != 0; }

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
