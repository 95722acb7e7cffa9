// Background voices that pause while a matching voice plays. Not built yet: a call logs once.
#include <atomic>

#include <vel/vel.h>

#include "audio/sound_frame.h"

void AdvBgvAutoPause(EngineContext* ctx, const char* voice_name) {
  (void)ctx;
  (void)voice_name;
  static std::atomic<bool> logged{false};
  if (!logged.exchange(true)) VelDebugPrintf(16, 0, "bgv auto pause: not built yet; background voices are left as they are");
}
