// Stand-in for the sound-effect module's play of a loaded channel, so the sound section works
// before that module exists; the module's own definition replaces this file.
#include "engine/engine_context.h"
#include "graphics/action_sections.h"
#include <vel/vel.h>

void AdvSeChannelActionPlay(EngineContext* ctx, int32_t channel, uint32_t loop, uint32_t fade, uint32_t ms) {
  if (channel < 0 || channel >= kSeChannelCount) {
    VelDebugPrintf(0, 0, "se channel over [%d]", channel);
    return;
  }
  SeChannel& c = ctx->soundState.seChannels[channel];
  if (loop) c.dwFlags |= 0x01;
  if (fade) {
    c.dwFlags |= 0x04;
    VelSoundPlayFade(c.hSound, static_cast<int>(loop), static_cast<int>(ms));
  } else {
    VelSoundPlay(c.hSound, static_cast<int>(loop));
  }
}
