// Raster fx are not built yet, so no layer can hold a slot; one that does is reported once
// rather than freed by guesswork.
#include "graphics/fx_slot.h"

#include <atomic>

#include <vel/vel.h>

void AdvFxSlotRelease(FxSlot* slot) {
  static std::atomic<bool> reported{false};
  if (slot != nullptr && !reported.exchange(true)) VelDebugPrintf(16, 0, "fx slot release: not built");
}
