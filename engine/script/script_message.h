// The engine-to-script message block: the engine posts numbered messages, and a handler label
// the script set with create_message reads them with get_message / get_message_param.
#pragma once

#include <cstdint>

struct EngineContext;

enum : int {
  kMessageWindowMode = 0,  // the window-mode key was pressed
  kMessageSkipStopped = 1, // skip stopped at an unread line or was refused
  kMessageSelect = 2,      // a choice block was built (0) or decided (1)
};

// Sets slot `slot` (0-7) with its parameter and the pending flag; another slot is logged and
// dropped.
void AdvScriptMessagePost(EngineContext* ctx, int slot, int32_t param);

// The frame's message dispatch: when a handler is set and a message is pending (and no
// background block owns pc), pushes {pc, 2}, jumps to the handler, clears pending and runs the
// interpreter. 1 when the handler ran (the frame ends there), else 0.
int AdvScriptMessageDispatch(EngineContext* ctx);
