// Voice playback: starting a voice or a .mix list in the voice channels, the per-character
// volume, the auto-pan, the voice waits and the voice_call hooks around a line's voice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/sound_state.h"

struct EngineContext;

// Voice flags (voice_play and AdvVoicePlay).
enum : uint32_t {
  kVoiceFlagLoop = 0x01,
  kVoiceFlagWait = 0x02,
  kVoiceFlagFadeIn = 0x04,
  kVoiceFlagPlayWhileSkipping = 0x08,
  kVoiceFlagNoCategory = 0x40,
  kVoiceFlagNoAutopan = 0x80,
  kVoiceFlagNoDuck = 0x100,
};

// The voice channels a line or a list may use (channel 8 only by an explicit slot).
constexpr int kVoiceLineChannels = 8;
// The constant prefix of the player character's voices.
constexpr const char* kHeroVoicePrefix = "VO_SORAHIKOKU";

// A .mix list: up to eight voice names, entry i for channel i ("" = not opened).
constexpr int kMixRecordBytes = 32;
struct VoiceMixList {
  char szName[kVoiceLineChannels][kSoundNameBytes + 1];
};
// Reads the records of a list's bytes: 32-byte records from the start while bytes remain, at
// most eight; a short record is skipped, an all-zero one stays empty. Names are upper-cased
// (ASCII only; a byte of 0x80 or more takes the next byte with it unchanged).
void VoiceMixParse(const uint8_t* data, size_t size, VoiceMixList* out);
// Opens "<name>.mix"; 1 with the list filled, 0 when there is none.
int VoiceMixLoad(const char* name, VoiceMixList* out);

// 0 not played, 1 not played while skipping but counts as played, 2 playing.
int AdvVoicePlay(EngineContext* ctx, int slot, const char* name, uint32_t flags, int fade, int skip_check);
// voice_call end hook, then release and clear channel slot (-1: 0..7), then the background
// voices resume.
void AdvVoiceChannelRelease(EngineContext* ctx, int slot);
// 1 when a voice of channels 0..7 can be heard.
int AdvVoiceAudibleIs(EngineContext* ctx);
// 0 when no voice wait is pending; else serves it and returns 1 (the command ends at once).
int AdvVoiceWaitPoll(EngineContext* ctx);
// The volume and pan a channel's voice gets before it starts (per-character volume unless
// flag 0x40, auto-pan unless 0x80).
void AdvVoiceChannelPrepare(EngineContext* ctx, int channel, const char* name, uint32_t flags);
// The per-character channel volume of a voice name.
void AdvVoiceCategoryApply(EngineContext* ctx, VelHandle h, const char* name);
// 1 and *state filled from the first auto-pan entry whose key begins the name; else 0 and
// *state zeroed.
int AutopanEntryFind(const SoundState* s, const char* name, AutopanState* state);
// First of channels 0..7 without a sound, or -1.
int VoiceChannelFindFree(const SoundState* s);
// The category entry (-1: the default), nullptr outside -1..63.
VoiceCategory* VoiceCategoryEntryGet(SoundState* s, int index);
// 1 when the voice name counts for the per-character volume.
int VoiceCharacterNameIs(const char* name);
// 1 when key (non-empty unless empty_matches) begins name, ASCII case ignored.
int VoiceKeyMatches(const char* key, const char* name, bool empty_matches);

// voice_call hooks, matched against the current line's voice.
int VoiceCallFind(EngineContext* ctx);
void AdvVoiceCallStart(EngineContext* ctx);
void AdvVoiceCallEnd(EngineContext* ctx);

// The voice-cut switch (enable_voice_cut): a line's end or a voiceless line stops the voice.
void AdvVoiceCutSet(EngineContext* ctx, int32_t on);
int32_t AdvVoiceCutGet(EngineContext* ctx);
// Nested voice_call routines deeper than this are refused.
constexpr int kVoiceCallNestMax = 8;

// The word voice_check_enable sets: voice files that fail to open are logged.
uint32_t& AdvVoiceFileCheck(EngineContext* ctx);

// BGM ducking while a voice plays (only while auto volume is on).
void AdvBgmDuckApply(EngineContext* ctx, int on);
