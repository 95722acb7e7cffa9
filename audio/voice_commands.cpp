// The voice commands: playing, stopping and waiting for voices, the voice volume, the
// per-character volumes, the auto-pan table, the voice_call hooks and the voice speed.
#include "audio/voice_commands.h"

#include <cmath>
#include <cstring>

#include <vel/vel.h>

#include "audio/sound_frame.h"
#include "audio/voice.h"
#include "audio/voice_worker.h"
#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/interpreter.h"
#include "graphics/graph_object.h"

namespace {

// Script command handlers that turn values popped from the script stack into changes of the shared
// SoundState and calls on the sound library. They first let a running voice job end, then take
// their arguments, check the index or slot where there is one, and act. Category, auto-pan and
// voice_call settings are only stored here and are read when a voice starts or ends, unless a
// command is told to apply them now. voice_play and voice_wait can span several passes: they leave
// bits in dwVoiceWaitMask and ask to be run again, and AdvVoiceWaitPoll at their top watches those
// bits.
uint32_t Pc(EngineContext* ctx) { return ctx->script.runner.dwInstructionOffset; }
int32_t Pop(EngineContext* ctx) { return AdvStackPop(ctx); }

// The input block that lasts until the wait ends it.
constexpr uint32_t kInputBlockEndless = 0xFFFFFFFF;

// A file argument's 32-byte name (marked as accessed), always a C string.
const char* Name(EngineContext* ctx, uint32_t value, char (&buf)[kSoundNameBytes + 1]) {
  AdvFileNameGet(ctx, buf, value, 1);
  // The buffer has one byte more than the name field, so a name that fills all 32 bytes still
  // ends.
  buf[kSoundNameBytes] = 0;
  return buf;
}

// Callers pop all their arguments before asking, so a refused slot leaves the script stack
// balanced. What -1 means is up to the caller: a free channel for voice_play, channels 0..7 for
// voice_stop and voice_wait.
bool SlotValid(EngineContext* ctx, int32_t slot, const char* command) {
  if (slot >= -1 && slot < kVoiceChannelCount) return true;
  VelDebugPrintf(0, 0, "[%u]%s : slot %d outside -1..8", Pc(ctx), command, slot);
  return false;
}

// Index -1 gives the default entry, 0..63 the table. Null means the index was refused and already
// logged, so callers only have to leave.
VoiceCategory* Category(EngineContext* ctx, int32_t index, const char* command) {
  VoiceCategory* c = VoiceCategoryEntryGet(&ctx->soundState, index);
  if (c == nullptr) VelDebugPrintf(0, 0, "[%u]%s : index %d outside -1..63", Pc(ctx), command, index);
  return c;
}

// Script volumes are scaled by 100, so 80 becomes 8000. The unsigned product makes a huge value
// wrap instead of being undefined: 21474837 becomes -2147483596.
int32_t Times100(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * 100u); }

// A category keeps the script's own number and is scaled only when applied, unlike
// nVolume[kVolVoice], which is stored already multiplied.
int32_t VolumeOf(const VoiceCategory& c) { return c.bEnable ? Times100(c.nVolume) : 0; }

// Reaches each line channel that holds a handle, whatever voice is in it; the category's key is
// not compared here. Channel 8 is left alone.
void CategoryVolumeToChannels(EngineContext* ctx, const VoiceCategory& c) {
  for (int i = 0; i < kVoiceLineChannels; ++i) {
    VelHandle h = ctx->soundState.voiceChannels[i].hSound;
    if (h != 0) VelSoundSetVolumeChannel(h, VolumeOf(c));
  }
}

// The on/off switch is a factor, so a mute sends 0 (8000 * 0) while the stored volume survives for
// the unmute.
void VoiceTypeVolumeApply(const SoundState& s) {
  VelSoundSetVolume(static_cast<int32_t>(static_cast<uint32_t>(s.nVolume[kVolVoice]) * s.bSoundOn[kVolVoice]),
                    kSoundTypeVoice);
}

// Turns the library's offset from normal speed into a percentage, rounded down: 25.0 gives 125,
// -0.5 gives 99. The limits are tested first because converting an out-of-range double to int32 is
// undefined.
int32_t SpeedPercent(float offset) {
  const double v = std::floor(static_cast<double>(offset) + 100.0);
  return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
}

// Used once the wait bits are set: the command is run again, and its next pass ends up in
// AdvVoiceWaitPoll instead of repeating its work.
void Retry(EngineContext* ctx) {
  AdvCommandRetry(ctx);
  ctx->script.runner.bYield = 1;
}

}  // namespace

int AdvCmdVoicePlay(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  // Must come before the pops: on a repeated pass the arguments are already gone from the stack.
  // When the last awaited voice ends, the poll still returns 1 but asks for no retry, so the
  // script moves on without starting the voice again.
  if (AdvVoiceWaitPoll(ctx)) return 1;
  int32_t slot = Pop(ctx);
  const uint32_t file = static_cast<uint32_t>(Pop(ctx));
  const int32_t flags = Pop(ctx);
  const int32_t fade = Pop(ctx);
  char buf[kSoundNameBytes + 1];
  const char* name = Name(ctx, file, buf);
  if (!SlotValid(ctx, slot, "voice_play")) {
    AdvResultSet(ctx, 0);
    return 1;
  }
  // Free means no handle, not silent: a voice that has finished still occupies its channel until
  // it is released. With 0..2 occupied this picks 3; with all eight occupied it falls back to 0.
  if (slot == -1) {
    slot = VoiceChannelFindFree(&ctx->soundState);
    if (slot < 0) slot = 0;
  }
  // Done before the name is tested, so voice_play with an empty name still empties the channel.
  AdvVoiceChannelRelease(ctx, slot);
  if (name[0] == 0) {
    VelDebugPrintf(0, 0, "no name : voice_play  %d, %s, %d, %d", slot, name, flags, fade);
    AdvResultSet(ctx, 0);
    return 1;
  }
  const uint32_t f = static_cast<uint32_t>(flags);
  // The last argument is the skip check: with kVoiceFlagPlayWhileSkipping the voice starts even
  // during a skip.
  const int played = AdvVoicePlay(ctx, slot, name, f, fade, (f & kVoiceFlagPlayWhileSkipping) ? 0 : 1);
  if (played == 2 && (f & kVoiceFlagWait)) {
    // Under a forced skip the script does not stop here, so the bits set by AdvVoicePlay have to
    // go. Left behind, they would make the next voice_play or voice_wait poll this old wait
    // instead of doing its own work.
    if (!(isAdvSkipIs(ctx) & kSkipForced))
      Retry(ctx);  // the voice wait then holds the script here
    else
      ctx->soundState.dwVoiceWaitMask = 0;
  }
  VelDebugPrintf(10, 0, played == 2 ? "voice_play  %d, %s, %d, %d" : "skip : voice_play  %d, %s, %d, %d", slot, name,
                 flags, fade);
  // The result is the channel number even if the start was skipped or the file did not open. It is
  // set in this pass because a waiting pass returns before reaching this line.
  AdvResultSet(ctx, slot);
  return 1;
}

int AdvCmdVoiceStop(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t slot = Pop(ctx);
  int32_t fade = Pop(ctx);
  if (!SlotValid(ctx, slot, "voice_stop")) return 1;
  SoundState& s = ctx->soundState;
  // With voices switched off a fade could not be heard, so the stop is immediate.
  if (!s.bSoundOn[kVolVoice]) fade = 0;
  // -1 covers channels 0..7; channel 8 is stopped only when named itself.
  const int first = slot == -1 ? 0 : slot;
  const int last = slot == -1 ? kVoiceLineChannels - 1 : slot;
  for (int i = first; i <= last; ++i) {
    VelHandle h = s.voiceChannels[i].hSound;
    if (VelSoundPlayIs(h)) {
      // The category entry of the channel's own number decides the fade, as it always has.
      if (fade != 0 && s.voiceCategories[i].bEnable)
        VelSoundStopFade(h, fade);
      else
        VelSoundStop(h);
    }
    // A stopped voice must not hold the script: slot 2 clears bit value 4. The handle stays in the
    // channel, which therefore does not count as free yet.
    s.dwVoiceWaitMask &= ~(1u << i);
  }
  VelDebugPrintf(10, 0, "voice_stop  %d, %d", slot, fade);
  return 1;
}

int AdvCmdVoiceSetVolume(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t volume = Pop(ctx);
  SoundState& s = ctx->soundState;
  s.nVolume[kVolVoice] = Times100(volume);
  VoiceTypeVolumeApply(s);
  VelDebugPrintf(10, 0, "voice_set_volume %d", volume);
  return 1;
}

int AdvCmdVoiceGetVolume(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  // Undoes the scaling of the stored volume, 8000 back to 80. The mute switch is not considered,
  // so a muted voice type still reports its volume.
  const int32_t v = ctx->soundState.nVolume[kVolVoice] / 100;
  VelDebugPrintf(10, 0, "[%d] voice_get_volume", v);
  AdvResultSet(ctx, v);
  return 1;
}

int AdvCmdSetVoiceInfo(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t index = Pop(ctx);
  const int32_t key = Pop(ctx);
  const int32_t volume = Pop(ctx);
  const int32_t enable = Pop(ctx);
  char buf[kSoundNameBytes + 1] = {};
  // A key of -1 leaves the stored key as it is; the buffer then stays empty and serves only the
  // log line.
  if (key != -1) Name(ctx, static_cast<uint32_t>(key), buf);
  VoiceCategory* c = Category(ctx, index, "set_voice_info");
  if (c == nullptr) return 1;
  c->nVolume = volume;
  // Opens the entry to the search in AdvVoiceCategoryApply, and to voice_enable and
  // set_voice_ex_volume, which refuse an entry without this mark. Voices already loaded keep their
  // volume.
  c->bInit = 1;
  c->bEnable = static_cast<uint32_t>(enable);
  if (key != -1) std::memcpy(c->szKey, buf, kSoundNameBytes);
  VelDebugPrintf(10, 0, "set_voice_info  %d, %s, %d, %d", index, buf, volume, enable);
  return 1;
}

int AdvCmdVoiceEnable(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t index = Pop(ctx);
  const int32_t enable = Pop(ctx);
  const int32_t now = Pop(ctx);
  VoiceCategory* c = Category(ctx, index, "voice_enable");
  if (c == nullptr) return 1;
  // This holds for the default entry too: index -1 needs a set_voice_info before it can be
  // switched here.
  if (!c->bInit) {
    VelDebugPrintf(0, 0, "voice_enable not init : %d", index);
    return 1;
  }
  c->bEnable = static_cast<uint32_t>(enable);
  // Without the now argument the change is heard only from the next voice start that uses this
  // entry.
  if (now) CategoryVolumeToChannels(ctx, *c);
  VelDebugPrintf(10, 0, "voice_enable  %d, %d, %d", index, enable, now);
  return 1;
}

int AdvCmdIsVoiceEnable(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t index = Pop(ctx);
  VoiceCategory* c = Category(ctx, index, "is_voice_enable");
  // A refused index still yields a result, 0, so the script always gets an answer.
  const int32_t v = c ? static_cast<int32_t>(c->bEnable) : 0;
  VelDebugPrintf(10, 0, "[%d] is_voice_enable  %d", v, index);
  AdvResultSet(ctx, v);
  return 1;
}

int AdvCmdVoiceExVolumeEnable(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  // AdvVoiceCategoryApply reads this switch when a voice is prepared, so voices already playing
  // keep the volume they have.
  ctx->soundState.bVoiceCategoryOn = static_cast<uint32_t>(Pop(ctx));
  return 1;
}

int AdvCmdGetVoiceExVolume(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t index = Pop(ctx);
  VoiceCategory* c = Category(ctx, index, "get_voice_ex_volume");
  const int32_t v = c ? c->nVolume : 0;
  VelDebugPrintf(10, 0, "[%d] get_voice_ex_volume %d", v, index);
  AdvResultSet(ctx, v);
  return 1;
}

int AdvCmdSetVoiceExVolume(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t index = Pop(ctx);
  const int32_t volume = Pop(ctx);
  const int32_t now = Pop(ctx);
  VoiceCategory* c = Category(ctx, index, "set_voice_ex_volume");
  if (c == nullptr) return 1;
  if (!c->bInit) {
    VelDebugPrintf(0, 0, "set_voice_ex_volume not init : %d", index);
    return 1;
  }
  c->nVolume = volume;
  if (now) CategoryVolumeToChannels(ctx, *c);
  VelDebugPrintf(10, 0, "set_voice_ex_volume %d, %d, %d", index, volume, now);
  return 1;
}

int AdvCmdVoiceCheckEnable(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t flag = Pop(ctx);
  // The call returns a reference, so this writes the same switch that the file-read logging tests
  // later.
  AdvVoiceFileCheck(ctx) = static_cast<uint32_t>(flag);
  VelDebugPrintf(10, 0, "voice_check_enable  %d", flag);
  return 1;
}

int AdvCmdVoiceAutopanInitialize(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t value = Pop(ctx);
  ctx->soundState.nAutopanRange = Times100(value);
  VelDebugPrintf(10, 0, "voice_autopan_initialize %d", value);
  return 1;
}

int AdvCmdVoiceAutopanEnable(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t flag = Pop(ctx);
  ctx->soundState.bAutopanOn = static_cast<uint32_t>(flag);
  VelDebugPrintf(10, 0, "voice_autopan_enable %d", flag);
  return 1;
}

int AdvCmdSetVoiceAutopan(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t index = Pop(ctx);
  const int32_t target = Pop(ctx);
  const uint32_t key = static_cast<uint32_t>(Pop(ctx));
  const int32_t mode = Pop(ctx);
  char buf[kSoundNameBytes + 1];
  const char* name = Name(ctx, key, buf);
  if (index < 0 || index >= kAutopanEntryCount) {
    VelDebugPrintf(0, 0, "[%u]set_voice_autopan : index %d outside 0..15", Pc(ctx), index);
    return 1;
  }
  AutopanEntry& e = ctx->soundState.autopan[index];
  // In mode 0, targets -1 and -2 clear the entry. In other modes they are ordinary target values
  // and are stored.
  if ((target == -1 || target == -2) && mode == 0) {
    e = {};
  } else {
    e.nMode = mode;
    // An image number is converted to an index once, here, and AdvVoicePanUpdate looks the object
    // up by it; in other modes the target is kept raw as a step.
    e.dwTarget = mode != 0 ? static_cast<uint32_t>(target) : static_cast<uint32_t>(AdvImageNoToIndex(static_cast<uint32_t>(target)));
    if (std::strlen(name) >= kSoundNameBytes) {
      VelDebugPrintf(0, 0, "set_voice_autopan : size over[%s]", name);
      return 0;
    }
    // The name is shorter than 32 bytes at this point, so the copied field contains its own
    // terminator.
    std::memcpy(e.szKey, buf, kSoundNameBytes);
  }
  VelDebugPrintf(10, 0, "set_voice_autopan  %d, %d, %s, %d", index, target, name, mode);
  return 1;
}

int AdvCmdIsVoiceAutopanEnable(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t v = static_cast<int32_t>(ctx->soundState.bAutopanOn);
  VelDebugPrintf(10, 0, "[%d] is_voice_autopan_enable", v);
  AdvResultSet(ctx, v);
  return 1;
}

int AdvCmdVoiceWait(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  // As in voice_play, this precedes the pop because a repeated pass has no argument left to take.
  if (AdvVoiceWaitPoll(ctx)) return 1;
  const int32_t slot = Pop(ctx);
  if (!SlotValid(ctx, slot, "voice_wait")) return 1;
  if (!(isAdvSkipIs(ctx) & kSkipForced)) {
    // -1 waits for channels 0..7 (0xFF); slot 3 sets only bit value 8.
    ctx->soundState.dwVoiceWaitMask |= slot == -1 ? 0xFFu : 1u << slot;
    Retry(ctx);
    ButtonManager& b = ctx->buttonManager;
    // Input stays blocked for as long as the wait lasts; AdvVoiceWaitPoll sets dwInvalidTime back
    // to 0 when the last bit clears.
    b.dwInvalidStart = VeltimeGetTime();
    b.dwInvalidTime = kInputBlockEndless;
  }
  VelDebugPrintf(10, 0, "voice_wait %d", slot);
  return 1;
}

int AdvCmdVoiceMute(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t mute = Pop(ctx);
  SoundState& s = ctx->soundState;
  // The argument is the reverse of the switch: mute 0 turns voices on, anything else turns them
  // off.
  s.bSoundOn[kVolVoice] = mute == 0 ? 1 : 0;
  VoiceTypeVolumeApply(s);
  VelDebugPrintf(10, 0, "voice_mute %d", mute);
  return 1;
}

int AdvCmdVoiceCall(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t index = Pop(ctx);
  const uint32_t key = static_cast<uint32_t>(Pop(ctx));
  const int32_t start = Pop(ctx);
  const int32_t end = Pop(ctx);
  char buf[kSoundNameBytes + 1];
  const char* name = Name(ctx, key, buf);
  if (index < 0 || index >= kVoiceCallEntryCount) {
    VelDebugPrintf(16, 0, "over voice_call %d, %s", index, name);
    return 1;
  }
  VoiceCallEntry& e = ctx->soundState.voiceCalls[index];
  // Label 0 is not looked up; an offset of 0 is what the hooks take as no routine to run.
  e.dwStartOffset = start == 0 ? 0 : AdvLabelOffsetGet(ctx, start);
  e.dwEndOffset = end == 0 ? 0 : AdvLabelOffsetGet(ctx, end);
  std::memcpy(e.szKey, buf, kSoundNameBytes);
  // Redefining an entry drops its active mark, so the new end routine does not run for a voice
  // that began under the old definition.
  e.bActive = 0;
  VelDebugPrintf(10, 0, "voice_call %d, %s, %d, %d", index, name, start, end);
  return 1;
}

int AdvCmdVoiceCallClear(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t index = Pop(ctx);
  SoundState& s = ctx->soundState;
  if (index != -1 && (index < 0 || index >= kVoiceCallEntryCount)) {
    VelDebugPrintf(0, 0, "[%u]voice_call_clear : index %d outside -1..7", Pc(ctx), index);
    return 1;
  }
  for (int i = 0; i < kVoiceCallEntryCount; ++i) {
    if (index != -1 && i != index) continue;
    // The key is kept, so VoiceCallFind can still return this entry, but with both offsets 0 no
    // routine runs.
    VoiceCallEntry& e = s.voiceCalls[i];
    e.bActive = 0;
    e.dwStartOffset = 0;
    e.dwEndOffset = 0;
  }
  VelDebugPrintf(10, 0, "voice_call_clear");
  return 1;
}

int AdvCmdVoiceSetSpeed(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  const int32_t percent = Pop(ctx);
  // The library counts from normal speed as 0, so 125 percent is passed as 25.0. Subtracting in
  // double keeps extreme arguments from overflowing.
  const float previous = VelSetVoiceSpeed(static_cast<float>(static_cast<double>(percent) - 100.0));
  AdvResultSet(ctx, SpeedPercent(previous));
  return 1;
}

int AdvCmdVoiceGetSpeed(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  AdvResultSet(ctx, SpeedPercent(VelGetVoiceSpeed()));
  return 1;
}

int AdvCmdIsVoicePlay(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  AdvResultSet(ctx, AdvVoicePlayingIs(ctx));
  return 1;
}

int AdvCmdIsVoiceAudible(EngineContext* ctx) {
  AdvVoiceJobWait(ctx);
  AdvResultSet(ctx, AdvVoiceAudibleIs(ctx));
  return 1;
}
