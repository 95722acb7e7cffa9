// The deferred display queue (sub-list 1 of the engine list), applied by run and reset.
#pragma once

struct EngineContext;

// Applies every queued display record in order and frees them.
void AdvDisplayQueueApply(EngineContext* ctx);
