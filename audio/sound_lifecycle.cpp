// Empty until this module is built: the engine's init and uninit call it in their order.
#include "audio/sound_state.h"

void AdvSeChannelsRelease(EngineContext* ctx) { (void)ctx; }

void AdvBgmReleaseAll(EngineContext* ctx) { (void)ctx; }

void AdvVoiceStateRelease(EngineContext* ctx) { (void)ctx; }

void AdvVoiceHeroProbe(EngineContext* ctx) { (void)ctx; }

void AdvBgvChannelsInit(EngineContext* ctx) { (void)ctx; }

void** AdvSoundDebugView(EngineContext* ctx, int which) {
  (void)ctx;
  (void)which;
  return nullptr;
}
