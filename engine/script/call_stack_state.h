// The memory stack, the script thread and the script's message block.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct CallStackState {};

struct ScriptThread {};

struct ScriptMessageBlock {};

// Runs the last-process routine when the script set one (at the root task's end).
void AdvLastProcessRun(EngineContext* ctx);
