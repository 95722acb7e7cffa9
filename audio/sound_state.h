// The sound record: effect, BGM, voice and background-voice channels, volumes, voice settings.
// Plain data: zero is the initial state.
#pragma once

struct EngineContext;

struct SoundState {};

// Releases and clears the sound-effect channels.
void AdvSeChannelsRelease(EngineContext* ctx);

void AdvBgmReleaseAll(EngineContext* ctx);

void AdvVoiceStateRelease(EngineContext* ctx);

// Probes for the hero voice files.
void AdvVoiceHeroProbe(EngineContext* ctx);

// Clears the background-voice channels with their enable word set.
void AdvBgvChannelsInit(EngineContext* ctx);

// Address of the debug view pointer of the effect channel table (which 0) or the BGM channel
// table (which 1); nullptr while there is none.
void** AdvSoundDebugView(EngineContext* ctx, int which);
