// BGM: fade times and volume fades, the channel fold over real decks, crossfades, the same
// music going on, skipped BGMs opened once, the save block and the commands' range checks.
#include "tests/audio_bgm/bgm_fixture.h"

namespace bgm_test {
namespace {

// Flag 4 asks for a fade; without it the result is 0. A normal fade lasts four times the given
// time, 500 giving 2000, and skip bit 4 or 8 makes it a quarter, 125. A negative time gives 0. The
// last case wraps at 32 bits: 0x7FFFFFFF * 4 is 0x1FFFFFFFC, of which 0xFFFFFFFC stays.
TEST(BgmFadeTime, FlagsTimesSkip) {
  struct Case {
    uint32_t flags;
    int32_t time;
    uint32_t skip;
    uint32_t want;
  } cases[] = {
      {1, 500, 0, 0},      {5, 500, 0, 2000},          {1, 500, 0x4, 0}, {5, 500, 0x4, 125},
      {5, 500, 0x8, 125},  {5, -500, 0, 0},            {4, 0x7FFFFFFF, 0, 0xFFFFFFFCu},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AdvBgmFadeInTime(c.flags, c.time, c.skip), c.want) << c.flags << " " << c.time << " " << c.skip;
}

// Channel -1 is accepted by bgm_play and traced as channel 0. Flags 5 with a time of 500 reach VEL
// as a looping fade of 2000 ms.
TEST_F(BgmTest, PlayFadesInAndTraces) {
  EXPECT_EQ(Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_a")), 5, 500, 0, 0, 0}), 0);
  EXPECT_TRUE(Logged("bgm_play  0, BGMA, 5, 500, 0, 0, 0", 10));
  VelHandle h = Bgm(0).hSound;
  ASSERT_NE(h, 0u);
  EXPECT_TRUE(Has(Calls(), S("PlayFade(%u,1,2000)", h)));
  EXPECT_EQ(Bgm(0).nVolume, 100);
  EXPECT_EQ(VelSoundGetNowChannel(), 0);
  // Starts at 1 so that the 0 below must come from the handler; channel 2 is the first one past
  // the two records.
  int ret = 1;
  ExpectError("sound ch entry error [2]");
  Call(AdvCmdBgmPlay, {2, int32_t(F("bgm_a")), 1, 0, 0, 0, 0}, &ret);
  EXPECT_EQ(ret, 0);
}

// The first fade goes from 100 to 40 in 1000 ms. Half way it stands at 100 - 60 / 2 = 70, so the
// second one must start at 70 with a delta of 30. Starting from the old target of 40 would make
// the volume jump.
TEST_F(BgmTest, SecondVolumeFadeStartsWhereTheFirstHadGot) {
  Call(AdvCmdBgmPlay, {0, int32_t(F("bgm_a")), 1, 0, 0, 0, 0});
  VelHandle h = Bgm(0).hSound;
  Call(AdvCmdBgmSetVolumeUsers, {0, 40, 1000});
  Frame(500);
  Calls();
  Call(AdvCmdBgmSetVolumeUsers, {0, 100, 1000});
  EXPECT_EQ(Bgm(0).nVolume, 70);
  EXPECT_EQ(Bgm(0).nFadeDelta, 30);
  // VEL takes hundredths of a percent: 70 becomes 7000.
  EXPECT_TRUE(Has(Calls(), S("SetVolumeChannel(%u,7000)", h)));
  Frame(1000);  // the upkeep ends it
  EXPECT_EQ(Bgm(0).nVolume, 100);
  EXPECT_EQ(Bgm(0).dwFlags & kBgmFlagVolumeFade, 0u);
  EXPECT_EQ(VelSoundGetVolumeChannel(h), 10000);
}

// The new music always lands in record 0 and the old one moves to record 1, where it fades out
// under its own handle. Both stay live until the fade of 100 * 4 = 400 ms is over.
TEST_F(BgmTest, CrossfadeFreesTheOldMusic) {
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_a")), 1, 0, 0, 0, 0});
  VelHandle a = Bgm(0).hSound;
  Frame();
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_b")), 5, 100, 0, 0, 0});
  VelHandle b = Bgm(0).hSound;
  ASSERT_NE(b, a);
  EXPECT_EQ(Bgm(1).hSound, a);  // the fold copied it over
  EXPECT_EQ(VelSoundGetParam(1, 0), 4);  // stopping
  // Type 3 is the BGM type; both decks count while they overlap.
  EXPECT_EQ(VelSoundGetChannelCount(3), 2);
  Frame(450);  // the 400 ms fade-out ends
  Frame();
  VelHeadlessSoundInfo info{};
  EXPECT_EQ(VelHeadlessSoundGetInfo(a, &info), 0);  // freed by VEL
  EXPECT_EQ(Bgm(1).hSound, 0u);                      // the upkeep's release was a no-op
  EXPECT_EQ(VelSoundGetChannelCount(3), 1);
  EXPECT_EQ(VelSoundPlayIs(b), 1);
  // A third BGM: the fold keeps the decks and records in step.
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_c")), 1, 0, 0, 0, 0});
  // The music that was current becomes the outgoing one, so b is now in record 1 and record 0 is
  // free for c.
  EXPECT_EQ(Bgm(1).hSound, b);
  EXPECT_EQ(VelSoundGetNowChannel(), 0);
}

// Playing the file that is already current must keep its handle and its position, as a restart
// would be heard.
TEST_F(BgmTest, SameMusicAgainGoesOn) {
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_a")), 1, 0, 0, 0, 0});
  VelHandle a = Bgm(0).hSound;
  Frame(500);
  VelHeadlessSoundInfo before{};
  VelHeadlessSoundGetInfo(a, &before);
  // The position is taken before the second play command, so a restart would show up as a smaller
  // frame count.
  Calls();
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_a")), 1, 0, 0, 0, 0});
  EXPECT_EQ(Bgm(0).hSound, a);
  EXPECT_EQ(Bgm(1).hSound, 0u);  // both held it: the other record is cleared
  Frame();
  VelHeadlessSoundInfo after{};
  VelHeadlessSoundGetInfo(a, &after);
  EXPECT_GT(after.qwPlayedFrames, before.qwPlayedFrames);  // not restarted
  // Other loop params are another sound.
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_a")), 0x11, 0, 10, 20, 0});
  EXPECT_NE(Bgm(0).hSound, a);
}

// The same-music path also has to lift a pause, otherwise a script that plays its paused BGM again
// would stay silent under an unchanged handle.
TEST_F(BgmTest, PausedMusicResumesWhenPlayedAgain) {
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_a")), 1, 0, 0, 0, 0});
  VelHandle a = Bgm(0).hSound;
  Call(AdvCmdBgmPause, {-1, 1, 0});
  Frame();
  EXPECT_EQ(VelSoundGetState(a), VEL_SOUND_PAUSED);
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_a")), 1, 0, 0, 0, 0});
  EXPECT_EQ(Bgm(0).hSound, a);
  EXPECT_EQ(VelSoundGetState(a), VEL_SOUND_PLAYING);
}

// AdvBgmFold makes the two records agree with VEL's decks before a new sound is placed. The file
// ids 5 and 6 are set without any sound behind them, so the fold has to clear them.
TEST_F(BgmTest, FoldOverDeckStates) {
  // Nothing live: every type-3 sound goes and both records are cleared.
  Bgm(0).dwFileId = 5;
  Bgm(1).dwFileId = 6;
  AdvBgmFold(ctx_);
  EXPECT_EQ(Bgm(0).dwFileId, 0u);
  EXPECT_EQ(Bgm(1).dwFileId, 0u);
  EXPECT_TRUE(Has(Calls(), "ReleaseEx(3)"));
  // A loaded, not started record stays although its deck is idle... but a record over an idle
  // deck is cleared.
  Call(AdvCmdBgmLoad, {0, int32_t(F("bgm_a")), 0, 0, 0});
  EXPECT_EQ(Bgm(0).params.dwLoopFlag, 0u);
  // A record with a file id but no sound on its deck is stale; the fold must not carry it on.
  Bgm(1).dwFileId = 9;  // deck 1 is empty
  AdvBgmFold(ctx_);
  EXPECT_NE(Bgm(0).hSound, 0u);
  // One live deck and record 1 empty: record 1 follows record 0.
  EXPECT_EQ(Bgm(1).hSound, Bgm(0).hSound);
  EXPECT_EQ(Bgm(1).dwFileId, F("bgm_a"));
  // bgm_load sets the loop flag from the params.
  Call(AdvCmdBgmLoad, {1, int32_t(F("bgm_b")), 0, 0, 7});
  // The command's 7 is stored as 1, so the flag is a yes or no and not a copy of the argument.
  EXPECT_EQ(Bgm(1).params.dwLoopFlag, 1u);
  EXPECT_EQ(Bgm(1).dwFlags, kBgmFlagNotStarted);
  // bgm_load leaves the sound silent with the not-started flag set; bgm_play2 is the step that
  // starts it.
  EXPECT_EQ(Call(AdvCmdBgmPlay2, {1, 1, 0}), 1);
  EXPECT_EQ(VelSoundPlayIs(Bgm(1).hSound), 1);
}

// While a scene is skipped, bgm_play only reserves its file. Each new reservation replaces the one
// before, so of the five only BGME is ever opened, when the next frame starts.
TEST_F(BgmTest, SkipOverFiveBgmsOpensOneNextFrame) {
  ctx_->words.dwSceneSkip = 1;
  for (const char* f : {"bgm_a", "bgm_b", "bgm_c", "bgm_d", "bgm_e"}) Call(AdvCmdBgmPlay, {-1, int32_t(F(f)), 5, 500, 0, 0, 0});
  std::vector<std::string> calls = Calls();
  EXPECT_EQ(CountPrefix(calls, "Load("), 0);
  EXPECT_EQ(CountPrefix(calls, "LoadSetReserved("), 5);
  VelHandle e = Bgm(0).hSound;
  EXPECT_EQ(VelSoundPlayIs(e), 1);  // pending
  // On deck 0 this query gives 5 for a waiting reservation and 2 for playing, against 4 for the
  // stopping deck in the crossfade test.
  EXPECT_EQ(VelSoundGetParam(0, 0), 5);
  Frame();
  calls = Calls();
  std::vector<std::string> opened;
  for (const std::string& c : calls)
    if (c.rfind("Open(", 0) == 0) opened.push_back(c);
  // The .ogg name is tried first; the folder holds just the .wav, so a second open follows.
  EXPECT_EQ(opened, (std::vector<std::string>{"Open(BGME.ogg)", "Open(BGME.wav)"}));
  EXPECT_EQ(VelSoundGetState(e), VEL_SOUND_PLAYING);
  EXPECT_EQ(VelSoundGetParam(0, 0), 2);
  EXPECT_EQ(VelSoundGetChannelCount(3), 1);
}

// The file id is cleared by the command itself, but the handle stays in the record until a frame's
// upkeep. The 1000 ms fade has nothing to fade, as no file was opened yet.
TEST_F(BgmTest, StopDuringSkipCancelsTheReservation) {
  ctx_->words.dwSceneSkip = 1;
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_a")), 1, 0, 0, 0, 0});
  VelHandle h = Bgm(0).hSound;
  Call(AdvCmdBgmStop, {-1, 1000});
  EXPECT_EQ(Bgm(0).dwFileId, 0u);
  Frame();
  // An Open here would mean that the stopped music was still loaded from disk a frame later.
  EXPECT_EQ(CountPrefix(Calls(), "Open("), 0);
  EXPECT_EQ(VelSoundPlayIs(h), 0);
  EXPECT_EQ(Bgm(0).hSound, 0u);  // the upkeep let it go
}

// A reservation looks for its file when the frame opens it, so the failure surfaces there and not
// as a result of bgm_play. The upkeep must then empty the record, or it would keep a handle that
// can never play.
TEST_F(BgmTest, ReservedMissingFileLogsAndEnds) {
  ctx_->words.dwSceneSkip = 1;
  ExpectError("sound load error [NOSUCH]");
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_x")), 1, 0, 0, 0, 0});
  Frame();
  EXPECT_TRUE(Logged("sound load error [NOSUCH]", 0));
  EXPECT_EQ(Bgm(0).hSound, 0u);
}

// The stop time goes to VEL as given, 160 ms, without the factor of four that bgm_play puts on its
// fades. The record keeps its handle during the fade so that the upkeep can release it afterwards.
TEST_F(BgmTest, StopFadesAndTheUpkeepReleases) {
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_a")), 1, 0, 0, 0, 0});
  VelHandle h = Bgm(0).hSound;
  Calls();
  Call(AdvCmdBgmStop, {0, 160});
  EXPECT_TRUE(Has(Calls(), S("StopFade(%u,160)", h)));
  EXPECT_EQ(Bgm(0).hSound, h);
  // 200 ms is longer than the 160 ms fade.
  Frame(200);
  Frame();
  EXPECT_EQ(Bgm(0).hSound, 0u);
}

// Channels come from scripts, so each command has to check them before indexing the two records.
// Call also checks that the refused command took its arguments off the stack.
TEST_F(BgmTest, UncheckedChannelsAreRefused) {
  ExpectError("sound ch entry error [");
  for (auto h : {AdvCmdBgmStop, AdvCmdBgmPause, AdvCmdBgmSetVolumeUsers}) {
    ClearLogs();
    // bgm_stop takes two arguments and the other two take three; a wrong count would leave the
    // stack uneven.
    if (h == AdvCmdBgmStop) Call(h, {5, 0});
    else Call(h, {-7, 0, 0});
    EXPECT_TRUE(Logged("sound ch entry error [", 0));
  }
  ClearLogs();
  EXPECT_EQ(Call(AdvCmdGetBgmFilename, {2}), 0x7777);  // no result
  EXPECT_TRUE(Logged("sound ch entry error [2]", 0));
  int ret = 1;
  // bgm_load needs a real channel: -1, which bgm_play accepts, is refused here.
  Call(AdvCmdBgmLoad, {-1, int32_t(F("bgm_a")), 0, 0, 0}, &ret);
  EXPECT_EQ(ret, 0);
}

// Settings go in as 0 to 100 and reach VEL times 100. A mute is kept apart from the volume, so
// unmuting brings back 40 as 4000 without setting it again.
TEST_F(BgmTest, VolumesMutesAndQueries) {
  Call(AdvCmdBgmSetVolume, {40});
  EXPECT_EQ(Call(AdvCmdBgmGetVolume, {}), 40);
  Call(AdvCmdBgmMute, {1});
  EXPECT_EQ(VelHeadlessSoundTypeVolume(3), 0);
  // Turning auto volume off keeps the mute.
  Call(AdvCmdBgmSetAutoVolume, {0, 30});
  EXPECT_EQ(VelHeadlessSoundTypeVolume(3), 0);
  EXPECT_EQ(Call(AdvCmdBgmGetAutoVolume, {}), 30);
  Call(AdvCmdBgmMute, {0});
  // The auto volume of 30 is stored but switched off, so it does not lower the 4000.
  EXPECT_EQ(VelHeadlessSoundTypeVolume(3), 4000);
  Call(AdvCmdSetMasterVolume, {50});
  Call(AdvCmdMuteMasterVolume, {1});
  EXPECT_EQ(VelHeadlessSoundPrimaryVolume(), 0);
  Call(AdvCmdMuteMasterVolume, {0});
  EXPECT_EQ(VelHeadlessSoundPrimaryVolume(), 5000);
  EXPECT_EQ(Call(AdvCmdGetMasterVolume, {}), 50);
  Call(AdvCmdMuteBgmAutoVolume, {0});
  EXPECT_EQ(ctx_->soundState.bgmAutoVolume.nMultiplier, 1);
  // Queries without a current channel, then with one.
  EXPECT_EQ(Call(AdvCmdGetBgmPos, {-1, -2}), -1);
  EXPECT_EQ(Call(AdvCmdGetBgmStatus, {-1}), -1);
  EXPECT_EQ(Call(AdvCmdGetBgmCh, {}), -1);
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_a")), 1, 0, 0, 0, 0});
  Frame(500);
  // Query -2 gives the file id instead of a time.
  EXPECT_EQ(Call(AdvCmdGetBgmPos, {-1, -2}), int32_t(F("bgm_a")));
  EXPECT_EQ(Call(AdvCmdGetBgmPos, {0, 2}), 4000);  // length ms
  // Query 1 is the position in ms; the tolerance of 20 leaves room for rendering in blocks.
  EXPECT_NEAR(Call(AdvCmdGetBgmPos, {0, 1}), 500, 20);
  EXPECT_EQ(Call(AdvCmdGetBgmStatus, {-1}), 2);
  EXPECT_EQ(Call(AdvCmdGetBgmCh, {}), 0);
  EXPECT_EQ(Call(AdvCmdSoundReadReg, {3, 0, 18}), 1);
  ExpectError("error get_bgm_pos ch over [2]");
  ExpectError("error sound_read_reg ch ? [-1]");
  // The two queries refuse a bad channel with different results, -1 here and 0 for sound_read_reg.
  EXPECT_EQ(Call(AdvCmdGetBgmPos, {2, 0}), -1);
  EXPECT_EQ(Call(AdvCmdSoundReadReg, {3, -1, 0}), 0);
}

// ---- the save block ----------------------------------------------------------------------

std::vector<uint8_t> Block(EngineContext* ctx) {
  platform::ByteWriter w;
  AdvBgmBlockWrite(ctx, w);
  return w.Take();
}

// At 300 ms the volume stands at about 100 - 60 * 0.3 = 82, yet the block must hold the target,
// 40, with the fade flag cleared. A loaded game has no running fade, so a saved 82 would never
// reach 40.
TEST_F(BgmTest, BlockKeepsAFadesTargetAndZerosAStoppedRecord) {
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_a")), 1, 0, 0, 0, 0});
  Call(AdvCmdBgmSetVolumeUsers, {0, 40, 1000});
  Frame(300);
  std::vector<uint8_t> b = Block(ctx_);
  ASSERT_EQ(b.size(), kBgmBlockBytes);
  platform::ByteReader r(b.data(), b.size());
  BgmChannel rec[2];
  // The same layout function reads and writes the records, so decoding through it checks the bytes
  // that a load would see.
  AdvBgmBlockLayout(r, rec);
  EXPECT_EQ(rec[0].nVolume, 40);
  EXPECT_EQ(rec[0].dwFlags & kBgmFlagVolumeFade, 0u);
  EXPECT_EQ(rec[0].dwFileId, F("bgm_a"));
  // Restored: it plays at the target volume.
  AdvScriptReset(ctx_);
  Calls();
  platform::ByteReader in(b.data(), b.size());
  ASSERT_TRUE(AdvBgmBlockRead(in, ctx_, true));
  VelHandle h = Bgm(0).hSound;
  ASSERT_NE(h, 0u);
  EXPECT_EQ(VelSoundGetVolumeChannel(h), 4000);
  // A restored BGM comes in with a fade of 3000 ms, whatever fade it was first played with.
  EXPECT_TRUE(Has(Calls(), S("PlayFade(%u,1,3000)", h)));
  // After bgm_stop the block is zeros.
  Call(AdvCmdBgmStop, {-1, 500});
  // No frame runs in between: stopping clears the saved fields at once, even though the sound
  // itself is still fading out.
  EXPECT_EQ(Block(ctx_), std::vector<uint8_t>(kBgmBlockBytes, 0));
}

// The paused state is applied before the play call. The other order would start the music and then
// leave it paused, so the positions of both calls in the log are compared.
TEST_F(BgmTest, BlockRestoresAPausedRecordThenPlaysIt) {
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_a")), 1, 0, 0, 0, 0});
  Call(AdvCmdBgmPause, {0, 1, 0});
  Frame();
  std::vector<uint8_t> b = Block(ctx_);
  AdvScriptReset(ctx_);
  Calls();
  platform::ByteReader in(b.data(), b.size());
  ASSERT_TRUE(AdvBgmBlockRead(in, ctx_, true));
  VelHandle h = Bgm(0).hSound;
  std::vector<std::string> calls = Calls();
  auto pause = std::find(calls.begin(), calls.end(), S("Pause(%u,0,0)", h));
  auto play = std::find(calls.begin(), calls.end(), S("PlayFade(%u,1,3000)", h));
  // Both must be found first, since comparing against end() would prove nothing about the order.
  ASSERT_NE(pause, calls.end());
  ASSERT_NE(play, calls.end());
  EXPECT_LT(pause, play);
}

// Record 0 names a file that is not there and record 1 a good one. The read must still return true
// and restore record 1, because one missing sound should not make a whole save unreadable.
TEST_F(BgmTest, HistoryLoadPlaysNothingAndAMissingFileLeavesTheOther) {
  BgmChannel rec[2] = {};
  rec[0].dwFileId = F("bgm_x");
  rec[0].nVolume = 100;
  rec[0].hSound = 12345;  // a handle from the file means nothing
  rec[1].dwFileId = F("bgm_b");
  rec[1].nVolume = 50;
  platform::ByteWriter w;
  // The writing form of the layout takes the records as a const array, hence this view.
  const BgmChannel(&view)[2] = rec;
  AdvBgmBlockLayout(w, view);
  std::vector<uint8_t> b = w.Take();
  ExpectError("bgm load error [NOSUCH]");
  ExpectError("sound load error [NOSUCH]");
  platform::ByteReader in(b.data(), b.size());
  ASSERT_TRUE(AdvBgmBlockRead(in, ctx_, true));
  EXPECT_TRUE(Logged("bgm load error [NOSUCH]", 0));
  EXPECT_EQ(Bgm(0).hSound, 0u);
  ASSERT_NE(Bgm(1).hSound, 0u);
  EXPECT_EQ(VelSoundGetVolumeChannel(Bgm(1).hSound), 5000);
  EXPECT_EQ(VelSoundPlayIs(Bgm(1).hSound), 1);
  // Empties both records so that the second read loads from scratch.
  AdvBgmReleaseAll(ctx_);
  Calls();
  bHistoryLoading = 1;
  platform::ByteReader again(b.data(), b.size());
  ASSERT_TRUE(AdvBgmBlockRead(again, ctx_, true));
  bHistoryLoading = 0;
  EXPECT_EQ(CountPrefix(Calls(), "PlayFade("), 0);
  // During a history load the file is opened but stays silent; the flag suppresses just the start.
  EXPECT_EQ(VelSoundPlayIs(Bgm(1).hSound), 0);
}

// One byte too few makes the read fail. With the last argument false, a full block is parsed and
// accepted, but no record is filled and no file loaded.
TEST_F(BgmTest, ShortBlockFailsAndCheckOnlyChangesNothing) {
  std::vector<uint8_t> b(kBgmBlockBytes - 1, 0);
  platform::ByteReader in(b.data(), b.size());
  EXPECT_FALSE(AdvBgmBlockRead(in, ctx_, true));
  std::vector<uint8_t> full(kBgmBlockBytes, 0);
  // Byte 4 is the low byte of record 0's file id, so this block does name a sound that a real load
  // would open.
  full[4] = static_cast<uint8_t>(F("bgm_a"));
  platform::ByteReader check(full.data(), full.size());
  EXPECT_TRUE(AdvBgmBlockRead(check, ctx_, false));
  EXPECT_EQ(Bgm(0).dwFileId, 0u);
  EXPECT_EQ(CountPrefix(Calls(), "Load("), 0);
}

}  // namespace
}  // namespace bgm_test

namespace bgm_test {
namespace {

// During a crossfade both records hold a sound, so channel -1 has to deal with both. The exact
// lists of calls also pin their order, and any extra call fails the test.
TEST_F(BgmTest, StopAndPauseOfBothRecordsDuringACrossfade) {
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_a")), 1, 0, 0, 0, 0});
  Frame();
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_b")), 5, 250, 0, 0, 0});
  VelHandle a = Bgm(1).hSound, b = Bgm(0).hSound;
  ASSERT_NE(a, 0u);
  Calls();
  Call(AdvCmdBgmStop, {-1, 100});
  // Record 1 first; its fade-out runs already, so only a time of 0 stops it again.
  EXPECT_EQ(Calls(), (std::vector<std::string>{S("SetReserved(3,%u,0)", a), S("SetReserved(3,%u,0)", b),
                                              S("StopFade(%u,100)", b)}));
  // Both ids go at once, while the handles stay until their fades end.
  EXPECT_EQ(Bgm(0).dwFileId, 0u);
  EXPECT_EQ(Bgm(1).dwFileId, 0u);
  // 250 * 4 = 1000 ms of crossfade, which the stop time of 100 did not shorten.
  Frame(1100);  // record 1 goes on with its 1000 ms crossfade
  Frame();
  EXPECT_EQ(Bgm(0).hSound, 0u);
  EXPECT_EQ(Bgm(1).hSound, 0u);
  // bgm_pause (-1) pauses record 0 and lets a playing record 1 go.
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_c")), 1, 0, 0, 0, 0});
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_d")), 5, 250, 0, 0, 0});
  VelHandle c = Bgm(1).hSound, d = Bgm(0).hSound;
  ASSERT_NE(c, 0u);
  Calls();
  Call(AdvCmdBgmPause, {-1, 1, 50});
  EXPECT_EQ(Calls(), (std::vector<std::string>{S("Release(%u)", c), S("Pause(%u,1,50)", d)}));
  EXPECT_EQ(Bgm(1).hSound, 0u);
  EXPECT_EQ(Bgm(0).dwFlags & kBgmFlagPaused, kBgmFlagPaused);
}

}  // namespace
}  // namespace bgm_test

namespace bgm_test {
namespace {

// A string-variable record's name that fills its 32 bytes is read as its first 31.
TEST_F(BgmTest, BlockNamesFillingTheirFieldAreCut) {
  // Each record starts with its id at byte 4 and keeps its name in the 32 bytes from byte 32. With
  // the string bit set in the id, the name is taken from there and not from File.dat.
  std::vector<uint8_t> b(kBgmBlockBytes, 0);
  uint32_t ref = kStringRefBit | 3;
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(ref >> (8 * i));
  b[12] = 100;
  // No byte is left for a terminator, so a reader that trusted the field would run on into
  // whatever follows it.
  std::memset(b.data() + 32, 'Q', 32);
  const std::string cut(31, 'Q');
  ExpectError("load error [" + cut + "]");
  ExpectError("load error : " + cut);
  platform::ByteReader in(b.data(), b.size());
  ASSERT_TRUE(AdvBgmBlockRead(in, ctx_, true));
  EXPECT_TRUE(Logged("bgm load error [" + cut + "]", 0));
  EXPECT_EQ(Bgm(0).szName[31], 0);
  std::vector<uint8_t> e(kSeBlockBytes, 0);
  // The effect block has 4 leading bytes, then four categories of 12 + 32 = 44 bytes, 176 in all.
  // Channel 0 therefore starts at byte 180.
  size_t c0 = 4 + 176;
  for (int i = 0; i < 4; ++i) e[c0 + 4 + i] = static_cast<uint8_t>(ref >> (8 * i));
  // The looping bit; an effect that neither loops nor is held would not be reopened, and its name
  // never read.
  e[c0 + 8] = 0x01;
  std::memset(e.data() + c0 + 32, 'Q', 32);
  std::memset(e.data() + 4 + 12, 'P', 32);  // category 0's prefix
  ClearLogs();
  platform::ByteReader in2(e.data(), e.size());
  ASSERT_TRUE(AdvSeBlockRead(in2, ctx_, true));
  EXPECT_TRUE(Logged("load error : " + cut, 0));
  EXPECT_EQ(std::strlen(ctx_->soundState.seCategories[0].szPrefix), 31u);
}

}  // namespace
}  // namespace bgm_test

namespace bgm_test {
namespace {

// The index counts sounds by when they were loaded, not by effect channel: SE_A sits on channel 5
// but is index 0, and SE_LONG on channel 0 is index 1.
TEST_F(BgmTest, ParamsOfOtherTypesCountLiveSoundsInLoadOrder) {
  Call(AdvCmdSeLoad, {int32_t(F("se_a")), 5, 0});      // loaded first
  Call(AdvCmdSePlayEx, {0, int32_t(F("se_long")), 1, 0, 0});  // then playing, looping
  EXPECT_EQ(VelSoundGetChannelCount(5), 2);
  EXPECT_EQ(VelSoundGetParamByType(5, 0, 0), 1);
  EXPECT_EQ(VelSoundGetParamByType(5, 1, 0), 2);
  EXPECT_EQ(VelSoundGetParamByType(5, 1, 4), 1);
  EXPECT_EQ(VelSoundGetParamByType(5, 1, 2), 4000);
  EXPECT_EQ(VelSoundGetParamByType(5, 1, 5), 48000);
  // An index past the two live sounds, and below an unknown query number, both answer 0.
  EXPECT_EQ(VelSoundGetParamByType(5, 2, 0), 0);
  EXPECT_EQ(VelSoundGetParamByType(5, 1, 7), 0);
  Call(AdvCmdSeUnload, {-1});
  EXPECT_EQ(VelSoundGetChannelCount(5), 0);
  // ReleaseEx frees reservations too.
  ctx_->words.dwSceneSkip = 1;
  Call(AdvCmdBgmPlay, {-1, int32_t(F("bgm_a")), 1, 0, 0, 0, 0});
  EXPECT_EQ(VelSoundGetChannelCount(3), 1);
  // The reservation has not been opened yet, so a release that looked just at loaded sounds would
  // miss it and the next frame would open the file.
  VelSoundReleaseEx(3);
  EXPECT_EQ(VelSoundGetChannelCount(3), 0);
  EXPECT_EQ(VelSoundGetNowChannel(), -1);
  Frame();
  EXPECT_EQ(CountPrefix(Calls(), "Open("), 0);
}

}  // namespace
}  // namespace bgm_test
