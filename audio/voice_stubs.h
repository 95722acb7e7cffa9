// Voice calls the message window makes before the voice module exists: the three calls log once
// that voices are not built yet and do nothing else; the switch is the sound state's.
#pragma once

#include <cstdint>

struct EngineContext;

// Ends the voice call and releases channels 0..7 (-1) or one channel.
void AdvVoiceChannelRelease(EngineContext* ctx, int32_t channel);
// Ends a voice call whose voices have stopped.
void AdvVoiceCallEnd(EngineContext* ctx);
// Plays a voice file on a channel; 1 when it plays (0 until voices are built).
int AdvVoicePlay(EngineContext* ctx, int32_t slot, const char* name, uint32_t flags, int32_t fade, int32_t skipCheck);
// The voice-cut switch (enable_voice_cut): a line's end or a voiceless line stops the voice.
void AdvVoiceCutSet(EngineContext* ctx, int32_t on);
int32_t AdvVoiceCutGet(EngineContext* ctx);
