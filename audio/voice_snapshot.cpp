// Snapshot block 17: the auto-pan table and the background-voice records.
#include "audio/voice_snapshot.h"

#include <vel/vel.h>

#include "audio/voice.h"
#include "engine/data/data_lists.h"
#include "engine/engine_context.h"

void AdvVoiceSnapshotWrite(platform::ByteWriter& out, const EngineContext* ctx) {
  const SoundState& s = ctx->soundState;
  VoiceSnapshotLayout(out, s.autopan, s.bgvChannels);
}

int AdvVoiceSnapshotRead(platform::ByteReader& in, EngineContext* ctx, bool apply) {
  AutopanEntry autopan[kAutopanEntryCount];
  BgvChannel bgv[kBgvChannelCount];
  VoiceSnapshotLayout(in, autopan, bgv);
  if (!in.Ok()) return 0;
  if (!apply) return 1;
  SoundState& s = ctx->soundState;
  for (int i = 0; i < kAutopanEntryCount; ++i) {
    autopan[i].szKey[kSoundNameBytes - 1] = 0;
    s.autopan[i] = autopan[i];
  }
  for (int i = 0; i < kBgvChannelCount; ++i) {
    bgv[i].szAutoKey[kSoundNameBytes - 1] = 0;
    bgv[i].hSound = 0;  // a saved handle means nothing now
    BgvChannel& c = s.bgvChannels[i];
    c = bgv[i];
    // Looping background voices come back fading in; one-shot ones are over. A saved pause is
    // kept as a mark but not applied again.
    if (c.dwFileId == 0 || (c.dwFlags & kBgvFlagLoop) == 0) continue;
    char name[kFileNameBytes + 1];
    AdvFileNameGet(ctx, name, c.dwFileId, 1);
    name[kFileNameBytes] = 0;
    if (name[0] == 0) continue;
    c.hSound = AdvSoundLoad(ctx, name, kSoundTypeBgv, nullptr);
    if (c.hSound == 0) {
      if (AdvVoiceFileCheck(ctx)) VelDebugPrintf(0, 0, "voice file read : %s", name);
      continue;
    }
    VelSoundPlayFade(c.hSound, 1, 2000);
  }
  return 1;
}
