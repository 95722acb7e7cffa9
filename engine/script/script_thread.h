// The script thread: one label run every frame beside the main script.
#pragma once

struct EngineContext;

// The thread pass of the script step: when the thread is active and enabled, starts it when
// its running count is 0 (push {pc, 3}, jump to the entry), then runs the interpreter with
// ScriptPassId 1. Returns AdvScriptRun's result, or 1 when the thread is not running.
int AdvScriptThreadPass(EngineContext* ctx);
