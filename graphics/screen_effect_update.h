// The screen-effect step of the script step (shake, flash, snow, petals, raster fx).
#pragma once

struct EngineContext;

// Steps every active screen effect. Nonzero when a flash ended this frame: the rest of the
// script step waits for the next frame.
int AdvEffectUpdate(EngineContext* ctx);
