// The player-name box.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct PlayerName {};

// Closes the name box when it is open.
void AdvNameBoxDestroy(EngineContext* ctx);
// The player name as stored (CP932, NUL-terminated; "" while none is kept).
const char* AdvPlayerNameGet(EngineContext* ctx);
