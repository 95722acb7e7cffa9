// Button groups and the system button (hotkey) slots.
// Plain data: zero is the initial state.
#pragma once

#include <cstdint>

struct EngineContext;

// The words the engine frame reads so far; the button module adds the groups and hotkey slots.
struct ButtonManager {
  uint8_t bReleaseMode;     // decide keys act on release instead of on press
  uint32_t dwInvalidStart;  // when the input-invalid time began
  uint32_t dwInvalidTime;   // its length in ms; 0 = input accepted, 0xFFFFFFFF = until a wait ends
  uint32_t bRunSkip;        // the script step polls neither buttons nor hotkeys
};

void AdvButtonReleaseAll(EngineContext* ctx);

struct DisplayCommand;
// Applies a queued button display record (0x80003, 0x80004, 0x80005, 0x8000d).
void AdvButtonDisplayApply(EngineContext* ctx, const DisplayCommand* cmd);
