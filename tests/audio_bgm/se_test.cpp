// Sound effects: held channels, se_play_ex's channel choice, the wait and its input block,
// skipping, the pending pan, the category volumes, the save block and the range checks.
#include "tests/audio_bgm/bgm_fixture.h"

namespace bgm_test {
namespace {

// A held effect, loaded by se_load, keeps its channel and handle after it ends so that it can be
// played again without a new load. An effect from se_play_ex loses its channel when it ends.
TEST_F(BgmTest, HeldEffectPlaysEndsStaysAndPlaysAgain) {
  Call(AdvCmdSeLoad, {int32_t(F("se_a")), 3, 0});
  VelHandle h = Se(3).hSound;
  ASSERT_NE(h, 0u);
  EXPECT_EQ(Se(3).dwFlags, kSeFlagHeld);
  EXPECT_EQ(VelSoundPlayIs(h), 0);
  Call(AdvCmdSePlay, {3, 0, 0});
  EXPECT_EQ(VelSoundPlayIs(h), 1);
  // Twice the effect's 100 ms, so it is surely over.
  Frame(200);
  Frame();
  EXPECT_EQ(VelSoundPlayIs(h), 0);
  EXPECT_EQ(Se(3).hSound, h);  // the upkeep keeps held channels
  Call(AdvCmdSePlay, {3, 0, 0});
  EXPECT_EQ(VelSoundPlayIs(h), 1);
  // se_play_ex on the held channel: a line, nothing played, the channel untouched.
  Calls();
  // The channel number still comes back as the result, although nothing was played on it.
  EXPECT_EQ(Call(AdvCmdSePlayEx, {3, int32_t(F("se_b")), 0, 0, 0}), 3);
  EXPECT_TRUE(Logged("[3]ch ", 10));
  std::vector<std::string> calls = Calls();
  EXPECT_EQ(CountPrefix(calls, "Load("), 0);
  EXPECT_EQ(CountPrefix(calls, "Play("), 0);
  EXPECT_EQ(Se(3).hSound, h);
}

// Channel -1 asks for the first free channel. Channels 0 and 1 are playing and the loop fills the
// others with held effects, so none is left and channel 0 is taken over, its old sound released
// first.
TEST_F(BgmTest, PlayExTakesAFreeChannelElseChannelZero) {
  EXPECT_EQ(Call(AdvCmdSePlayEx, {-1, int32_t(F("se_a")), 0, 0, 1}), 0);
  EXPECT_EQ(Call(AdvCmdSePlayEx, {-1, int32_t(F("se_a")), 0, 0, 1}), 1);
  EXPECT_TRUE(Logged("se_play_ex [1]ch  SE_A, 0, 0, 1", 10));
  for (int i = 2; i < kSeChannelCount; ++i) Call(AdvCmdSeLoad, {int32_t(F("se_b")), i, 0});
  VelHandle old0 = Se(0).hSound;
  Calls();
  EXPECT_EQ(Call(AdvCmdSePlayEx, {-1, int32_t(F("se_b")), 1, 0, 2}), 0);
  EXPECT_TRUE(Has(Calls(), S("Release(%u)", old0)));
  EXPECT_NE(Se(0).hSound, old0);
  VelHeadlessSoundInfo info{};
  VelHeadlessSoundGetInfo(Se(0).hSound, &info);
  // In these tests kind 0 is VEL type 5, kind 1 type 4 and kind 2 type 6.
  EXPECT_EQ(info.nType, 6);  // kind 2
}

// Flag 2 makes the script wait for the effect. The command moves the program counter back by 12,
// from 100 to 88, so that it runs again each frame until the wait ends.
TEST_F(BgmTest, ClickInAWaitFadesTheEffectOutAndUnblocks) {
  ctx_->script.runner.dwPc = 100;
  Call(AdvCmdSePlayEx, {-1, int32_t(F("se_long")), 2, 0, 0});
  VelHandle h = Se(0).hSound;
  // Stored as the channel plus one: 1 means channel 0, and 0 means no wait.
  EXPECT_EQ(ctx_->soundState.nSeWaitChannel, 1u);
  EXPECT_EQ(ctx_->script.runner.dwPc, 88u);
  // Button input is blocked for the whole wait; it has to go back to 0 when the wait ends, or the
  // buttons would stay dead.
  EXPECT_EQ(ctx_->buttonManager.dwInvalidTime, 0xFFFFFFFFu);
  // The command runs again: still waiting.
  ctx_->script.runner.dwPc = 100;
  Frame();
  // The arguments were popped on the first run, so a repeat must take nothing from the stack.
  Call(AdvCmdSePlayEx, {});
  EXPECT_EQ(ctx_->script.runner.dwPc, 88u);
  EXPECT_EQ(ctx_->script.runner.bYield, 1u);
  // A click.
  ctx_->script.runner.dwPc = 100;
  // Picks a single bit out of the decide keys, the one released again below.
  VelHeadlessKeyDown(VEL_KEY_DECIDE & 0x800000);
  Frame();
  Calls();
  Call(AdvCmdSePlayEx, {});
  VelHeadlessKeyUp(0x800000);
  EXPECT_TRUE(Has(Calls(), S("StopFade(%u,1000)", h)));
  // Not moved back this time, so the script goes on to its next command.
  EXPECT_EQ(ctx_->script.runner.dwPc, 100u);
  EXPECT_EQ(ctx_->buttonManager.dwInvalidTime, 0u);
  EXPECT_EQ(ctx_->soundState.nSeWaitChannel, 0u);
}

// The wait also ends by itself, without a click, once the 100 ms effect is over. Any command that
// serves the wait can finish it, here se_wait instead of se_play_ex.
TEST_F(BgmTest, WaitEndsWithTheEffect) {
  Call(AdvCmdSePlayEx, {-1, int32_t(F("se_a")), 2, 0, 0});
  Frame(200);
  Frame();
  EXPECT_EQ(Call(AdvCmdSeWait, {}), 0x7777);  // served the wait, popped nothing
  EXPECT_EQ(ctx_->soundState.nSeWaitChannel, 0u);
  EXPECT_EQ(Se(0).hSound, 0u);
}

// Holding Ctrl counts as skipping: effects are dropped unless flag 8 is set. The channel number is
// returned in both cases, so a script cannot tell a dropped effect from the result.
TEST_F(BgmTest, SkippingPlaysOnlyFlaggedEffects) {
  VelHeadlessKeyDown(VEL_KEY_CTRL);
  Frame();
  Calls();
  EXPECT_EQ(Call(AdvCmdSePlayEx, {4, int32_t(F("se_a")), 0, 0, 0}), 4);
  EXPECT_EQ(Se(4).hSound, 0u);
  EXPECT_EQ(CountPrefix(Calls(), "Load("), 0);
  Call(AdvCmdSePlayEx, {4, int32_t(F("se_a")), 0x08, 0, 0});
  EXPECT_EQ(VelSoundPlayIs(Se(4).hSound), 1);
  // A fade-out asked while skipping is a plain release.
  Call(AdvCmdSeStop, {4, 500});
  EXPECT_EQ(Se(4).hSound, 0u);
  VelHeadlessKeyUp(VEL_KEY_CTRL);
  // A forced skip never leaves a wait behind.
  ctx_->words.dwSceneSkip = 1;
  Call(AdvCmdSeLoad, {int32_t(F("se_a")), 5, 0});
  // 0x0A is 8, play even when skipping, plus 2, wait. The effect may play, but a wait would hold
  // up the skip.
  Call(AdvCmdSePlay, {5, 0x0A, 0});
  EXPECT_EQ(ctx_->soundState.nSeWaitChannel, 0u);
  Call(AdvCmdSePlayEx, {6, int32_t(F("se_a")), 0x0A, 0, 0});
  EXPECT_EQ(ctx_->soundState.nSeWaitChannel, 0u);
}

// se_set_pan turns a screen position into a pan for the next effect that has flag 0x20. Position 0
// is the left edge and gives the full -10000 of the range.
TEST_F(BgmTest, PendingPanIsUsedOnce) {
  Call(AdvCmdSeSetPan, {0});
  ctx_->soundState.nAutopanRange = 10000;
  Call(AdvCmdSeSetPan, {0});
  EXPECT_EQ(ctx_->soundState.nSePendingPan, -10000);
  Call(AdvCmdSePlayEx, {-1, int32_t(F("se_a")), 0x20, 0, 0});
  EXPECT_EQ(Se(0).nPan, -10000);
  Call(AdvCmdSePlayEx, {-1, int32_t(F("se_a")), 0x20, 0, 0});
  // The first effect used the pan up, so the second one is centred.
  EXPECT_EQ(Se(1).nPan, 0);
  VelHeadlessSoundInfo info{};
  VelHeadlessSoundGetInfo(Se(0).hSound, &info);
  EXPECT_EQ(info.nPan, -10000);
}

// A category sets the volume of the effects whose name starts with its prefix. Where several
// match, the highest index wins: SE and SE_A both fit SE_A, and index 2 gives 30 * 100 = 3000
// whichever of them it holds.
TEST_F(BgmTest, CategoryPrecedence) {
  struct Case {
    const char* prefix[4];  // nullptr: not set up
    int32_t want;           // channel volume of SE_A
  } cases[] = {
      {{nullptr, nullptr, nullptr, nullptr}, 10000},
      {{"SE", nullptr, "SE_A", nullptr}, 3000},  // the later one wins
      {{"SE_A", nullptr, "SE", nullptr}, 3000},  // order, not length
      {{"SE", nullptr, "se_a", nullptr}, 1000},  // case-sensitive
      {{nullptr, nullptr, nullptr, ""}, 4000},   // empty matches all
      {{"SE_B", nullptr, nullptr, nullptr}, 10000},
  };
  int32_t vols[4] = {10, 20, 30, 40};
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) {
      SeCategory& cat = ctx_->soundState.seCategories[i];
      // Clears what the previous case set, as a leftover prefix could match too.
      cat = {};
      if (c.prefix[i] == nullptr) continue;
      cat.bInit = 1;
      cat.nVolume = vols[i];
      std::snprintf(cat.szPrefix, sizeof cat.szPrefix, "%s", c.prefix[i]);
    }
    int ch = Call(AdvCmdSePlayEx, {-1, int32_t(F("se_a")), 0, 0, 0});
    EXPECT_EQ(VelSoundGetVolumeChannel(Se(ch).hSound), c.want) << c.want;
    // Frees the channel, so each case starts with all of them empty.
    AdvSeChannelsRelease(ctx_);
  }
}

// A category has to be set up by set_se_info before the others may use it. Giving it no file
// releases it again, after which is_se_enable answers -1 and get_se_ex_volume writes no result.
TEST_F(BgmTest, CategoryCommandsAndTheirChecks) {
  Call(AdvCmdSetSeInfo, {1, int32_t(F("se_a")), 60, 1});
  EXPECT_STREQ(ctx_->soundState.seCategories[1].szPrefix, "SE_A");
  EXPECT_EQ(Call(AdvCmdGetSeExVolume, {1}), 60);
  EXPECT_EQ(Call(AdvCmdIsSeEnable, {1}), 1);
  Call(AdvCmdSeEnable, {1, 0});
  EXPECT_EQ(Call(AdvCmdIsSeEnable, {1}), 0);
  Call(AdvCmdSetSeInfo, {1, int32_t(kValueNone), 0, 0});
  EXPECT_TRUE(Logged("set_se_info  relase", 10));
  EXPECT_STREQ(ctx_->soundState.seCategories[1].szPrefix, "SE_A");  // the prefix stays
  ExpectError("initialize error : ");
  ExpectError("channel error : ");
  EXPECT_EQ(Call(AdvCmdIsSeEnable, {1}), -1);
  EXPECT_EQ(Call(AdvCmdGetSeExVolume, {1}), 0x7777);
  // The nearest indexes outside the four categories.
  for (int32_t bad : {4, -1}) {
    ClearLogs();
    Call(AdvCmdSetSeExVolume, {bad, 10});
    EXPECT_TRUE(Logged("channel error : set_se_ex_volume[", 0)) << bad;
    EXPECT_EQ(Call(AdvCmdGetSeExVolume, {bad}), 0x7777);
    EXPECT_TRUE(Logged("channel error : get_se_ex_volume[", 0)) << bad;
  }
}

// Kinds run from 0 to 2 and are used to pick a volume slot, so a kind of 3 would reach a
// neighbouring setting. The checks on the master and effect slots show that nothing was written
// there.
TEST_F(BgmTest, KindsAndChannelsOutsideTheirRangeAreRefused) {
  ExpectError("se kind error : ");
  ExpectError("se channel error : ");
  Call(AdvCmdSeSetVolume, {50, 3});
  EXPECT_EQ(ctx_->soundState.bSoundOn[kVolMaster], 1u);
  EXPECT_EQ(ctx_->soundState.nVolume[kVolSe2 + 0], 10000);
  Call(AdvCmdSeMute, {1, 3});
  EXPECT_EQ(ctx_->soundState.bSoundOn[kVolMaster], 1u);
  Call(AdvCmdSeLoad, {int32_t(F("se_a")), 16, 0});
  // se_play does not take -1, which means any free channel just for se_play_ex.
  Call(AdvCmdSePlay, {-1, 0, 0});
  Call(AdvCmdSePlayEx, {0, int32_t(F("se_a")), 0, 0, -1});
  EXPECT_EQ(Se(0).hSound, 0u);
  AdvSeChannelActionPlay(ctx_, 16, 0, 0, 0);
  EXPECT_TRUE(Logged("se channel error : action[16]", 0));
  // In range: volume and mute per kind.
  Call(AdvCmdSeSetVolume, {50, 1});
  EXPECT_EQ(VelHeadlessSoundTypeVolume(4), 5000);
  EXPECT_EQ(Call(AdvCmdSeGetVolume, {1}), 50);
  Call(AdvCmdSeMute, {1, 1});
  EXPECT_EQ(VelHeadlessSoundTypeVolume(4), 0);
}

// The loop and fade arguments become flags 1 and 4 on top of the held one, and the 300 ms go to
// VEL unscaled.
TEST_F(BgmTest, ActionPlaySetsItsFlags) {
  Call(AdvCmdSeLoad, {int32_t(F("se_a")), 2, 0});
  Calls();
  AdvSeChannelActionPlay(ctx_, 2, 1, 1, 300);
  EXPECT_EQ(Se(2).dwFlags, kSeFlagHeld | 0x05u);
  EXPECT_TRUE(Has(Calls(), S("PlayFade(%u,1,300)", Se(2).hSound)));
}

// A wait that outlived the reset would make the next se_play_ex serve it instead of playing its
// own effect.
TEST_F(BgmTest, ResetClearsTheWait) {
  Call(AdvCmdSePlayEx, {-1, int32_t(F("se_long")), 2, 0, 0});
  EXPECT_NE(ctx_->soundState.nSeWaitChannel, 0u);
  AdvScriptReset(ctx_);
  EXPECT_EQ(ctx_->soundState.nSeWaitChannel, 0u);
  Call(AdvCmdSePlayEx, {-1, int32_t(F("se_a")), 0, 0, 0});
  EXPECT_NE(Se(0).hSound, 0u);
}

// The block covers all channels, but only looping and held effects are reopened: a looping one
// plays again, a held one is loaded silent, and a one-shot is dropped.
TEST_F(BgmTest, EffectBlockReopensLoopingAndHeldOnly) {
  ctx_->soundState.nAutopanRange = 10000;
  Call(AdvCmdSeLoad, {int32_t(F("se_a")), 0, 1});                        // held
  Call(AdvCmdSePlayEx, {1, int32_t(F("se_long")), 0x21, 0, 0});          // looping, panned
  Call(AdvCmdSePlayEx, {2, int32_t(F("se_long")), 0, 0, 0});             // one-shot
  Se(1).nPan = 3000;
  Call(AdvCmdSetSeInfo, {0, int32_t(F("se_long")), 20, 1});
  platform::ByteWriter w;
  AdvSeBlockWrite(ctx_, w);
  std::vector<uint8_t> b = w.Take();
  ASSERT_EQ(b.size(), kSeBlockBytes);
  // A bad kind in the block is not reopened; a name filling its field is cut.
  size_t ch3 = 4 + 176 + 3 * 64;
  b[ch3 + 4] = static_cast<uint8_t>(F("se_a"));
  b[ch3 + 8] = 0x01;
  b[ch3 + 12] = 7;
  AdvScriptReset(ctx_);
  Calls();
  ExpectError("se kind error : load [7]");
  platform::ByteReader in(b.data(), b.size());
  ASSERT_TRUE(AdvSeBlockRead(in, ctx_, true));
  EXPECT_NE(Se(0).hSound, 0u);
  EXPECT_EQ(VelSoundPlayIs(Se(0).hSound), 0);
  ASSERT_NE(Se(1).hSound, 0u);
  std::vector<std::string> calls = Calls();
  // Looping effects fade in over 2000 ms after a load.
  EXPECT_TRUE(Has(calls, S("PlayFade(%u,1,2000)", Se(1).hSound)));
  EXPECT_TRUE(Has(calls, S("SetPanChannel(%u,3000)", Se(1).hSound)));
  EXPECT_TRUE(Has(calls, S("SetVolumeChannel(%u,2000)", Se(1).hSound)));  // its category
  EXPECT_EQ(Se(2).hSound, 0u);
  EXPECT_EQ(Se(3).hSound, 0u);
  EXPECT_EQ(ctx_->soundState.seCategories[0].nVolume, 20);
  // A missing file: logged, the rest restored.
  std::vector<uint8_t> m(kSeBlockBytes, 0);
  size_t c0 = 4 + 176;
  m[c0 + 4] = static_cast<uint8_t>(F("bgm_x"));
  m[c0 + 8] = 0x01;
  size_t c1 = c0 + 64;
  m[c1 + 4] = static_cast<uint8_t>(F("se_a"));
  // The top byte of the little-endian flags, which makes them 0x20000000.
  m[c1 + 11] = 0x20;  // held
  AdvScriptReset(ctx_);
  ExpectError("load error : NOSUCH");
  ExpectError("sound load error [NOSUCH]");
  platform::ByteReader in2(m.data(), m.size());
  ASSERT_TRUE(AdvSeBlockRead(in2, ctx_, true));
  EXPECT_EQ(Se(0).hSound, 0u);
  EXPECT_NE(Se(1).hSound, 0u);
  platform::ByteReader shrt(m.data(), m.size() - 1);
  EXPECT_FALSE(AdvSeBlockRead(shrt, ctx_, true));
}

}  // namespace
}  // namespace bgm_test
