// Waits, skip state and the advance latch of the engine frame.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct WaitState {};

// One engine frame (runs on the main thread inside VEL's frame loop).
void AdvEngineFrame(EngineContext* ctx);
