// The BGM and sound-effect blocks of a save point, and their restore.
#include "audio/sound_blocks.h"

#include <cstring>

#include "audio/bgm_commands.h"
#include "audio/se_commands.h"
#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/script_state.h"
#include "save/history_loading.h"

namespace {

// Scales a record's volume to the unit of VelSoundSetVolumeChannel: 80 becomes 8000. The product
// is taken unsigned because the value can come straight from a file, and signed overflow would be
// undefined.
int32_t Times100(int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * 100u); }

// The name to reopen a record by: its own name for a string variable, else the file list's
// (marked as accessed). name holds 33 bytes.
void RecordName(EngineContext* ctx, uint32_t file, char* own, char name[kFileNameBytes + 1]) {
  own[kSoundNameBytes - 1] = 0;
  if (file & kStringRefBit) {
    std::memcpy(name, own, kSoundNameBytes);
    name[kSoundNameBytes] = 0;
  } else {
    AdvFileNameGet(ctx, name, file, 1);
    name[kFileNameBytes] = 0;
  }
}

}  // namespace

void AdvBgmBlockWrite(EngineContext* ctx, platform::ByteWriter& out) {
  BgmChannel rec[kBgmChannelCount];
  for (int i = 0; i < kBgmChannelCount; ++i) {
    const BgmChannel& c = ctx->soundState.bgmChannels[i];
    // Cleared before the test, so a skipped record goes out as zeros; its file id 0 makes
    // AdvBgmBlockRead leave that channel empty.
    rec[i] = {};
    if (c.dwFileId == 0 || VelSoundGetState(c.hSound) == VEL_SOUND_STOPPED) continue;
    rec[i] = c;
    // The flag is two bits, and either one counts as a running fade; both are cleared in the copy
    // while the live channel goes on fading. A volume of 80 with a delta of -30 is saved as 50.
    if (c.dwFlags & kBgmFlagVolumeFade) {  // the fade's end volume is what comes back
      rec[i].dwFlags &= ~kBgmFlagVolumeFade;
      rec[i].nVolume = static_cast<int32_t>(static_cast<uint32_t>(c.nVolume) + static_cast<uint32_t>(c.nFadeDelta));
    }
  }
  // A const view makes the shared layout deduce const records, so the one template serves writing
  // as well as reading.
  const BgmChannel(&view)[kBgmChannelCount] = rec;
  AdvBgmBlockLayout(out, view);
}

bool AdvBgmBlockRead(platform::ByteReader& in, EngineContext* ctx, bool apply) {
  BgmChannel rec[kBgmChannelCount];
  AdvBgmBlockLayout(in, rec);
  if (!in.Ok()) return false;
  if (!apply) return true;
  SoundState& s = ctx->soundState;
  VelSoundSetVolume(s.nVolume[kVolBgm] * static_cast<int32_t>(s.bSoundOn[kVolBgm]), kSoundTypeBgm);
  // Record 1 (the older music) is opened first so the decks hold the newer one in deck 0, as
  // when it was saved.
  for (int i = kBgmChannelCount - 1; i >= 0; --i) {
    BgmChannel& c = s.bgmChannels[i];
    // The whole record is taken over before the file is opened. If opening fails it keeps its name
    // and flags with handle 0, and AdvBgmFrame passes over it.
    c = rec[i];
    c.hSound = 0;  // a handle from the file means nothing now
    c.szName[kSoundNameBytes - 1] = 0;
    if (c.dwFileId == 0) continue;
    char name[kFileNameBytes + 1];
    RecordName(ctx, c.dwFileId, c.szName, name);
    c.hSound = AdvSoundLoad(ctx, name, kSoundTypeBgm, &c.params);
    if (c.hSound == 0) {
      VelDebugPrintf(0, 0, "bgm load error [%s]", name);
      continue;
    }
    if (c.dwFlags & kBgmFlagPaused) VelSoundPause(c.hSound, 0, 0);
    VelSoundSetVolumeChannel(c.hSound, Times100(c.nVolume));
  }
  // Starting is a second pass, so both records are opened before either is heard. While history is
  // loading, nothing is started here.
  if (!bHistoryLoading) {
    for (int i = kBgmChannelCount - 1; i >= 0; --i) {
      const BgmChannel& c = s.bgmChannels[i];
      if (!(c.dwFlags & kBgmFlagNotStarted)) VelSoundPlayFade(c.hSound, 1, 3000);
    }
  }
  return true;
}

void AdvSeBlockWrite(EngineContext* ctx, platform::ByteWriter& out) {
  const SoundState& s = ctx->soundState;
  SeBlock b;
  // The handles are copied too, since the layout has a field for them, but AdvSeBlockRead sets
  // each one to 0.
  b.nSePendingPan = s.nSePendingPan;
  std::memcpy(b.categories, s.seCategories, sizeof b.categories);
  std::memcpy(b.channels, s.seChannels, sizeof b.channels);
  const SeBlock& view = b;
  AdvSeBlockLayout(out, view);
}

bool AdvSeBlockRead(platform::ByteReader& in, EngineContext* ctx, bool apply) {
  SeBlock b;
  AdvSeBlockLayout(in, b);
  if (!in.Ok()) return false;
  if (!apply) return true;
  SoundState& s = ctx->soundState;
  s.nSePendingPan = b.nSePendingPan;
  // The categories must be in place before the channels, because AdvSeCategoryVolumeApply below
  // takes the volumes from them.
  for (int i = 0; i < kSeCategoryCount; ++i) {
    s.seCategories[i] = b.categories[i];
    s.seCategories[i].szPrefix[kSoundNameBytes - 1] = 0;
  }
  for (int i = 0; i < kSeChannelCount; ++i) {
    SeChannel& c = s.seChannels[i];
    c = b.channels[i];
    c.hSound = 0;
    c.szName[kSoundNameBytes - 1] = 0;
    // Only looping (0x01) or held effects are reopened. Another effect that was sounding at the
    // save keeps its record but has no handle.
    if (c.dwFileId == 0 || !(c.dwFlags & (0x01u | kSeFlagHeld))) continue;
    char name[kFileNameBytes + 1];
    RecordName(ctx, c.dwFileId, c.szName, name);
    // The kind comes from the file and indexes the three entries of SeKindTable, so it has to be
    // checked first.
    if (c.nKind < 0 || c.nKind > 2) {
      VelDebugPrintf(0, 0, "se kind error : load [%d] %s", c.nKind, name);
      continue;
    }
    c.hSound = AdvSoundLoad(ctx, name, SeKindTable[c.nKind], nullptr);
    if (c.hSound == 0) {
      VelDebugPrintf(0, 0, "load error : %s", name);
      continue;
    }
    AdvSeCategoryVolumeApply(&s, c.hSound, name);
    // A held effect without the loop bit is opened but stays silent.
    if (c.dwFlags & 0x01u) VelSoundPlayFade(c.hSound, 1, 2000);
    if (c.dwFlags & 0x20u) VelSoundSetPanChannel(c.hSound, c.nPan);
  }
  return true;
}
