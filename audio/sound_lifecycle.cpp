// Engine init, reset and uninit of the sound channels.
#include <cstdio>
#include <cstring>

#include "audio/sound_state.h"
#include "engine/engine_context.h"

void AdvSeChannelsRelease(EngineContext* ctx) {
  // Held effects go too, unlike in AdvSeFrame.
  for (SeChannel& c : ctx->soundState.seChannels) {
    VelSoundRelease(c.hSound);
    c = {};
  }
  // A wait on a released channel would make the next effect command after a load do nothing.
  ctx->soundState.nSeWaitChannel = 0;
}

void AdvBgmReleaseAll(EngineContext* ctx) {
  SoundState& s = ctx->soundState;
  for (BgmChannel& c : s.bgmChannels) {
    VelSoundRelease(c.hSound);
    c = {};
  }
  // Undoes any ducking left by a voice; a muted BGM gives 5000 * 0 = 0.
  VelSoundSetVolume(s.nVolume[kVolBgm] * static_cast<int32_t>(s.bSoundOn[kVolBgm]), kSoundTypeBgm);
}

void AdvVoiceStateRelease(EngineContext* ctx) {
  SoundState& s = ctx->soundState;
  for (BgvChannel& c : s.bgvChannels) {
    VelSoundRelease(c.hSound);
    c = {};
    // Clearing the whole record also wipes the enable word, so it has to be set again.
    c.bEnable = 1;
  }
  for (VoiceChannel& c : s.voiceChannels) {
    VelSoundRelease(c.hSound);
    c = {};
  }
  s.dwVoiceWaitMask = 0;
  for (AutopanEntry& e : s.autopan) e = {};
}

void AdvVoiceHeroProbe(EngineContext* ctx) {
  (void)ctx;
  bHeroVoicePresent = 0;
  // One sample file decides for all hero voices: 0001 is tried as .ogg, then as .wav, and the
  // first that opens ends the search.
  for (int i = 0; SoundExtensionList[i] != nullptr; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "VO_SORAHIKOKU0001%s", SoundExtensionList[i]);
    int f = VelFileCreate(name, nullptr);
    // Handle 0 counts as an opened file; only negative values are failures.
    if (f >= 0) {
      VelFileClose(f);
      bHeroVoicePresent = 1;
      break;
    }
  }
  // Set to 13 whether or not the sample was found.
  nHeroPrefixLength = static_cast<int>(std::strlen("VO_SORAHIKOKU"));
}

void AdvBgvChannelsInit(EngineContext* ctx) {
  for (BgvChannel& c : ctx->soundState.bgvChannels) {
    c = {};
    c.bEnable = 1;
  }
}

void** AdvSoundDebugView(EngineContext* ctx, int which) {
  SoundState& s = ctx->soundState;
  // Both pointers are refreshed on each call, whatever the view. The caller gets the address of
  // the pointer field inside the state, not of the table itself.
  s.lpSeTable = s.seChannels;
  s.lpBgmTable = s.bgmChannels;
  if (which == 0) return reinterpret_cast<void**>(&s.lpSeTable);
  if (which == 1) return reinterpret_cast<void**>(&s.lpBgmTable);
  return nullptr;
}
