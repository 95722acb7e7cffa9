// Script layers, and the msp_wait layer with the run effect's start and duration.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct LayerRecord {};

struct LayerRunState {};

void AdvLayerReleaseAll(EngineContext* ctx);
