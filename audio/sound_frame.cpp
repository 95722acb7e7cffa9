// Empty until the sound channels are built: the engine frame calls these in its order.
#include "audio/sound_frame.h"

void AdvSeFrame(EngineContext* ctx) { (void)ctx; }

void AdvBgmFrame(EngineContext* ctx) { (void)ctx; }

void AdvVoiceFrame(EngineContext* ctx) { (void)ctx; }

int AdvVoiceLoadBusyIs(EngineContext* ctx) {
  (void)ctx;
  return 0;
}

int AdvVoicePlayingIs(EngineContext* ctx) {
  (void)ctx;
  return 0;
}
