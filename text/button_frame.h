// The per-frame button and hotkey polls of the script step.
#pragma once

struct EngineContext;

// Turns this frame's button clicks, hovers and leaves into jumps. Nonzero when one reacted
// (pc then stands at its label).
int AdvButtonFrame(EngineContext* ctx);
// The hotkey slots' poll. Nonzero when a hotkey reacted (pc at its label).
int AdvSystemButtonFrame(EngineContext* ctx);
// Zeroes the 32 hotkey slots (a ret with nowhere to return to).
void SystemButtonClearAll(EngineContext* ctx);
