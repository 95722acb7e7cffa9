// BGM volume fades: stepped by the frame upkeep while a fade runs (the BGM commands start them).
#include "audio/sound_frame.h"

void AdvBgmFadeStep(EngineContext* ctx, int channel) {
  (void)ctx;
  (void)channel;
}
