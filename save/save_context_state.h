// The save context: thumbnail settings and pixels, the two snapshot buffers, save-point state.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct SaveContext {};

// Allocates the thumbnail and snapshot buffers; 0 when out of memory (nothing left allocated).
int AdvSaveContextInit(EngineContext* ctx);

void AdvSaveContextUninit(EngineContext* ctx);
