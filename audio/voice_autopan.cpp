// Auto-pan of playing voices: follows the image or step the voice's auto-pan entry names.
#include <climits>
#include <cstring>

#include <vel/vel.h>

#include "audio/sound_frame.h"
#include "audio/sound_state.h"
#include "engine/engine_context.h"
#include "graphics/graph_object.h"

void AdvVoicePanUpdate(EngineContext* ctx, int channel) {
  if (channel < 0 || channel >= kVoiceChannelCount) return;
  SoundState& s = ctx->soundState;
  VoiceChannel& ch = s.voiceChannels[channel];
  AutopanState& a = ch.autopan;
  int32_t pan;
  if (a.nMode != 0) {
    pan = SoundPanFromStep(&s, static_cast<int32_t>(a.dwTarget));
  } else {
    // The target comes from a script or a save file: an unknown object changes nothing.
    if (a.dwTarget > static_cast<uint32_t>(kGraphObjectLastUsable)) return;
    const GraphObject* obj = AdvGraphObjectGet(static_cast<int>(a.dwTarget));
    if (obj == nullptr || obj->hSprite == 0) return;
    VelSpriteInfo info;
    if (!VelSpriteGetInfo(obj->hSprite, &info)) return;
    float fx;
    std::memcpy(&fx, &info.dwWord[2], sizeof fx);
    // Truncated and held inside int32 (a far-off sprite would be undefined otherwise).
    const int32_t x = !(fx > -2147483648.0f) ? INT32_MIN : !(fx < 2147483648.0f) ? INT32_MAX : static_cast<int32_t>(fx);
    const int32_t half = static_cast<int32_t>(info.dwWord[7]) >> 1;
    pan = static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(half));
    pan = SoundPanFromX(&s, pan);
  }
  if (pan == a.nLastPan) return;
  a.nLastPan = pan;
  VelSoundSetPanChannel(ch.hSound, pan);
}
