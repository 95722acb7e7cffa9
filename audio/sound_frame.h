// The per-frame sound upkeep and the voice queries of the waits.
#pragma once

struct EngineContext;

// Releases ended sound-effect channels that are not held.
void AdvSeFrame(EngineContext* ctx);
// Releases ended BGM channels and steps the fades.
void AdvBgmFrame(EngineContext* ctx);
// Auto-pan, ended voices (with the background-voice resume), the BGM volume restore when no
// voice plays, ended background voices.
void AdvVoiceFrame(EngineContext* ctx);
// Nonzero while the voice worker loads a voice (the voice upkeep waits for it).
int AdvVoiceLoadBusyIs(EngineContext* ctx);
// Nonzero while a voice channel 0..7 plays.
int AdvVoicePlayingIs(EngineContext* ctx);
