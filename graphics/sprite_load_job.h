// sp_load: pictures loaded on VEL's work thread and attached to their layer on the thread that
// runs the script. The job only loads and leaves its sprite in the layer's completion slot;
// the attach (at the start of each frame and in the waits) writes the layer.
#pragma once

struct EngineContext;

// Takes a finished load into its layer when it still belongs there (same load generation, the
// layer still waiting); a stale or unwanted sprite is released.
void AdvSpriteLoadAttach(EngineContext* ctx, int layer);
void AdvSpriteLoadAttachAll(EngineContext* ctx);
// Attaches, sleeping 1 ms at a time up to 3000 times, until the layer no longer waits for a
// load. Returns the number of sleeps.
int AdvSpriteLoadWaitCount(EngineContext* ctx, int layer);
// True while the layer waits for an sp_load picture.
bool AdvSpriteLoadPendingIs(EngineContext* ctx, int layer);
// Any layer's load still on the work thread or finished and not yet attached.
bool AdvSpriteLoadAnyPendingIs();
