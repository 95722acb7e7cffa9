// BGM ducking: while auto volume is on, a starting voice lowers the BGM to its ducked level.
#include <climits>

#include <vel/vel.h>

#include "audio/voice.h"
#include "engine/engine_context.h"

void AdvBgmDuckApply(EngineContext* ctx, int on) {
  const SoundState& s = ctx->soundState;
  const BgmAutoVolume& a = s.bgmAutoVolume;
  if (!a.bOn) return;
  const int32_t bgm = s.nVolume[kVolBgm];
  const int32_t bgm_on = static_cast<int32_t>(s.bSoundOn[kVolBgm]);
  if (!on) {
    VelSoundSetVolume(static_cast<int32_t>(static_cast<uint32_t>(bgm) * static_cast<uint32_t>(bgm_on)), kSoundTypeBgm);
    return;
  }
  // The level product is formed as an integer, the rest in single precision (truncated).
  const int32_t product = static_cast<int32_t>(static_cast<uint32_t>(a.nLevel) * static_cast<uint32_t>(a.nMultiplier));
  const float v = static_cast<float>(product) * 0.01f * static_cast<float>(bgm);
  const int32_t level = !(v > -2147483648.0f) ? INT32_MIN : !(v < 2147483648.0f) ? INT32_MAX : static_cast<int32_t>(v);
  VelSoundSetVolume(static_cast<int32_t>(static_cast<uint32_t>(level) * static_cast<uint32_t>(bgm_on)), kSoundTypeBgm);
}
