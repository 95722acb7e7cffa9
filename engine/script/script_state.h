// The interpreter's regions: operand stack, registers, variable memories, frame array, the script runner.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct ScriptState {};

// Fills the command table from the command catalogues.
void AdvCommandRegisterAll();

// Resets the engine to the state at the script's start.
void AdvScriptReset(EngineContext* ctx);

// Points ctx->debugViews at the variable memories.
void AdvScriptDebugViewsFill(EngineContext* ctx);
