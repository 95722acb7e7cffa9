// The sound-effect commands of group 0x05, the effect wait and the category volumes.
#include "audio/se_commands.h"

#include <cstring>

#include "audio/sound_state.h"
#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_state.h"

namespace {

// Script handlers that load sound effects into a table of channels, play, pan and stop them, and
// set volumes per kind and per name prefix. se_load fills a channel and marks it held for se_play,
// while se_play_ex loads and plays in one step. A pending wait lives in nSeWaitChannel; the play
// and wait commands poll it before they pop anything, because the script reruns the same command
// until the wait ends. A pan set beforehand is kept in the sound state until a play with the pan
// flag uses it up. Sounds stopped with a fade are released later by the upkeep.
constexpr uint32_t kSeLoop = 0x01, kSeWait = 0x02, kSeFade = 0x04, kSeSkipPlay = 0x08, kSePan = 0x20;
constexpr uint32_t kDecideKeys = 0x800006;
// Blocks the buttons until AdvSeWaitPoll puts dwInvalidTime back to 0.
constexpr uint32_t kInvalidEndless = 0xFFFFFFFF;

int32_t Pop(EngineContext* ctx) { return AdvStackPop(ctx); }
SoundState& S(EngineContext* ctx) { return ctx->soundState; }
int32_t Times100(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * 100u); }
int Ms(int32_t v) { return v < 0 ? 0 : v; }

bool ChannelOk(int32_t ch, bool minus_one, const char* command) {
  if ((ch >= 0 && ch < kSeChannelCount) || (minus_one && ch == -1)) return true;
  VelDebugPrintf(0, 0, "se channel error : %s[%d]", command, ch);
  return false;
}

bool KindOk(int32_t kind, const char* command) {
  if (kind >= 0 && kind <= 2) return true;
  VelDebugPrintf(0, 0, "se kind error : %s[%d]", command, kind);
  return false;
}

bool CategoryOk(int32_t category, const char* command) {
  // The unsigned comparison also rejects negatives, since -1 becomes 4294967295.
  if (static_cast<uint32_t>(category) < static_cast<uint32_t>(kSeCategoryCount)) return true;
  VelDebugPrintf(0, 0, "channel error : %s[%d]", command, category);
  return false;
}

// "Skipping" for effects: skip mode or CTRL (scene and history skip set them too).
bool Skipping(uint32_t flags) { return (flags & 0x05u) != 0; }

// Clears the held flag, pan and kind along with the handle. A zero handle is what
// SeChannelFindFree takes as a free channel.
void Release(SeChannel& c) {
  VelSoundRelease(c.hSound);
  c = {};
}

// The file name of an effect (33 bytes); kept in szName for a string variable.
void NameTake(EngineContext* ctx, SeChannel& c, uint32_t file, char name[kFileNameBytes + 1]) {
  AdvFileNameGet(ctx, name, file, 1);
  name[kFileNameBytes] = 0;
  // Cleared first so that an old name does not outlive a file argument that is no string
  // reference.
  std::memset(c.szName, 0, sizeof c.szName);
  if (file & kStringRefBit) std::memcpy(c.szName, name, strnlen(name, kSoundNameBytes - 1));
}

// The pan is good for one effect: it is reset to 0, so the next play with the pan flag is centred
// on 0 unless se_set_pan runs again. It needs a loaded handle, so it follows the load.
void PendingPanApply(SoundState& s, SeChannel& c) {
  c.nPan = s.nSePendingPan;
  s.nSePendingPan = 0;
  VelSoundSetPanChannel(c.hSound, c.nPan);
}

void PlayByFlags(SeChannel& c, uint32_t flags, int32_t fade) {
  int loop = static_cast<int>(flags & kSeLoop);
  if (flags & kSeFade)
    VelSoundPlayFade(c.hSound, loop, Ms(fade));
  else
    VelSoundPlay(c.hSound, loop);
}

// The script stays on this command (unless a forced skip runs) and buttons wait with it.
void WaitStart(EngineContext* ctx, int32_t ch) {
  // Stored as channel plus 1, which leaves 0 to mean no wait; channel 0 is kept as 1.
  S(ctx).nSeWaitChannel = static_cast<uint32_t>(ch) + 1;
  // The rerun finds the wait set and ends in AdvSeWaitPoll, so the arguments are not popped a
  // second time.
  AdvCommandRetry(ctx);
  ctx->script.runner.bYield = 1;
  ctx->buttonManager.dwInvalidStart = VeltimeGetTime();
  ctx->buttonManager.dwInvalidTime = kInvalidEndless;
}

// The kind must have passed KindOk, because it indexes both the volume slots from kVolSe0 and
// SeKindTable. The on-flag makes a muted kind send 0 while its stored volume stays.
void VolumeApply(SoundState& s, int kind) {
  int slot = kVolSe0 + kind;
  VelSoundSetVolume(s.nVolume[slot] * static_cast<int32_t>(s.bSoundOn[slot]), SeKindTable[kind]);
}

}  // namespace

// A category applies when its prefix begins the name, and an empty prefix matches every name. The
// loop does not stop at a match, so with prefixes "door" and "door_b" the name "door_bell" gets
// the volume of whichever has the higher index. bEnable is not looked at here.
void AdvSeCategoryVolumeApply(const SoundState* s, VelHandle h, const char* name) {
  for (const SeCategory& c : s->seCategories) {
    if (!c.bInit) continue;
    size_t n = strnlen(c.szPrefix, kSoundNameBytes - 1);
    if (std::strncmp(c.szPrefix, name, n) == 0) VelSoundSetVolumeChannel(h, Times100(c.nVolume));
  }
}

// Returns the lowest channel without a handle, or -1 when all are taken.
int SeChannelFindFree(const SoundState* s) {
  for (int i = 0; i < kSeChannelCount; ++i)
    if (s->seChannels[i].hSound == 0) return i;
  return -1;
}

// Returns 0 when no wait is pending and the caller should run normally. 1 means this pass belonged
// to the wait, and the caller must return without popping.
int AdvSeWaitPoll(EngineContext* ctx) {
  SoundState& s = S(ctx);
  if (s.nSeWaitChannel == 0) return 0;
  bool ended = true;
  // A stored number beyond the table has no channel to watch, so the wait simply ends.
  if (s.nSeWaitChannel <= static_cast<uint32_t>(kSeChannelCount)) {
    SeChannel& c = s.seChannels[s.nSeWaitChannel - 1];
    if (VelSoundPlayIs(c.hSound)) {
      if (isAdvSkipIs(ctx) != 0 || (AdvDecideKeysOf(ctx) & kDecideKeys) != 0) {
        // The sound fades over 1000 ms, but the script does not wait for that: ended stays true
        // and the command is finished.
        VelSoundStopFade(c.hSound, 1000);
      } else {
        // Still playing, so the command is queued again and the buttons stay blocked.
        AdvCommandRetry(ctx);
        ended = false;
      }
    } else {
      VelSoundRelease(c.hSound);
      c.hSound = 0;
    }
  }
  if (ended) {
    ctx->buttonManager.dwInvalidTime = 0;
    s.nSeWaitChannel = 0;
  }
  // Set on the pass that ends the wait as well as on those that continue it.
  ctx->script.runner.bYield = 1;
  return 1;
}

// Starts an effect already loaded in the channel, with neither a skip check nor a wait. The loop
// and fade bits are only added to dwFlags, so a 0 argument leaves an earlier bit in place.
void AdvSeChannelActionPlay(EngineContext* ctx, int32_t ch, int32_t loop, int32_t fade, int32_t d) {
  if (ch < 0 || ch >= kSeChannelCount) {
    VelDebugPrintf(0, 0, "se channel error : action[%d]", ch);
    return;
  }
  SeChannel& c = S(ctx).seChannels[ch];
  if (loop != 0) c.dwFlags |= kSeLoop;
  if (fade != 0) {
    c.dwFlags |= kSeFade;
    VelSoundPlayFade(c.hSound, loop, Ms(d));
  } else {
    VelSoundPlay(c.hSound, loop);
  }
}

int AdvCmdSeLoad(EngineContext* ctx) {
  uint32_t file = static_cast<uint32_t>(Pop(ctx));
  int32_t ch = Pop(ctx);
  int32_t kind = Pop(ctx);
  if (!ChannelOk(ch, false, "se_load") || !KindOk(kind, "se_load")) return 1;
  SoundState& s = S(ctx);
  SeChannel& c = s.seChannels[ch];
  // Any earlier sound goes, so a held one that ended is not lost.
  Release(c);
  c.dwFileId = file;
  // The held mark makes se_play_ex refuse this channel and lets an immediate se_stop keep the
  // sound loaded for another se_play.
  c.dwFlags = kSeFlagHeld;
  c.nKind = kind;
  char name[kFileNameBytes + 1];
  NameTake(ctx, c, file, name);
  c.hSound = AdvSoundLoad(ctx, name, SeKindTable[kind], nullptr);
  // Has to follow the load, as the volume is set on the new handle.
  AdvSeCategoryVolumeApply(&s, c.hSound, name);
  VelDebugPrintf(10, 0, "se_load  %s, %d, %d", name, ch, kind);
  return 1;
}

int AdvCmdSePlay(EngineContext* ctx) {
  // Must come before the pops: on a rerun the arguments are already gone, and popping would take
  // values that belong to something else.
  if (AdvSeWaitPoll(ctx)) return 1;
  int32_t ch = Pop(ctx);
  uint32_t flags = static_cast<uint32_t>(Pop(ctx));
  int32_t fade = Pop(ctx);
  VelDebugPrintf(10, 0, "se_play  %d, %d, %d", ch, static_cast<int32_t>(flags), fade);
  if (!ChannelOk(ch, false, "se_play")) return 1;
  SoundState& s = S(ctx);
  SeChannel& c = s.seChannels[ch];
  // The script sets only the low 16 bits and the upper half survives. 0x00010001 played with flags
  // 4 becomes 0x00010004.
  c.dwFlags = (c.dwFlags & 0xFFFF0000u) | (flags & 0xFFFFu);
  uint32_t skip = isAdvSkipIs(ctx);
  // While skipping, a one-shot effect is dropped unless kSeSkipPlay is set. A loop still starts,
  // as it can outlast the skip. A pending pan is not used up by a dropped effect.
  if (Skipping(skip) && !(flags & (kSeLoop | kSeSkipPlay))) return 1;
  if (flags & kSePan) PendingPanApply(s, c);
  // A forced skip never waits: a wait left pending would swallow the next effect command.
  bool wait = (flags & kSeWait) && !AdvSkipForcedIs(skip);
  s.nSeWaitChannel = wait ? static_cast<uint32_t>(ch) + 1 : 0;
  PlayByFlags(c, flags, fade);
  if (wait) WaitStart(ctx, ch);
  return 1;
}

int AdvCmdSePlayEx(EngineContext* ctx) {
  if (AdvSeWaitPoll(ctx)) return 1;
  int32_t ch = Pop(ctx);
  uint32_t file = static_cast<uint32_t>(Pop(ctx));
  uint32_t flags = static_cast<uint32_t>(Pop(ctx));
  int32_t fade = Pop(ctx);
  int32_t kind = Pop(ctx);
  if (!ChannelOk(ch, true, "se_play_ex") || !KindOk(kind, "se_play_ex")) return 1;
  SoundState& s = S(ctx);
  if (ch == -1) {
    ch = SeChannelFindFree(&s);
    // With every channel taken, channel 0 gives up its sound to the new one.
    if (ch < 0) {
      ch = 0;
      Release(s.seChannels[0]);
    }
  } else if (s.seChannels[ch].dwFlags & kSeFlagHeld) {
    // The refusal still returns the channel number, so the result alone does not show that nothing
    // was played.
    VelDebugPrintf(10, 0, "[%d]ch 指定したチャンネルは現在使用不可です [se_play_ex]", ch);
    AdvResultSet(ctx, ch);
    return 1;
  } else if (s.seChannels[ch].hSound != 0) {
    Release(s.seChannels[ch]);
  }
  SeChannel& c = s.seChannels[ch];
  c.hSound = 0;
  // Unlike se_play this replaces the whole flag word.
  c.dwFlags = flags;
  c.nPan = 0;
  // Set ahead of the skip exit, so the script learns the channel even when the effect is dropped.
  AdvResultSet(ctx, ch);
  uint32_t skip = isAdvSkipIs(ctx);
  char name[kFileNameBytes + 1] = {};
  if (Skipping(skip) && !(flags & (kSeLoop | kSeSkipPlay))) {
    // On this path the name is fetched for the log alone. The channel keeps a zero handle and so
    // still counts as free.
    AdvFileNameGet(ctx, name, file, 0);
    VelDebugPrintf(10, 0, "se_play_ex [%d]ch  %s, %d, %d, %d", ch, name, static_cast<int32_t>(flags), fade, kind);
    return 1;
  }
  c.dwFileId = file;
  c.nKind = kind;
  NameTake(ctx, c, file, name);
  c.hSound = AdvSoundLoad(ctx, name, SeKindTable[kind], nullptr);
  // Pan and category volume go in between load and play, so the effect is heard with them from its
  // start.
  if (flags & kSePan) PendingPanApply(s, c);
  AdvSeCategoryVolumeApply(&s, c.hSound, name);
  PlayByFlags(c, flags, fade);
  if ((flags & kSeWait) && !AdvSkipForcedIs(skip))
    WaitStart(ctx, ch);
  else
    s.nSeWaitChannel = 0;
  VelDebugPrintf(10, 0, "se_play_ex [%d]ch  %s, %d, %d, %d", ch, name, static_cast<int32_t>(flags), fade, kind);
  return 1;
}

int AdvCmdSeStop(EngineContext* ctx) {
  int32_t ch = Pop(ctx);
  int32_t fade = Pop(ctx);
  VelDebugPrintf(10, 0, "se_stop  %d, %d", ch, fade);
  if (!ChannelOk(ch, true, "se_stop")) return 1;
  // A fade needs a positive time and no skip state. Otherwise the stop is immediate: a held sound
  // is stopped but stays loaded, and any other is released with its record.
  bool fading = fade > 0 && isAdvSkipIs(ctx) == 0;
  SoundState& s = S(ctx);
  for (int i = 0; i < kSeChannelCount; ++i) {
    if (ch != -1 && i != ch) continue;
    SeChannel& c = s.seChannels[i];
    c.dwFlags &= ~kSeLoop;
    if (c.hSound == 0) continue;
    if (fading)
      VelSoundStopFade(c.hSound, fade);  // the upkeep releases it once it has ended
    else if (c.dwFlags & kSeFlagHeld)
      VelSoundStop(c.hSound);
    else
      Release(c);
  }
  return 1;
}

int AdvCmdSeSetVolume(EngineContext* ctx) {
  int32_t volume = Pop(ctx);
  int32_t kind = Pop(ctx);
  if (!KindOk(kind, "se_set_volume")) return 1;
  SoundState& s = S(ctx);
  // Kept even while the kind is muted. For kind 1 and volume 70, slot kVolSe0 + 1 holds 7000,
  // which is also the number logged.
  s.nVolume[kVolSe0 + kind] = Times100(volume);
  VolumeApply(s, kind);
  VelDebugPrintf(10, 0, "se_set_volume %d", s.nVolume[kVolSe0 + kind]);
  return 1;
}

int AdvCmdSeGetVolume(EngineContext* ctx) {
  int32_t kind = Pop(ctx);
  if (!KindOk(kind, "se_get_volume")) return 1;
  int32_t v = S(ctx).nVolume[kVolSe0 + kind] / 100;
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d] se_get_volume", v);
  return 1;
}

int AdvCmdSeUnload(EngineContext* ctx) {
  int32_t ch = Pop(ctx);
  VelDebugPrintf(10, 0, "se_unload %d", ch);
  if (!ChannelOk(ch, true, "se_unload")) return 1;
  for (int i = 0; i < kSeChannelCount; ++i) {
    SeChannel& c = S(ctx).seChannels[i];
    // Held sounds go too, and clearing the record lifts the mark, so se_play_ex can use the
    // channel again.
    if ((ch == -1 || i == ch) && c.hSound != 0) Release(c);
  }
  return 1;
}

int AdvCmdSeWait(EngineContext* ctx) {
  if (AdvSeWaitPoll(ctx)) return 1;
  int32_t ch = Pop(ctx);
  VelDebugPrintf(10, 0, "se_wait  %d", ch);
  if (!ChannelOk(ch, false, "se_wait")) return 1;
  // Under a forced skip no wait begins and the script moves straight on.
  if (!AdvSkipForcedIs(isAdvSkipIs(ctx))) WaitStart(ctx, ch);
  return 1;
}

int AdvCmdSetSeInfo(EngineContext* ctx) {
  int32_t category = Pop(ctx);
  uint32_t file = static_cast<uint32_t>(Pop(ctx));
  int32_t volume = Pop(ctx);
  int32_t enabled = Pop(ctx);
  if (!CategoryOk(category, "set_se_info")) return 1;
  SeCategory& c = S(ctx).seCategories[category];
  // Unregistering leaves szPrefix in place; with bInit at 0 the prefix is no longer compared.
  if (file == kValueNone) {
    c.bInit = 0;
    c.bEnable = 0;
    c.nVolume = 0;
    VelDebugPrintf(10, 0, "set_se_info  relase");
    return 1;
  }
  c.bEnable = static_cast<uint32_t>(enabled);
  c.bInit = 1;
  // Plain percent, scaled by 100 only when applied. Nothing is sent to VEL here, so the volume
  // counts from the next se_load or se_play_ex with a matching name.
  c.nVolume = volume;
  char name[kFileNameBytes + 1];
  AdvFileNameGet(ctx, name, file, 0);
  std::memset(c.szPrefix, 0, sizeof c.szPrefix);
  std::memcpy(c.szPrefix, name, strnlen(name, kSoundNameBytes - 1));
  VelDebugPrintf(10, 0, "set_se_info  %d, %s, %d, %d", category, c.szPrefix, volume, enabled);
  return 1;
}

int AdvCmdGetSeExVolume(EngineContext* ctx) {
  int32_t category = Pop(ctx);
  if (!CategoryOk(category, "get_se_ex_volume")) return 1;
  const SeCategory& c = S(ctx).seCategories[category];
  // An unregistered category sets no result, whereas is_se_enable answers -1.
  if (!c.bInit) {
    VelDebugPrintf(0, 0, "initialize error : _se_enable [%d]", category);
    return 1;
  }
  AdvResultSet(ctx, c.nVolume);
  VelDebugPrintf(10, 0, "[%d] get_se_ex_volume %d", c.nVolume, category);
  return 1;
}

int AdvCmdSetSeExVolume(EngineContext* ctx) {
  int32_t category = Pop(ctx);
  int32_t volume = Pop(ctx);
  if (!CategoryOk(category, "set_se_ex_volume")) return 1;
  SeCategory& c = S(ctx).seCategories[category];
  // Registers the category if need be, so set_se_info need not have run. The prefix stays whatever
  // the record holds.
  c.bInit = 1;
  c.bEnable = 1;
  c.nVolume = volume;
  VelDebugPrintf(10, 0, "set_se_ex_volume %d, %d", category, volume);
  return 1;
}

int AdvCmdSeEnable(EngineContext* ctx) {
  int32_t category = Pop(ctx);
  int32_t enabled = Pop(ctx);
  if (!CategoryOk(category, "se_enable")) return 1;
  SeCategory& c = S(ctx).seCategories[category];
  if (!c.bInit) {
    VelDebugPrintf(0, 0, "initialize error : se_enable [%d]", category);
    return 1;
  }
  c.bEnable = static_cast<uint32_t>(enabled);
  VelDebugPrintf(10, 0, "se_enable  %d, %d", category, enabled);
  return 1;
}

int AdvCmdIsSeEnable(EngineContext* ctx) {
  int32_t category = Pop(ctx);
  if (!CategoryOk(category, "is_se_enable")) return 1;
  const SeCategory& c = S(ctx).seCategories[category];
  if (!c.bInit) {
    // -1 lets the script tell an unregistered category from a disabled one, which gives 0.
    AdvResultSet(ctx, -1);
    VelDebugPrintf(0, 0, "initialize error : se_enable [%d]", category);
    return 1;
  }
  AdvResultSet(ctx, static_cast<int32_t>(c.bEnable));
  VelDebugPrintf(10, 0, "[%d] is_se_enable %d", static_cast<int32_t>(c.bEnable), category);
  return 1;
}

int AdvCmdSeSetPan(EngineContext* ctx) {
  SoundState& s = S(ctx);
  // A second call before the next panned effect replaces the first value.
  s.nSePendingPan = SoundPanFromStep(&s, Pop(ctx));
  VelDebugPrintf(10, 0, "se_set_pan  %d", s.nSePendingPan);
  return 1;
}

int AdvCmdSeMute(EngineContext* ctx) {
  int32_t on = Pop(ctx);
  int32_t kind = Pop(ctx);
  if (!KindOk(kind, "se_mute")) return 1;
  SoundState& s = S(ctx);
  // The argument is inverted: nonzero mutes and stores 0. The volume is re-sent at once, for this
  // kind only.
  s.bSoundOn[kVolSe0 + kind] = on == 0 ? 1u : 0u;
  VolumeApply(s, kind);
  VelDebugPrintf(10, 0, "se_mute %d, %d", on, kind);
  return 1;
}
