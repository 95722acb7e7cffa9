// stretch_layer: another layer's picture stretched over the layer's picture, recorded in image
// operation slot 0 (kind 8) so a restore stretches again.
#pragma once

struct EngineContext;
struct LayerRecord;

// Applies the stretch in `slot` of `record`: destination = word 2 (nDx), source = word 1
// (dwSource), parameter = word 3 (nDy). A destination or source outside 0..127 gives the range
// line and 0; an empty source does nothing; otherwise StretchImage and 1.
int AdvLayerStretch(EngineContext* ctx, const LayerRecord* record, int slot);

// stretch_layer (destination layer, source layer, parameter).
int AdvCmdStretchLayer(EngineContext* ctx);
