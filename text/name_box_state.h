// The player-name box.
// Plain data: zero is the initial state.
#pragma once

#include <cstdint>

struct EngineContext;

constexpr int kPlayerNameBytes = 32;

// The accepted player name; saved with every save point.
struct PlayerName {
  char szPlayerName[kPlayerNameBytes];
  int32_t nNameLength;
  uint32_t bNameChanged;
};

// Closes the name box when it is open.
void AdvNameBoxDestroy(EngineContext* ctx);
// The player name as stored (CP932, NUL-terminated; "" while none is kept).
const char* AdvPlayerNameGet(EngineContext* ctx);
