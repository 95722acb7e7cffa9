// The per-frame side of the action contexts.
#pragma once

struct EngineContext;

// Runs every active action context for this frame.
void AdvActionFrame(EngineContext* ctx);
// Nonzero while a context runs in sync_run mode (it holds the script step back).
int AdvActionSyncRunIs(EngineContext* ctx);
// Ends and empties the contexts marked by set_action_clear.
void AdvActionClearApply(EngineContext* ctx);
