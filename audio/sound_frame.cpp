// The sound upkeep of the engine frame: ended channels are freed, the BGM fades stepped, the
// voices' auto-pan moved and the BGM volume restored once no voice plays.
#include "audio/sound_frame.h"

#include <cstring>

#include "audio/sound_state.h"
#include "engine/engine_context.h"

void AdvSeFrame(EngineContext* ctx) {
  for (SeChannel& c : ctx->soundState.seChannels) {
    // A held effect can sit loaded without playing, as after AdvSeBlockRead, so the playing test
    // alone would release it.
    if (c.hSound == 0 || (c.dwFlags & kSeFlagHeld) || VelSoundPlayIs(c.hSound)) continue;
    VelSoundRelease(c.hSound);
    c = {};
  }
}

void AdvBgmFrame(EngineContext* ctx) {
  for (int i = 0; i < kBgmChannelCount; ++i) {
    BgmChannel& c = ctx->soundState.bgmChannels[i];
    // A channel opened but not yet started does not play either, and would otherwise be freed as
    // ended.
    if (c.hSound == 0 || (c.dwFlags & kBgmFlagNotStarted)) continue;
    if (!VelSoundPlayIs(c.hSound)) {
      VelSoundRelease(c.hSound);
      c = {};
    } else if (c.dwFlags & kBgmFlagVolumeFade) {
      AdvBgmFadeStep(ctx, i);
    }
  }
}

void AdvVoiceFrame(EngineContext* ctx) {
  if (AdvVoiceLoadingIs()) return;
  SoundState& s = ctx->soundState;
  bool playing = false;
  for (int i = 0; i < kVoiceChannelCount; ++i) {
    VoiceChannel& v = s.voiceChannels[i];
    if (v.hSound == 0) continue;
    if (VelSoundPlayIs(v.hSound)) {
      // Channel 8 counts here as well, so a voice in it also holds back the BGM volume restore
      // below.
      playing = true;
      if (s.bAutopanOn && v.autopan.nState == 2) AdvVoicePanUpdate(ctx, i);
      continue;
    }
    if (i < 8) AdvBgvAutoPause(ctx, nullptr);
    VelSoundRelease(v.hSound);
    // Only the handle is cleared; the auto-pan state stays behind, unused while the handle is 0.
    v.hSound = 0;
  }
  // Nothing remembers whether the volume was lowered, so this is set again on each frame without a
  // voice.
  if (!playing && s.bgmAutoVolume.bOn)
    VelSoundSetVolume(s.nVolume[kVolBgm] * static_cast<int32_t>(s.bSoundOn[kVolBgm]), kSoundTypeBgm);
  for (BgvChannel& b : s.bgvChannels) {
    if (b.hSound == 0 || VelSoundPlayIs(b.hSound) || (b.dwFlags & kBgvFlagLoop) || b.bAuto || b.nPaused) continue;
    VelSoundRelease(b.hSound);
    // Handle, file id, flags and reserved bytes make 4 + 4 + 4 + 36 = 48, so the enable word,
    // pause count, auto word and key survive.
    std::memset(&b, 0, kBgvReapBytes);
  }
}

int AdvVoiceLoadBusyIs(EngineContext* ctx) {
  (void)ctx;
  return AdvVoiceLoadingIs();
}
