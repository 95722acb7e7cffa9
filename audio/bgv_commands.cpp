// The background-voice commands: voices that run under the scene in eight slots of their own,
// with their own volume and on-flag, optionally pausing under matching voices.
#include "audio/bgv_commands.h"

#include <cstring>

#include <vel/vel.h>

#include "audio/sound_frame.h"
#include "audio/voice.h"
#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/interpreter.h"
#include "engine/strings/string_variable_state.h"

namespace {

constexpr uint32_t kSkipNoFade = 0x35;  // skip states under which a background voice starts at once

uint32_t Pc(EngineContext* ctx) { return ctx->script.runner.dwInstructionOffset; }
int32_t Pop(EngineContext* ctx) { return AdvStackPop(ctx); }

// -1 (all eight) or a slot; anything else would index past the records.
bool SlotValid(EngineContext* ctx, int32_t slot, const char* command) {
  if (slot >= -1 && slot < kBgvChannelCount) return true;
  VelDebugPrintf(0, 0, "[%u]%s : slot %d outside -1..7", Pc(ctx), command, slot);
  return false;
}

// The slots a command with slot -1 (all) or one slot visits.
struct Range {
  int first, last;
};
Range SlotRange(int32_t slot) { return slot == -1 ? Range{0, kBgvChannelCount - 1} : Range{slot, slot}; }

void BgvTypeVolumeApply(const SoundState& s) {
  VelSoundSetVolume(static_cast<int32_t>(static_cast<uint32_t>(s.nVolume[kVolBgv]) * s.bSoundOn[kVolBgv]),
                    kSoundTypeBgv);
}

}  // namespace

int AdvCmdBgvPlay(EngineContext* ctx) {
  int32_t slot = Pop(ctx);
  const uint32_t file = static_cast<uint32_t>(Pop(ctx));
  const uint32_t flags = static_cast<uint32_t>(Pop(ctx));
  const int32_t fade = Pop(ctx);
  if (!SlotValid(ctx, slot, "bgv_play")) {
    AdvResultSet(ctx, -1);
    return 1;
  }
  if (slot == -1) {
    slot = BgvChannelFindFree(ctx);
    if (slot < 0) slot = 0;
  }
  BgvChannel& c = ctx->soundState.bgvChannels[slot];
  // Only a slot that held a sound starts over: an empty one keeps its automatic key.
  if (c.hSound != 0) {
    VelSoundRelease(c.hSound);
    std::memset(&c, 0, sizeof c);
  }
  char name[kFileNameBytes + 1];
  AdvFileNameGet(ctx, name, file, 1);
  name[kFileNameBytes] = 0;
  c.dwFileId = file;
  c.dwFlags = flags;
  c.hSound = AdvSoundLoad(ctx, name, kSoundTypeBgv, nullptr);
  if (c.hSound != 0) {
    const int loop = static_cast<int>(flags & kBgvFlagLoop);
    if ((flags & kBgvFlagFadeIn) && (isAdvSkipIs(ctx) & kSkipNoFade) == 0)
      VelSoundPlayFade(c.hSound, loop, fade);
    else
      VelSoundPlay(c.hSound, loop);
  }
  AdvResultSet(ctx, slot);
  VelDebugPrintf(10, 0, "bgv_play %d, %s, %d, %d", slot, name, static_cast<int32_t>(flags), fade);
  return 1;
}

int AdvCmdBgvStop(EngineContext* ctx) {
  const int32_t slot = Pop(ctx);
  const int32_t fade_arg = Pop(ctx);
  if (!SlotValid(ctx, slot, "bgv_stop")) return 1;
  SoundState& s = ctx->soundState;
  const int32_t fade = s.bSoundOn[kVolBgv] ? fade_arg : 0;
  const bool skipping = isAdvSkipIs(ctx) != 0;
  const Range r = SlotRange(slot);
  for (int i = r.first; i <= r.last; ++i) {
    BgvChannel& c = s.bgvChannels[i];
    // A stopped voice is not paused any more: a mark left here would keep the next voice in this
    // slot from pausing, and a fading one from ever being reaped.
    c.nPaused = 0;
    if (c.hSound != 0) {
      c.dwFlags &= ~kBgvFlagLoop;
      if (fade != 0 && !skipping) {
        // The upkeep reaps the record once the fade has ended.
        c.bAuto = 0;
        VelSoundStopFade(c.hSound, fade);
        continue;
      }
      VelSoundRelease(c.hSound);
    }
    std::memset(&c, 0, kBgvReapBytes);
  }
  VelDebugPrintf(10, 0, "bgv_stop  %d, %d", slot, fade);
  return 1;
}

int AdvCmdBgvEnable(EngineContext* ctx) {
  const int32_t slot = Pop(ctx);
  const int32_t enable = Pop(ctx);
  if (!SlotValid(ctx, slot, "bgv_enable")) return 1;
  const Range r = SlotRange(slot);
  for (int i = r.first; i <= r.last; ++i) ctx->soundState.bgvChannels[i].bEnable = static_cast<uint32_t>(enable);
  VelDebugPrintf(10, 0, "bgv_enable %d, %d", slot, enable);
  return 1;
}

int AdvCmdBgvPause(EngineContext* ctx) {
  const int32_t slot = Pop(ctx);
  const int32_t pause = Pop(ctx);
  const int32_t time = Pop(ctx);
  if (!SlotValid(ctx, slot, "bgv_pause")) return 1;
  const Range r = SlotRange(slot);
  for (int i = r.first; i <= r.last; ++i) {
    BgvChannel& c = ctx->soundState.bgvChannels[i];
    if (c.hSound == 0 || c.nPaused == pause) continue;
    c.nPaused = pause;
    VelSoundPause(c.hSound, pause, time);
  }
  VelDebugPrintf(10, 0, "bgv_pause %d, %d, %d", slot, pause, time);
  return 1;
}

int AdvCmdBgvMute(EngineContext* ctx) {
  const int32_t mute = Pop(ctx);
  SoundState& s = ctx->soundState;
  s.bSoundOn[kVolBgv] = mute == 0 ? 1 : 0;
  BgvTypeVolumeApply(s);
  VelDebugPrintf(10, 0, "bgv_mute %d", mute);
  return 1;
}

int AdvCmdSetBgvVolume(EngineContext* ctx) {
  const int32_t volume = Pop(ctx);
  SoundState& s = ctx->soundState;
  s.nVolume[kVolBgv] = static_cast<int32_t>(static_cast<uint32_t>(volume) * 100u);
  BgvTypeVolumeApply(s);
  VelDebugPrintf(10, 0, "set_bgv_volume %d", s.nVolume[kVolBgv]);
  return 1;
}

int AdvCmdGetBgvVolume(EngineContext* ctx) {
  const int32_t v = ctx->soundState.nVolume[kVolBgv] / 100;
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d] get_bgv_volume", v);
  return 1;
}

int AdvCmdSetBgvAutoVolume(EngineContext* ctx) {
  const int32_t slot = Pop(ctx);
  const uint32_t key = static_cast<uint32_t>(Pop(ctx));
  if (slot < 0 || slot >= kBgvChannelCount) {
    VelDebugPrintf(0, 0, "set_bgv_auto_volume error : failed ch %d", slot);
    AdvResultSet(ctx, 0);
    return 0;
  }
  char name[kFileNameBytes + 1];
  AdvFileNameGet(ctx, name, key, 0);
  name[kFileNameBytes] = 0;
  // A string key is measured whole: the name read would cut it to 31 bytes and hide the overrun.
  const char* full = AdvStringRefIs(key) ? AdvStringVariableGet(ctx, key) : name;
  if (std::strlen(full) > kSoundNameBytes - 1) {
    VelDebugPrintf(0, 0, "set_bgv_auto_volume_key : size over[%s]", full);
    AdvResultSet(ctx, 0);
    return 0;
  }
  BgvChannel& c = ctx->soundState.bgvChannels[slot];
  std::memset(c.szAutoKey, 0, sizeof c.szAutoKey);
  std::memcpy(c.szAutoKey, name, std::strlen(name));
  c.bAuto = 1;
  AdvResultSet(ctx, 1);
  VelDebugPrintf(10, 0, "set_bgv_auto_volume %d, %s", slot, c.szAutoKey);
  return 1;
}
