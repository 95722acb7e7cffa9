#include "graphics/layer_stretch.h"

#include <atomic>

#include <vel/vel.h>

int AdvLayerStretch(LayerRecord* record, int slot) {
  (void)record;
  (void)slot;
  static std::atomic<bool> noted{false};
  if (!noted.exchange(true, std::memory_order_relaxed))
    VelDebugPrintf(16, 0, "stretch_layer slots are recorded but not applied yet");
  return 1;
}
