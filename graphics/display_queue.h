// The deferred display queue (sub-list 1 of the engine list), applied by run and reset.
#pragma once

#include <cstdint>

struct EngineContext;

// A queued display change: a code and ten argument words (only the first three are used).
struct DisplayCommand {
  uint32_t dwCode;
  uint32_t dwArg[10];
};

enum : uint32_t {
  kDisplayReleaseSprite = 0x30005,  // w1 sprite handle: VelSpriteRelease
};

// Appends a copy of the command. 1, or 0 (logged with the code) when memory is short: the
// command is lost and the caller goes on.
int AdvDisplayQueuePush(EngineContext* ctx, const DisplayCommand* cmd);
// Applies every queued display record in order and frees them.
void AdvDisplayQueueApply(EngineContext* ctx);
