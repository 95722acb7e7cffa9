// BGM volume fades: stepped by the frame upkeep while a fade runs, started by
// bgm_set_volume_users. The fade-in times of the play commands.
#include "audio/bgm_commands.h"
#include "audio/sound_frame.h"
#include "audio/sound_state.h"
#include "engine/engine_context.h"

namespace {

int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
int32_t Times100(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * 100u); }

// Truncation toward zero, held inside int32.
int32_t Trunc(float v) {
  if (!(v > -2147483648.0f)) return INT32_MIN;
  if (!(v < 2147483648.0f)) return INT32_MAX;
  return static_cast<int32_t>(v);
}

}  // namespace

uint32_t AdvBgmFadeInTime(uint32_t flags, int32_t time, uint32_t skip_flags) {
  uint32_t t = time < 0 ? 0u : static_cast<uint32_t>(time);
  uint32_t fade = (flags & 4u) * t;
  return skip_flags != 0 ? fade >> 4 : fade;
}

int32_t AdvBgmFadeVolumeNow(const BgmChannel& c) {
  if ((c.dwFlags & kBgmFlagVolumeFade) == 0) return c.nVolume;
  uint32_t elapsed = VeltimeGetTime() - c.dwFadeStart;
  if (elapsed >= c.dwFadeTime) return Add(c.nVolume, c.nFadeDelta);
  return Add(Trunc(static_cast<float>(elapsed) / static_cast<float>(c.dwFadeTime) * static_cast<float>(c.nFadeDelta)),
             c.nVolume);
}

void AdvBgmFadeStep(EngineContext* ctx, int channel) {
  if (channel < 0 || channel >= kBgmChannelCount) return;
  BgmChannel& c = ctx->soundState.bgmChannels[channel];
  uint32_t elapsed = VeltimeGetTime() - c.dwFadeStart;
  if (elapsed >= c.dwFadeTime) {
    c.dwFlags &= ~kBgmFlagVolumeFade;
    c.nVolume = Add(c.nVolume, c.nFadeDelta);
    VelSoundSetVolumeChannel(c.hSound, Times100(c.nVolume));
    return;
  }
  // nVolume stays at the start value until the end.
  VelSoundSetVolumeChannel(c.hSound, Times100(AdvBgmFadeVolumeNow(c)));
}
