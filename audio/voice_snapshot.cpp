// Snapshot block 17: the auto-pan table and the background-voice records.
#include "audio/voice_snapshot.h"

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
    // A saved handle means nothing now. Looping background voices are reopened once the
    // background-voice player is built.
    bgv[i].hSound = 0;
    s.bgvChannels[i] = bgv[i];
  }
  return 1;
}
