// The 16 rotating string variables. Plain data: zero is the initial state.
#pragma once

#include <cstdint>

constexpr int kStringSlotCount = 16;
constexpr int kStringSlotBytes = 2047;

struct StringVariableBlock {
  char szSlots[kStringSlotCount][kStringSlotBytes];
  int32_t nRotation;  // the slot the next `string` fills
};

struct EngineContext;

// The slot a string value names: 0x10000000 | slot (0-15). The shared empty string for
// 0x1FFFFFFF, 0x0FFFFFFF and anything out of range (logged). Never null.
const char* AdvStringVariableGet(EngineContext* ctx, uint32_t value);
// True for 0x10000000 | n values (including the shared empty string 0x1FFFFFFF).
inline bool AdvStringRefIs(uint32_t value) { return (value & 0xF0000000u) == 0x10000000u; }
