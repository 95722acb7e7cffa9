// The per-frame layer update, and whether a VEL transition is running.
#pragma once

struct EngineContext;

// Moves shaking layers, ends finished transitions, makes child layers follow their parents.
void AdvLayerUpdate(EngineContext* ctx);
// Nonzero while a VEL screen transition runs (VelEffectIs).
int AdvVelEffectIs();
