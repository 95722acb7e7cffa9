// The sound block of system.dat (2,944 bytes): one layout for reading and writing, the
// defaults, and the volumes handed to VEL afterwards.
#pragma once

#include "audio/sound_state.h"

constexpr size_t kSoundSettingsBytes = 2944;

// The 13 pieces in file order. The file keeps the background-voice volume before the voice
// volume, the reverse of SoundState's order.
template <class IO>
void SoundSettingsLayout(IO& io, SoundState& s) {
  for (int32_t* v : {&s.nVolume[kVolMaster], &s.nVolume[kVolBgm], &s.nVolume[kVolBgv], &s.nVolume[kVolVoice],
                     &s.nVolume[kVolSe0], &s.nVolume[kVolSe1], &s.nVolume[kVolSe2]})
    io.Field(*v);
  for (uint32_t* v : {&s.bSoundOn[kVolMaster], &s.bSoundOn[kVolBgm], &s.bSoundOn[kVolBgv], &s.bSoundOn[kVolVoice],
                      &s.bSoundOn[kVolSe0], &s.bSoundOn[kVolSe1], &s.bSoundOn[kVolSe2]})
    io.Field(*v);
  io.Field(s.bgmAutoVolume.bOn);
  io.Field(s.bgmAutoVolume.nLevel);
  io.Field(s.bgmAutoVolume.nMultiplier);
  io.Field(s.bVoiceCut);
  io.Field(s.bVoiceCategoryOn);
  for (VoiceCategory& c : s.voiceCategories) {
    io.Field(c.bInit);
    io.Field(c.bEnable);
    io.Field(c.nVolume);
    io.Field(c.szKey, sizeof c.szKey);
  }
  VoiceCategory& d = s.defaultVoiceCategory;
  io.Field(d.bInit);
  io.Field(d.bEnable);
  io.Field(d.nVolume);
  io.Field(d.szKey, sizeof d.szKey);
  io.Field(s.bAutopanOn);
  io.Field(s.nAutopanRange);
}

// After a read: keys end within their field; master, then BGM, voice and the three SE kinds
// go to VEL (the background-voice volume does not).
void AdvSoundSettingsApply(SoundState* s);
// The defaults of a fresh system.dat, with the voice_call table cleared, handed to VEL.
void AdvSoundSettingsDefaults(SoundState* s);
