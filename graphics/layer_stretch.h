// stretch_layer's apply (slot 0, kind 8): another layer stretched into the layer's picture.
#pragma once

struct LayerRecord;

// Not built yet: 1, logged once at level 16.
int AdvLayerStretch(LayerRecord* record, int slot);
