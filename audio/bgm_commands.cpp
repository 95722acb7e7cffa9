// The BGM commands of group 0x04. Records 0 and 1 mirror VEL's two BGM decks: deck 0 holds the
// newest music, deck 1 the one before it, so a new BGM on channel -1 crossfades.
#include "audio/bgm_commands.h"

#include <cstring>

#include "audio/sound_frame.h"
#include "audio/sound_state.h"
#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/script/interpreter.h"
#include "engine/script/script_state.h"

namespace {

// Script-command handlers that pop their arguments, update the BGM records and volume fields in
// the context's sound state, and then drive VEL. Volumes are stored as percent times 100, and an
// on-flag of 0 or 1 is multiplied in when they are sent, so muting keeps the stored value.
// bgm_play loads and starts in one step, while bgm_load prepares a record that bgm_play2 starts
// later. Stopping begins a fade and clears the file id, and the upkeep does the release. Arguments
// are popped before the channel is checked, so a rejected command has still consumed them.
int32_t Pop(EngineContext* ctx) { return AdvStackPop(ctx); }
// Multiplied as unsigned so that a huge script value wraps instead of overflowing a signed int. 80
// becomes 8000.
int32_t Times100(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * 100u); }
int32_t Div100(int32_t v) { return v / 100; }
// Caps the time, since a plain cast would turn 0x80000000 into a negative duration.
int32_t Ms(uint32_t t) { return t > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int32_t>(t); }
uint32_t NonNegative(int32_t t) { return t < 0 ? 0u : static_cast<uint32_t>(t); }

SoundState& S(EngineContext* ctx) { return ctx->soundState; }

// Channels 0 and 1 (and -1 where allowed); otherwise the entry error.
bool ChannelOk(int32_t ch, bool minus_one) {
  if (ch == 0 || ch == 1 || (minus_one && ch == -1)) return true;
  VelDebugPrintf(0, 0, "sound ch entry error [%d]", ch);
  return false;
}

// The name of a file argument into name (33 bytes); kept in szName for a string variable.
void NameTake(EngineContext* ctx, BgmChannel& c, uint32_t file, char name[kFileNameBytes + 1]) {
  AdvFileNameGet(ctx, name, file, 1);
  // The forced terminator bounds strnlen below and the %s in the callers' log lines.
  name[kFileNameBytes] = 0;
  // Cleared even when nothing is copied, so a name from an earlier load cannot survive a file
  // argument that is no string reference. The copy stops one byte short, which leaves szName
  // terminated.
  std::memset(c.szName, 0, sizeof c.szName);
  if (file & kStringRefBit) std::memcpy(c.szName, name, strnlen(name, kSoundNameBytes - 1));
}

void BgmVolumeApply(SoundState& s) {
  // A muted BGM sends 0 here and leaves nVolume alone, so unmuting needs no saved copy.
  VelSoundSetVolume(s.nVolume[kVolBgm] * static_cast<int32_t>(s.bSoundOn[kVolBgm]), kSoundTypeBgm);
}

void MasterVolumeApply(SoundState& s) {
  VelSoundSetPrimaryVolume(s.nVolume[kVolMaster] * static_cast<int32_t>(s.bSoundOn[kVolMaster]));
}

}  // namespace

// Example: music A plays from record 0 and record 1 is empty. The fold copies A to record 1,
// bgm_play then loads B into record 0, and both stay tracked during the crossfade.
void AdvBgmFold(EngineContext* ctx) {
  BgmChannel* rec = S(ctx).bgmChannels;
  for (int i = 0; i < kBgmChannelCount; ++i) {
    // bgm_load sets this mark and bgm_play2 replaces it. A record that has not been started is
    // passed over, because an idle deck says nothing about it yet.
    if (rec[i].dwFlags & kBgmFlagNotStarted) continue;
    if (VelSoundGetParam(i, 18) == 0) rec[i] = {};
  }
  int n = VelSoundGetChannelCount(kSoundTypeBgm);
  if (n == 0) {
    VelSoundReleaseEx(kSoundTypeBgm);
    rec[0] = {};
    rec[1] = {};
  } else if (n == 1 && rec[1].hSound == 0) {
    // Both records share one handle from here until bgm_play overwrites record 0. Without the move
    // that overwrite would lose the older music's handle.
    rec[1] = rec[0];
  }
}

int AdvCmdBgmPlay(EngineContext* ctx) {
  int32_t ch = Pop(ctx);
  uint32_t file = static_cast<uint32_t>(Pop(ctx));
  uint32_t flags = static_cast<uint32_t>(Pop(ctx));
  int32_t time = Pop(ctx);
  // Declarators are evaluated left to right, so p1 comes off the stack first. Pops written as
  // arguments of one call would have no fixed order.
  int32_t p1 = Pop(ctx), p2 = Pop(ctx), p3 = Pop(ctx);
  if (!ChannelOk(ch, true)) return 0;
  if (ch == -1) {
    AdvBgmFold(ctx);
    // The new music takes record 0, and the script gets 0 as its result instead of -1.
    ch = 0;
  }
  SoundState& s = S(ctx);
  BgmChannel& c = s.bgmChannels[ch];
  c.dwFileId = file;
  c.dwFlags = flags;
  c.params = SoundParams{flags & kBgmFlagLoopPoint, p1, p2, p3};
  c.nVolume = 100;
  char name[kFileNameBytes + 1];
  NameTake(ctx, c, file, name);
  // The record's previous sound is left to the decks: a newer BGM retires it.
  c.hSound = AdvSoundLoad(ctx, name, kSoundTypeBgm, &c.params);
  BgmChannel& other = s.bgmChannels[1 - ch];
  // The load can return the handle the other record holds, for instance after the fold copied it.
  // Only one record may keep it, or a later stop of the other would hit the music just started.
  if (c.hSound != 0 && other.hSound == c.hSound) other = {};
  uint32_t skip = isAdvSkipIs(ctx);
  // With flags 5 and time 500 the fade-in is 4 x 500 = 2000 ms, or 125 ms while skipping. Bit 0 is
  // passed on as the loop argument.
  VelSoundPlayFade(c.hSound, static_cast<int>(flags & 1u), Ms(AdvBgmFadeInTime(flags, time, skip)));
  VelDebugPrintf(10, 0, "bgm_play  %d, %s, %d, %d, %d, %d, %d", ch, name, static_cast<int32_t>(flags), time, p1, p2, p3);
  AdvResultSet(ctx, ch);
  return 1;
}

int AdvCmdBgmStop(EngineContext* ctx) {
  int32_t ch = Pop(ctx);
  int32_t time = Pop(ctx);
  VelDebugPrintf(10, 0, "bgm_stop  %d, %d", ch, time);
  if (!ChannelOk(ch, true)) return 1;
  uint32_t t = NonNegative(time);
  // 1600 ms becomes 100 ms, and anything under 16 ms becomes 0, which the test in the lambda below
  // treats as an immediate stop.
  if (isAdvSkipIs(ctx) != 0) t >>= 4;
  auto stop = [&](BgmChannel& c, bool play_test) {
    VelSoundSetReserved(kSoundTypeBgm, c.hSound, 0);
    // With play_test, a sound that is not playing is left alone. One that still plays but already
    // reports the stopped state gets a new stop only when t is 0, so a fade-out under way is not
    // asked for again.
    if (!play_test || (VelSoundPlayIs(c.hSound) && (VelSoundGetState(c.hSound) != VEL_SOUND_STOPPED || t == 0)))
      VelSoundStopFade(c.hSound, Ms(t));
    c.dwFileId = 0;  // the upkeep releases the record once the sound has stopped
  };
  BgmChannel* rec = S(ctx).bgmChannels;
  // Record 1 may already be fading out under a crossfade, hence its test. Record 0 is stopped
  // unconditionally.
  if (ch == -1) {
    stop(rec[1], true);
    stop(rec[0], false);
  } else {
    stop(rec[ch], false);
  }
  return 1;
}

int AdvCmdBgmSetVolume(EngineContext* ctx) {
  SoundState& s = S(ctx);
  s.nVolume[kVolBgm] = Times100(Pop(ctx));
  BgmVolumeApply(s);
  VelDebugPrintf(10, 0, "bgm_set_volume  %d", s.nVolume[kVolBgm]);
  return 1;
}

// Reads the stored volume, so a muted or ducked BGM still reports what was set.
int AdvCmdBgmGetVolume(EngineContext* ctx) {
  int32_t v = Div100(S(ctx).nVolume[kVolBgm]);
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d] bgm_get_volume", v);
  return 1;
}

int AdvCmdBgmGetAutoVolume(EngineContext* ctx) {
  int32_t v = S(ctx).bgmAutoVolume.nLevel;
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d] bgm_get_auto_volume", v);
  return 1;
}

int AdvCmdBgmSetVolumeUsers(EngineContext* ctx) {
  int32_t ch = Pop(ctx);
  int32_t volume = Pop(ctx);
  int32_t time = Pop(ctx);
  VelDebugPrintf(10, 0, "bgm_set_volume_users  %d, %d, %d", ch, volume, time);
  if (!ChannelOk(ch, false)) return 1;
  BgmChannel& c = S(ctx).bgmChannels[ch];
  c.nVolume = AdvBgmFadeVolumeNow(c);  // a running fade goes on from where it is
  // Set only after nVolume has been rebased: AdvBgmFadeVolumeNow reads this flag together with the
  // old start, time and delta.
  c.dwFlags |= kBgmFlagVolumeFade;
  // Example: a fade from 100 to 20 has delta -80 and stands at 60 halfway. A new target of 100
  // given then starts from 60 with delta 40.
  c.nFadeDelta = static_cast<int32_t>(static_cast<uint32_t>(volume) - static_cast<uint32_t>(c.nVolume));
  c.dwFadeTime = isAdvSkipIs(ctx) != 0 ? 0u : NonNegative(time);
  c.dwFadeStart = VeltimeGetTime();
  // The first step runs at once. With a fade time of 0, as when skipping, it sets the final volume
  // and clears the fade flag.
  AdvBgmFadeStep(ctx, ch);
  return 1;
}

// Switching on changes no volume by itself; AdvBgmDuckApply uses these values when it is called.
// Switching off must restore the BGM volume here, because that function returns early once bOn is
// 0.
int AdvCmdBgmSetAutoVolume(EngineContext* ctx) {
  SoundState& s = S(ctx);
  int32_t on = Pop(ctx);
  int32_t level = Pop(ctx);
  s.bgmAutoVolume.bOn = static_cast<uint32_t>(on);
  s.bgmAutoVolume.nLevel = level;
  // With the on-flag, so a muted BGM stays muted.
  if (on == 0) BgmVolumeApply(s);
  VelDebugPrintf(10, 0, "bgm_set_auto_volume %d, %d", on, level);
  return 1;
}

int AdvCmdBgmPause(EngineContext* ctx) {
  int32_t ch = Pop(ctx);
  int32_t pause = Pop(ctx);
  int32_t time = Pop(ctx);
  VelDebugPrintf(10, 0, "bgm_pause %d, %d, %d", ch, pause, time);
  if (!ChannelOk(ch, true)) return 1;
  BgmChannel* rec = S(ctx).bgmChannels;
  if (ch == -1) {
    ch = 0;
    // For channel -1 the older music is released outright rather than paused, and its handle is
    // zeroed so that the record does not keep a released one.
    if (VelSoundPlayIs(rec[1].hSound)) {
      VelSoundRelease(rec[1].hSound);
      rec[1].hSound = 0;
    }
  }
  BgmChannel& c = rec[ch];
  int ms = Ms(NonNegative(time));
  // VEL is called only when the paused flag changes, so repeating a pause or resuming a running
  // BGM does nothing.
  if ((c.dwFlags & kBgmFlagPaused) && pause == 0) {
    c.dwFlags &= ~kBgmFlagPaused;
    VelSoundPause(c.hSound, 0, ms);
  } else if (!(c.dwFlags & kBgmFlagPaused) && pause != 0) {
    c.dwFlags |= kBgmFlagPaused;
    VelSoundPause(c.hSound, 1, ms);
  }
  return 1;
}

// The result is the numeric file argument kept by bgm_play or bgm_load, and 0 after bgm_stop has
// cleared it.
int AdvCmdGetBgmFilename(EngineContext* ctx) {
  int32_t ch = Pop(ctx);
  if (!ChannelOk(ch, false)) return 1;
  int32_t v = static_cast<int32_t>(S(ctx).bgmChannels[ch].dwFileId);
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d]get_bgm_filename %d", v, ch);
  return 1;
}

int AdvCmdBgmLoad(EngineContext* ctx) {
  int32_t ch = Pop(ctx);
  uint32_t file = static_cast<uint32_t>(Pop(ctx));
  int32_t p1 = Pop(ctx), p2 = Pop(ctx), p3 = Pop(ctx);
  if (!ChannelOk(ch, false)) return 0;
  BgmChannel& c = S(ctx).bgmChannels[ch];
  // Released before the record is cleared, while the handle is still known.
  VelSoundRelease(c.hSound);
  c = {};
  c.dwFileId = file;
  c.dwFlags = kBgmFlagNotStarted;
  c.nVolume = 100;
  // There is no flags argument here, so one nonzero parameter is enough to set the first field to
  // 1.
  c.params = SoundParams{(p1 != 0 || p2 != 0 || p3 != 0) ? 1u : 0u, p1, p2, p3};
  char name[kFileNameBytes + 1];
  NameTake(ctx, c, file, name);
  c.hSound = AdvSoundLoad(ctx, name, kSoundTypeBgm, &c.params);
  VelDebugPrintf(10, 0, "bgm_load %d, %s, %d, %d, %d", ch, name, p1, p2, p3);
  AdvResultSet(ctx, ch);
  return 1;
}

int AdvCmdBgmPlay2(EngineContext* ctx) {
  int32_t ch = Pop(ctx);
  uint32_t flags = static_cast<uint32_t>(Pop(ctx));
  int32_t time = Pop(ctx);
  if (!ChannelOk(ch, false)) return 0;
  BgmChannel& c = S(ctx).bgmChannels[ch];
  // Replacing the whole word also drops a paused or volume-fade flag left in the record.
  c.dwFlags = flags;
  uint32_t skip = isAdvSkipIs(ctx);
  VelSoundPlayFade(c.hSound, static_cast<int>(flags & 1u), Ms(AdvBgmFadeInTime(flags, time, skip)));
  VelDebugPrintf(10, 0, "bgm_play2  %d, %d, %d", ch, static_cast<int32_t>(flags), time);
  AdvResultSet(ctx, ch);
  return 1;
}

int AdvCmdSetMasterVolume(EngineContext* ctx) {
  SoundState& s = S(ctx);
  s.nVolume[kVolMaster] = Times100(Pop(ctx));
  MasterVolumeApply(s);
  VelDebugPrintf(10, 0, "set_master_volume %d", s.nVolume[kVolMaster]);
  return 1;
}

int AdvCmdGetMasterVolume(EngineContext* ctx) {
  int32_t v = Div100(S(ctx).nVolume[kVolMaster]);
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d] get_master_volume", v);
  return 1;
}

int AdvCmdMuteMasterVolume(EngineContext* ctx) {
  SoundState& s = S(ctx);
  int32_t mute = Pop(ctx);
  s.bSoundOn[kVolMaster] = mute == 0 ? 1u : 0u;
  MasterVolumeApply(s);
  VelDebugPrintf(10, 0, "mute_master_volume %d", mute);
  return 1;
}

int AdvCmdBgmMute(EngineContext* ctx) {
  SoundState& s = S(ctx);
  int32_t mute = Pop(ctx);
  s.bSoundOn[kVolBgm] = mute == 0 ? 1u : 0u;
  BgmVolumeApply(s);
  VelDebugPrintf(10, 0, "bgm_mute %d", mute);
  return 1;
}

int AdvCmdMuteBgmAutoVolume(EngineContext* ctx) {
  int32_t mute = Pop(ctx);
  // At 0 the ducked level becomes 0: level 50 on a stored volume of 8000 ducks to 4000 normally,
  // but to 0 when muted. Nothing is sent until the next duck.
  S(ctx).bgmAutoVolume.nMultiplier = mute == 0 ? 1 : 0;
  VelDebugPrintf(10, 0, "mute_bgm_auto_volume %d", mute);
  return 1;
}

int AdvCmdGetBgmStatus(EngineContext* ctx) {
  int32_t ch = Pop(ctx);
  // -1 asks VEL for its current channel; a negative answer gives the script -1.
  if (ch == -1) ch = VelSoundGetNowChannel();
  if (ch < 0) {
    AdvResultSet(ctx, -1);
    VelDebugPrintf(10, 0, "[-1] get_bgm_status");
    return 1;
  }
  int32_t v = VelSoundGetStatus(ch);
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d] get_bgm_status", v);
  return 1;
}

int AdvCmdGetBgmPos(EngineContext* ctx) {
  int32_t ch = Pop(ctx);
  int32_t what = Pop(ctx);
  if (ch == -1) ch = VelSoundGetNowChannel();
  if (ch < 0) {
    AdvResultSet(ctx, -1);
    if (what != 3) VelDebugPrintf(10, 0, "[-1] get_bgm_pos %d", what);
    return 1;
  }
  // Guards the record index below, also for a channel number that came from VEL.
  if (ch > 1) {
    AdvResultSet(ctx, -1);
    VelDebugPrintf(0, 0, "error get_bgm_pos ch over [%d]", ch);
    return 1;
  }
  // Selectors -1 to -3 read the record itself, lower ones give -1, and those from 0 up are passed
  // to VEL as parameter numbers.
  const BgmChannel& c = S(ctx).bgmChannels[ch];
  int32_t v = what == -1   ? static_cast<int32_t>(c.hSound)
              : what == -2 ? static_cast<int32_t>(c.dwFileId)
              : what == -3 ? static_cast<int32_t>(c.dwFlags)
              : what < 0   ? -1
                           : VelSoundGetParam(ch, what);
  AdvResultSet(ctx, v);
  if (what != 3) VelDebugPrintf(10, 0, "[%d] get_bgm_pos %d", v, what);
  return 1;
}

int AdvCmdGetBgmCh(EngineContext* ctx) {
  int32_t v = VelSoundGetNowChannel();
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d] get_bgm_ch", v);
  return 1;
}

// A negative channel or number yields 0 and an error line, so a script cannot tell that 0 from a
// parameter that really is 0.
int AdvCmdSoundReadReg(EngineContext* ctx) {
  int32_t type = Pop(ctx);
  int32_t ch = Pop(ctx);
  int32_t no = Pop(ctx);
  if (ch < 0) {
    AdvResultSet(ctx, 0);
    VelDebugPrintf(0, 0, "error sound_read_reg ch ? [%d]", ch);
    return 1;
  }
  if (no < 0) {
    AdvResultSet(ctx, 0);
    VelDebugPrintf(0, 0, "error sound_read_reg no ? [%d]", no);
    return 1;
  }
  int32_t v = VelSoundGetParamByType(type, ch, no);
  AdvResultSet(ctx, v);
  VelDebugPrintf(10, 0, "[%d] sound_read_reg type=%d, ch=%d, no=%d", v, type, ch, no);
  return 1;
}
