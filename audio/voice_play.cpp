// Starting voices: one voice in a given channel or a .mix list in channels 0..7, with the
// per-character volume, auto-pan, BGM ducking and background-voice pause around the start;
// the channel release, the voice queries and the voice wait.
#include <cstdio>
#include <cstring>

#include <vel/vel.h>

#include "audio/sound_frame.h"
#include "audio/voice.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/interpreter.h"

namespace {

// Loads voices into the channels of SoundState, sets them up and starts them, and later releases
// them or waits for their end. AdvVoicePlay first tries the name as a .mix list and otherwise
// loads one voice; either way a channel gets its handle, then AdvVoiceChannelPrepare sets volume
// and pan, and only then does it start. A handle of 0 marks a free channel throughout.
// dwVoiceWaitMask, one bit per channel, links a start that should be waited for with
// AdvVoiceWaitPoll.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Skip bits under which a voice start is only counted: skip mode, CTRL, scene, history.
constexpr uint32_t kSkipVoiceBits = 0x35;

void ChannelStart(VelHandle h, uint32_t flags, int fade) {
  const int loop = (flags & kVoiceFlagLoop) ? 1 : 0;
  if (flags & kVoiceFlagFadeIn)
    VelSoundPlayFade(h, loop, fade);
  else
    VelSoundPlay(h, loop);
}

void VoiceFileReadLog(EngineContext* ctx, const char* name) {
  if (AdvVoiceFileCheck(ctx)) VelDebugPrintf(0, 0, "voice file read : %.*s", static_cast<int>(strnlen(name, kSoundNameBytes)), name);
}

// The whole channel is reset along with the handle, so no auto-pan state outlives its voice.
void ChannelClear(VoiceChannel& ch) {
  VelSoundRelease(ch.hSound);
  ch = {};
}

// A context outside a root task (tools, tests) keeps the switch here.
uint32_t g_loose_voice_file_check;

}  // namespace

// Needs the handle already in the channel and must run before the start, so that the first sound
// has the right volume and pan.
void AdvVoiceChannelPrepare(EngineContext* ctx, int channel, const char* name, uint32_t flags) {
  SoundState& s = ctx->soundState;
  VoiceChannel& ch = s.voiceChannels[channel];
  ch.autopan = {};
  if (!(flags & kVoiceFlagNoCategory)) AdvVoiceCategoryApply(ctx, ch.hSound, name);
  if (!(flags & kVoiceFlagNoAutopan) && s.bAutopanOn && AutopanEntryFind(&s, name, &ch.autopan))
    AdvVoicePanUpdate(ctx, channel);
}

// The switch lives in the root task only if this very context belongs to it. Returning a reference
// lets voice_check_enable write through the same choice that readers make.
uint32_t& AdvVoiceFileCheck(EngineContext* ctx) {
  auto* root = static_cast<RootTaskData*>(VelTaskGetTaskData(0));
  if (root != nullptr && &root->ctx == ctx) return root->dwVoiceCheckEnable;
  return g_loose_voice_file_check;
}

// The key is a prefix and ASCII case is ignored: key "vo01" matches "VO01_003", but not "VO0". An
// empty key gives whatever the caller asked for.
int VoiceKeyMatches(const char* key, const char* name, bool empty_matches) {
  const size_t n = strnlen(key, kSoundNameBytes);
  if (n == 0) return empty_matches ? 1 : 0;
  for (size_t i = 0; i < n; ++i) {
    if (name[i] == 0 || AsciiUpper(name[i]) != AsciiUpper(key[i])) return 0;
  }
  return 1;
}

int VoiceCharacterNameIs(const char* name) {
  if (strnlen(name, 4) < 4) return 0;
  if (AsciiUpper(name[0]) != 'V' || AsciiUpper(name[1]) != 'O') return 0;
  // The signed comparison also refuses bytes from 0x80 up, which are negative here. "VO1A" passes,
  // "VO-1" does not.
  return static_cast<signed char>(name[2]) >= '0' ? 1 : 0;
}

VoiceCategory* VoiceCategoryEntryGet(SoundState* s, int index) {
  if (index == -1) return &s->defaultVoiceCategory;
  if (index < 0 || index >= kVoiceCategoryCount) return nullptr;
  return &s->voiceCategories[index];
}

void AdvVoiceCategoryApply(EngineContext* ctx, VelHandle h, const char* name) {
  SoundState& s = ctx->soundState;
  if (!s.bVoiceCategoryOn || !VoiceCharacterNameIs(name)) {
    // Set explicitly because no category applies; it equals a category volume of 100 after
    // scaling.
    VelSoundSetVolumeChannel(h, 10000);
    return;
  }
  const VoiceCategory* entry = &s.defaultVoiceCategory;
  for (const VoiceCategory& c : s.voiceCategories) {
    // The first match wins and an empty key matches every name, so entries behind an initialised
    // one with an empty key are never reached.
    if (c.bInit == 1 && VoiceKeyMatches(c.szKey, name, true)) {
      entry = &c;
      break;
    }
  }
  VelSoundSetVolumeChannel(h, entry->bEnable ? static_cast<int>(static_cast<uint32_t>(entry->nVolume) * 100u) : 0);
}

int AutopanEntryFind(const SoundState* s, const char* name, AutopanState* state) {
  *state = {};
  for (const AutopanEntry& e : s->autopan) {
    if (!VoiceKeyMatches(e.szKey, name, false)) continue;
    state->dwTarget = e.dwTarget;
    state->nMode = e.nMode;
    state->nState = 2;
    return 1;
  }
  return 0;
}

int VoiceChannelFindFree(const SoundState* s) {
  for (int i = 0; i < kVoiceLineChannels; ++i)
    if (s->voiceChannels[i].hSound == 0) return i;
  return -1;
}

// Returns 0 when nothing was started, 1 when a skip suppressed the start, and 2 after the start
// step. The wait mask is reset first, so an earlier wait never carries over into this voice.
int AdvVoicePlay(EngineContext* ctx, int slot, const char* name, uint32_t flags, int fade, int skip_check) {
  SoundState& s = ctx->soundState;
  s.dwVoiceWaitMask = 0;
  if (name == nullptr || name[0] == 0) return 0;
  if (skip_check && (isAdvSkipIs(ctx) & kSkipVoiceBits)) {
    if (std::strncmp(name, kHeroVoicePrefix, 13) != 0) return 1;
    return bHeroVoicePresent ? 1 : 0;
  }
  VoiceMixList list;
  // A list ignores the slot argument, which is why the slot is checked only on the single-voice
  // path.
  if (!VoiceMixLoad(name, &list)) {
    if (slot < 0 || slot >= kVoiceChannelCount) {
      VelDebugPrintf(0, 0, "voice_play: channel %d outside 0..8 [%s]", slot, name);
      return 0;
    }
    VoiceChannel& ch = s.voiceChannels[slot];
    ChannelClear(ch);
    ch.hSound = AdvSoundLoad(ctx, name, kSoundTypeVoice, nullptr);
    if (ch.hSound == 0) {
      VoiceFileReadLog(ctx, name);
      return 0;
    }
    AdvVoiceChannelPrepare(ctx, slot, name, flags);
    // Channel 8 does not lower the BGM.
    if (!(flags & kVoiceFlagNoDuck) && slot != 8) AdvBgmDuckApply(ctx, 1);
    AdvBgvAutoPause(ctx, name);
    if (flags & kVoiceFlagWait) s.dwVoiceWaitMask |= 1u << slot;
    ChannelStart(ch.hSound, flags, fade);
    return 2;
  }
  // A list replaces every line voice and plays them together.
  AdvVoiceChannelRelease(ctx, -1);
  // This pass only loads and prepares. Starting in a separate loop keeps the loading time of one
  // file from delaying its voice against the others. A file that fails leaves its channel empty
  // and sets no wait bit.
  for (int i = 0; i < kVoiceLineChannels; ++i) {
    const char* rec = list.szName[i];
    if (rec[0] == 0) continue;
    VoiceChannel& ch = s.voiceChannels[i];
    ch.hSound = AdvSoundLoad(ctx, rec, kSoundTypeVoice, nullptr);
    if (ch.hSound == 0) {
      VoiceFileReadLog(ctx, rec);
      continue;
    }
    AdvVoiceChannelPrepare(ctx, i, rec, flags);
    if (flags & kVoiceFlagWait) s.dwVoiceWaitMask |= 1u << i;
  }
  if (!(flags & kVoiceFlagNoDuck)) AdvBgmDuckApply(ctx, 1);
  for (int i = 0; i < kVoiceLineChannels; ++i)
    if (s.voiceChannels[i].hSound) ChannelStart(s.voiceChannels[i].hSound, flags, fade);
  return 2;
}

void AdvVoiceChannelRelease(EngineContext* ctx, int slot) {
  SoundState& s = ctx->soundState;
  // This can run a script routine that itself starts voices, so the channels are cleared only
  // after it returns.
  AdvVoiceCallEnd(ctx);
  if (slot == -1) {
    for (int i = 0; i < kVoiceLineChannels; ++i) ChannelClear(s.voiceChannels[i]);
  } else if (slot >= 0 && slot < kVoiceChannelCount) {
    ChannelClear(s.voiceChannels[slot]);
  }
  AdvBgvAutoPause(ctx, nullptr);
}

int AdvVoicePlayingIs(EngineContext* ctx) {
  for (int i = 0; i < kVoiceLineChannels; ++i) {
    VelHandle h = ctx->soundState.voiceChannels[i].hSound;
    if (h != 0 && VelSoundPlayIs(h)) return 1;
  }
  return 0;
}

// Judges by volume alone: a loaded line voice counts even if it has finished. The 64-bit products
// cannot overflow, and a switch that is off makes them 0.
int AdvVoiceAudibleIs(EngineContext* ctx) {
  const SoundState& s = ctx->soundState;
  const int64_t master = static_cast<int64_t>(s.nVolume[kVolMaster]) * s.bSoundOn[kVolMaster];
  const int64_t voice = static_cast<int64_t>(s.nVolume[kVolVoice]) * s.bSoundOn[kVolVoice];
  if (master < 1 || voice < 1) return 0;
  for (int i = 0; i < kVoiceLineChannels; ++i) {
    VelHandle h = s.voiceChannels[i].hSound;
    if (h != 0 && VelSoundGetVolumeChannel(h) > 0) return 1;
  }
  return 0;
}

// Returns 0 only when there is nothing to wait for; on 1 the calling command must return without
// popping arguments.
int AdvVoiceWaitPoll(EngineContext* ctx) {
  SoundState& s = ctx->soundState;
  if (s.dwVoiceWaitMask == 0) return 0;
  const uint32_t skip = isAdvSkipIs(ctx);
  const bool decide = AdvDecideKeysOf(ctx) != 0;
  for (int i = 0; i < kVoiceChannelCount; ++i) {
    const uint32_t bit = 1u << i;
    if (!(s.dwVoiceWaitMask & bit)) continue;
    VoiceChannel& ch = s.voiceChannels[i];
    if (VelSoundPlayIs(ch.hSound)) {
      // Any skip or a decide key ends the wait at once, while the voice fades out and keeps its
      // handle.
      if (skip != 0 || decide) {
        s.dwVoiceWaitMask &= ~bit;
        VelSoundStopFade(ch.hSound, 1000);
      }
    } else {
      s.dwVoiceWaitMask &= ~bit;
      ChannelClear(ch);
    }
  }
  // Bits past channel 8 have no channel to wait for.
  s.dwVoiceWaitMask &= (1u << kVoiceChannelCount) - 1;
  // With no bits left, input is released and no retry is requested, so the script continues after
  // the waiting command.
  if (s.dwVoiceWaitMask == 0)
    ctx->buttonManager.dwInvalidTime = 0;
  else if (!(skip & kSkipForced))
    AdvCommandRetry(ctx);
  ctx->script.runner.bYield = 1;
  return 1;
}

void AdvVoiceCutSet(EngineContext* ctx, int32_t on) { ctx->soundState.bVoiceCut = static_cast<uint32_t>(on); }

int32_t AdvVoiceCutGet(EngineContext* ctx) { return static_cast<int32_t>(ctx->soundState.bVoiceCut); }
