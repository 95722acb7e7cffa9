// The per-frame sound upkeep and the voice queries of the waits.
#pragma once

struct EngineContext;

// Releases ended sound-effect channels that are not held.
void AdvSeFrame(EngineContext* ctx);
// Releases ended BGM channels (not those opened but not started) and steps the fades.
void AdvBgmFrame(EngineContext* ctx);
// Auto-pan, ended voices (with the background-voice resume), the BGM volume restore when no
// voice plays, ended background voices. Does nothing while the voice worker loads.
void AdvVoiceFrame(EngineContext* ctx);
// Nonzero while the voice worker loads a voice (the voice upkeep waits for it).
int AdvVoiceLoadBusyIs(EngineContext* ctx);
// Nonzero while a voice channel 0..7 plays.
int AdvVoicePlayingIs(EngineContext* ctx);

// One step of a BGM channel's volume fade.
void AdvBgmFadeStep(EngineContext* ctx, int channel);
// Moves a playing voice's pan after its auto-pan target.
void AdvVoicePanUpdate(EngineContext* ctx, int channel);
// Pauses (voice name given) or resumes (nullptr) the background voices that pause
// automatically for a matching voice.
void AdvBgvAutoPause(EngineContext* ctx, const char* voice_name);
// The first background-voice slot without a sound, -1 when all eight are busy.
int BgvChannelFindFree(EngineContext* ctx);
