// Group 0x16: apply the display queue, under a screen effect (run), without one
// (run_no_wait), or collected into one (run_stack); and the forced cover of a history skip.
#pragma once

struct EngineContext;

int AdvCmdRun(EngineContext* ctx);
int AdvCmdRunNoWait(EngineContext* ctx);
int AdvCmdRunStack(EngineContext* ctx);

// Covers the screen with black on layer 65 and applies the queue at once, each transition
// over its own time.
void AdvRunNoWaitForce(EngineContext* ctx);
