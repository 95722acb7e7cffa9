// The raster-fx slot a layer may hold.
#pragma once

struct FxSlot;

// Releases a layer's fx slot (nullptr is ignored).
void AdvFxSlotRelease(FxSlot* slot);
