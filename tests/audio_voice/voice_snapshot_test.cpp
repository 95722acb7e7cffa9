// Block 17: the auto-pan table and the background-voice records written and read back.
#include <cstring>

#include "audio/voice_snapshot.h"
#include "tests/audio_voice/voice_fixture.h"

namespace voice_test {
namespace {

using VoiceSnapshot = VoiceTest;

// Fills the sound state with values that differ from entry to entry, writes it as a block and
// reads that block back into a wiped state. The block holds the auto-pan entries, 40 bytes each,
// followed by the background-voice records, 92 bytes each. Reading has a check-only mode and an
// applying mode; applying zeroes the saved sound handles and ends each key with a NUL. A block
// that is too short is refused before anything is stored.
void Fill(SoundState& s) {
  for (int i = 0; i < kAutopanEntryCount; ++i) {
    s.autopan[i].dwTarget = 100u + static_cast<uint32_t>(i);
    s.autopan[i].nMode = i % 3;
    std::snprintf(s.autopan[i].szKey, kSoundNameBytes, "VO_%02d", i);
  }
  for (int i = 0; i < kBgvChannelCount; ++i) {
    BgvChannel& b = s.bgvChannels[i];
    b.hSound = 0x1000u + static_cast<uint32_t>(i);
    b.dwFileId = 7u * static_cast<uint32_t>(i);
    b.dwFlags = static_cast<uint32_t>(i & 1) << 2;  // no loop: nothing is reopened here (bgv_test)
    std::memset(b.reserved, 0x30 + i, sizeof b.reserved);
    b.bEnable = 1;
    b.nPaused = i == 2;
    b.bAuto = i == 3;
    std::snprintf(b.szAutoKey, kSoundNameBytes, "BG_%d", i);
  }
}

TEST_F(VoiceSnapshot, RoundTrip) {
  SoundState& s = S();
  Fill(s);
  std::memset(s.autopan[15].szKey, 'Z', kSoundNameBytes);  // a key with no NUL
  platform::ByteWriter w;
  AdvVoiceSnapshotWrite(w, ctx());
  ASSERT_EQ(w.Pos(), kVoiceSnapshotBytes);
  const std::vector<uint8_t> bytes = w.Vector();
  uint32_t word;
  std::memcpy(&word, bytes.data() + 40 * 3, 4);
  EXPECT_EQ(word, 103u);  // entry 3's target
  std::memcpy(&word, bytes.data() + 640 + 92 * 2 + 52, 4);
  EXPECT_EQ(word, 1u);  // record 2's nPaused
  std::memcpy(&word, bytes.data() + 640, 4);
  EXPECT_EQ(word, 0x1000u);  // written as it stands

  // Check only: nothing changes.
  SoundState before = s;
  // Wiped, so that whatever appears later must have come from the block.
  s = {};
  platform::ByteReader check(bytes.data(), bytes.size());
  // With false the reader still moves over the whole block and reports whether it is good, but
  // stores nothing.
  EXPECT_EQ(AdvVoiceSnapshotRead(check, ctx(), false), 1);
  EXPECT_EQ(check.Pos(), kVoiceSnapshotBytes);
  EXPECT_EQ(s.autopan[3].dwTarget, 0u);

  platform::ByteReader in(bytes.data(), bytes.size());
  ASSERT_EQ(AdvVoiceSnapshotRead(in, ctx(), true), 1);
  for (int i = 0; i < kAutopanEntryCount - 1; ++i)
    EXPECT_EQ(std::memcmp(&s.autopan[i], &before.autopan[i], sizeof(AutopanEntry)), 0) << i;
  EXPECT_EQ(std::string(s.autopan[15].szKey), std::string(31, 'Z'));
  for (int i = 0; i < kBgvChannelCount; ++i) {
    BgvChannel want = before.bgvChannels[i];
    // A handle from the saving session means nothing after a load, so it comes back as 0 while the
    // rest of the record is kept.
    want.hSound = 0;
    EXPECT_EQ(std::memcmp(&s.bgvChannels[i], &want, sizeof(BgvChannel)), 0) << i;
  }
  platform::ByteWriter again;
  AdvVoiceSnapshotWrite(again, ctx());
  std::vector<uint8_t> expect = bytes;
  for (int i = 0; i < kBgvChannelCount; ++i) std::memset(expect.data() + 640 + 92 * i, 0, 4);
  // Offset 639, the last byte of the 16 x 40 byte pan table: the 32nd 'Z', replaced by the NUL.
  expect[40 * 15 + 8 + 31] = 0;
  EXPECT_EQ(again.Vector(), expect);
}

TEST_F(VoiceSnapshot, ShortBlockRestoresNothing) {
  SoundState& s = S();
  Fill(s);
  platform::ByteWriter w;
  AdvVoiceSnapshotWrite(w, ctx());
  s = {};
  platform::ByteReader in(w.Data(), kVoiceSnapshotBytes - 1);
  EXPECT_EQ(AdvVoiceSnapshotRead(in, ctx(), true), 0);
  // Entry 1 lies whole within the short data, so a zero here shows that nothing was stored piece
  // by piece.
  EXPECT_EQ(s.autopan[1].dwTarget, 0u);
  EXPECT_EQ(s.bgvChannels[1].dwFileId, 0u);
}

// A restored target the pool does not hold pans nothing.
TEST_F(VoiceSnapshot, RestoredTargetOutsideThePoolIsHarmless) {
  SoundState& s = S();
  s.autopan[0] = {0x7FFFFFFF, 0, "VO_MIO"};
  platform::ByteWriter w;
  AdvVoiceSnapshotWrite(w, ctx());
  s = {};
  platform::ByteReader in(w.Data(), w.Pos());
  ASSERT_EQ(AdvVoiceSnapshotRead(in, ctx(), true), 1);
  s.bAutopanOn = 1;
  // The wipe above also cleared the volumes and switches set by SetUp.
  s.nVolume[kVolMaster] = s.nVolume[kVolVoice] = 10000;
  s.bSoundOn[kVolMaster] = s.bSoundOn[kVolVoice] = 1;
  Calls();
  ASSERT_EQ(AdvVoicePlay(ctx(), 0, "VO_MIO0001", 0, 0, 1), 2);
  EXPECT_EQ(Count(Calls(), "SetPanChannel("), 0);
  // State 2 shows that the key matched and auto-pan took the voice on; only the target lookup
  // failed, so no pan was sent.
  EXPECT_EQ(s.voiceChannels[0].autopan.nState, 2);
}

}  // namespace
}  // namespace voice_test
