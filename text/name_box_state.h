// The player-name box.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct PlayerName {};

// Closes the name box when it is open.
void AdvNameBoxDestroy(EngineContext* ctx);
