// Background voices marked automatic pause while a voice whose name begins with their key plays
// and resume when voices end. A background voice paused by bgv_pause is left alone.
#include <vel/vel.h>

#include "audio/sound_frame.h"
#include "audio/voice.h"
#include "engine/engine_context.h"

void AdvBgvAutoPause(EngineContext* ctx, const char* voice_name) {
  for (BgvChannel& c : ctx->soundState.bgvChannels) {
    if (c.hSound == 0 || c.bAuto == 0 || c.nPaused != 0) continue;
    if (voice_name == nullptr)
      VelSoundPause(c.hSound, 0, 1000);
    else if (VoiceKeyMatches(c.szAutoKey, voice_name, true))
      VelSoundPause(c.hSound, 1, 100);
  }
}

int BgvChannelFindFree(EngineContext* ctx) {
  for (int i = 0; i < kBgvChannelCount; ++i)
    if (ctx->soundState.bgvChannels[i].hSound == 0) return i;
  return -1;
}
