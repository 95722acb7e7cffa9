// Starting voices directly: the skip results, .mix lists, the per-character volume, auto-pan,
// BGM ducking and the audibility query. VEL's side is read through its call log.
#include <cmath>
#include <cstring>

#include "audio/sound_frame.h"
#include "graphics/graph_object.h"
#include "tests/audio_voice/voice_fixture.h"

namespace voice_test {
namespace {

using VoicePlay = VoiceTest;

// Calls AdvVoicePlay and its helpers straight from the test, with no script running, and checks
// the result code, the voice channels and the order of VEL calls. Channels 0 to 7 carry the line
// voices and channel 8 stands apart: releasing -1 leaves it alone and a voice there does not duck
// the BGM. A start sets up volume, pan and ducking before the play call; AdvVoiceFrame then
// follows moving pan targets and brings the BGM back after the voices end. Tests call
// AdvVoiceFrame by hand and drain the log first, so the lines they compare come from one act.
TEST_F(VoicePlay, ResultWhileSkippingTable) {
  // Skipping matters only with skip_check on: the VO_SORAHIKOKU voice then gives 0 while the hero
  // voice is absent, and other names give 1. With the check off, the same names load and give 2
  // even during a skip.
  struct Case {
    bool skipping;
    uint8_t hero_present;
    const char* name;
    int skip_check;
    int result;
  } cases[] = {
      {false, 0, "VO_SORAHIKOKU0001", 1, 2}, {true, 0, "VO_SORAHIKOKU0001", 1, 0},
      {true, 1, "VO_SORAHIKOKU0001", 1, 1},  {true, 0, "VO_MIO0001", 1, 1},
      {true, 1, "VO_MIO0001", 1, 1},         {true, 0, "VO_SORAHIKOKU0001", 0, 2},
      {true, 0, "VO_MIO0001", 0, 2},         {true, 0, "vo_sorahikoku0001", 1, 1},  // the prefix minds case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.skipping ? " skipping" : "") + " hero " + std::to_string(c.hero_present) +
                 " check " + std::to_string(c.skip_check));
    AdvVoiceChannelRelease(ctx(), -1);
    ctx()->words.dwSkip = c.skipping;
    bHeroVoicePresent = c.hero_present;
    // A stale bit that must go in each row: a skipped voice leaves the mask at 0, and a started
    // one leaves only bit 0, for channel 0.
    S().dwVoiceWaitMask = 0x10;
    Calls();
    EXPECT_EQ(AdvVoicePlay(ctx(), 0, c.name, kVoiceFlagWait, 0, c.skip_check), c.result);
    EXPECT_EQ(Count(Calls(), "Load("), c.result == 2 ? 2 : 0);  // .ogg, then .wav
    EXPECT_EQ(S().dwVoiceWaitMask, c.result == 2 ? 1u : 0u);
  }
  ctx()->words.dwSkip = 0;
  // An empty name gives 0 even when nothing is being skipped.
  EXPECT_EQ(AdvVoicePlay(ctx(), 0, "", 0, 0, 1), 0);
}

TEST_F(VoicePlay, SingleVoiceStartsInItsChannel) {
  EXPECT_EQ(AdvVoicePlay(ctx(), 8, "VO_MIO0001", kVoiceFlagLoop | kVoiceFlagFadeIn, 300, 1), 2);
  VelHandle hs = S().voiceChannels[8].hSound;
  ASSERT_NE(hs, 0u);
  const std::vector<std::string> calls = Calls();
  ASSERT_FALSE(calls.empty());
  // The arguments are the handle, the loop flag and the fade time. Being last in the log, the
  // start comes after any other setup call.
  EXPECT_EQ(calls.back(), "PlayFade(" + std::to_string(hs) + ",1,300)");

  // Missing: channel empty, 0, and the line only while the check is on.
  EXPECT_EQ(AdvVoicePlay(ctx(), 1, "VO_NONE", 0, 0, 1), 0);
  EXPECT_EQ(S().voiceChannels[1].hSound, 0u);
  EXPECT_FALSE(Logged("voice file read"));
  AdvVoiceFileCheck(ctx()) = 1;
  ExpectError("voice file read : VO_NONE");
  EXPECT_EQ(AdvVoicePlay(ctx(), 1, "VO_NONE", 0, 0, 1), 0);
  EXPECT_TRUE(Logged("voice file read : VO_NONE", 0));
}

TEST_F(VoicePlay, MixParse) {
  // Records are 32 bytes padded with NUL, for example 7 + 25 and 5 + 27. In the second case 0x82
  // takes 'a' as its trail byte and 0x81 takes 0x5c, so only the single-byte 'b' and 'c' become
  // capitals.
  struct Case {
    std::string bytes;
    std::vector<std::string> names;  // entries 0.. (the rest empty)
  } cases[] = {
      {std::string("vo_a01\0", 7) + std::string(25, '\0') + std::string("Vo_b\0", 5) + std::string(27, '\0'),
       {"VO_A01", "VO_B"}},
      // A double-byte character keeps its trail byte; a short tail is no record.
      {std::string("\x82" "a" "b\x81" "\x5c" "c", 6) + std::string(26, '\0') + std::string(20, 'x'), {"\x82" "aB\x81\x5c" "C"}},
      // An all-zero record stays empty and keeps its place.
      {std::string(32, '\0') + std::string("z", 1) + std::string(31, '\0'), {"", "Z"}},
      // A name filling its record, and a lead byte in the last place.
      {std::string(31, 'q') + "\x82", {std::string(31, 'Q') + "\x82"}},
      {std::string(20, 'a'), {}},
  };
  for (const Case& c : cases) {
    VoiceMixList list;
    VoiceMixParse(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), &list);
    // All eight entries are read, so those past the end of the data must be empty strings. The
    // 32-byte name must also come back whole, which needs room for a NUL after it.
    for (int i = 0; i < 8; ++i)
      EXPECT_EQ(std::string(list.szName[i]), i < static_cast<int>(c.names.size()) ? c.names[i] : "") << i;
  }
  // At most eight records are used.
  std::string ten;
  // Records "a" to "j" make 320 bytes; the eighth is "h", and the last two must not be written
  // past the list.
  for (int i = 0; i < 10; ++i) ten += std::string(1, static_cast<char>('a' + i)) + std::string(31, '\0');
  VoiceMixList list;
  VoiceMixParse(reinterpret_cast<const uint8_t*>(ten.data()), ten.size(), &list);
  EXPECT_STREQ(list.szName[7], "H");
}

TEST_F(VoicePlay, MixListPlaysItsVoicesTogether) {
  // Three full records of 10 + 22, 10 + 22 and 6 + 26 bytes, then a 20-byte tail that must not
  // become a fourth voice.
  std::string mix = std::string("vo_mio0001") + std::string(22, '\0') + std::string("VO_MIO0002") +
                    std::string(22, '\0') + std::string("vo01_a") + std::string(26, '\0') + std::string(20, 'x');
  Put("VO_SCENE.mix", std::vector<uint8_t>(mix.begin(), mix.end()));
  SoundState& s = S();
  // On, level 50, multiplier 1: with the BGM at 6000 the ducked volume is 50 x 0.01 x 6000 = 3000.
  s.bgmAutoVolume = {1, 50, 1};
  s.nVolume[kVolBgm] = 6000;
  // Channel 5 is not used by the three-voice list, so its old voice stops only if the start clears
  // all the line channels.
  VelHandle old = Busy();
  s.voiceChannels[5].hSound = old;
  Calls();
  EXPECT_EQ(AdvVoicePlay(ctx(), 0, "VO_SCENE", kVoiceFlagWait, 0, 1), 2);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.voiceChannels[i].hSound != 0, i < 3) << i;
  EXPECT_EQ(VelSoundPlayIs(old), 0);  // the list replaced every line voice
  // Bits 0, 1 and 2: the wait covers each voice of the list, not just the first.
  EXPECT_EQ(s.dwVoiceWaitMask, 7u);
  const std::vector<std::string> calls = Calls();
  // Three voices start but the BGM is ducked once.
  EXPECT_EQ(Count(calls, "SetVolume("), 1);
  EXPECT_EQ(Count(calls, "SetVolume(3000,3)"), 1);
  EXPECT_EQ(Count(calls, "Pause("), 0);
  // The three starts come last, one after another, so they share a mixer block.
  ASSERT_GE(calls.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(calls[calls.size() - 3 + i], "Play(" + std::to_string(s.voiceChannels[i].hSound) + ",0)");
  // Well short of the 9600 frames of a voice, so both are still playing when their positions are
  // compared.
  VelHeadlessSoundRenderFrames(1000);
  VelHeadlessSoundInfo a{}, b{};
  ASSERT_TRUE(VelHeadlessSoundGetInfo(s.voiceChannels[0].hSound, &a));
  ASSERT_TRUE(VelHeadlessSoundGetInfo(s.voiceChannels[2].hSound, &b));
  EXPECT_EQ(a.qwPlayedFrames, b.qwPlayedFrames);

  // A record whose voice is missing leaves its channel empty; the others play.
  std::string part = std::string("VO_MISSING") + std::string(22, '\0') + std::string("VO_MIO0001") + std::string(22, '\0');
  Put("VO_PART.mix", std::vector<uint8_t>(part.begin(), part.end()));
  AdvVoiceFileCheck(ctx()) = 1;
  ExpectError("voice file read : VO_MISSING");
  EXPECT_EQ(AdvVoicePlay(ctx(), 0, "VO_PART", kVoiceFlagNoDuck, 0, 1), 2);
  // The record number is the channel number: a missing first voice does not move the second one
  // down to channel 0.
  EXPECT_EQ(s.voiceChannels[0].hSound, 0u);
  EXPECT_NE(s.voiceChannels[1].hSound, 0u);
  EXPECT_EQ(Count(Calls(), "SetVolume("), 0);
}

TEST_F(VoicePlay, PerCharacterVolumeTable) {
  SoundState& s = S();
  s.bVoiceCategoryOn = 1;
  s.voiceCategories[0] = {0, 1, 10, "VO01"};  // not initialised: skipped
  s.voiceCategories[1] = {1, 1, 30, "vo01"};
  s.voiceCategories[2] = {1, 1, 40, "VO0"};
  s.voiceCategories[3] = {1, 0, 50, "VO_KEI"};
  s.defaultVoiceCategory = {0, 0, 70, ""};
  VelHandle hs = Busy();
  // The first initialised entry whose key begins the name wins, whatever the case: "vo01_a" gets
  // 30 from entry 1, while "VO02_b" falls to entry 2 and gets 40. A disabled entry gives 0.
  // "VO9_x" fits no key and takes the default entry. "VO0" stays at 10000 although entry 2 holds
  // that very key, since not every name starting with VO counts as a character voice.
  struct Case {
    const char* name;
    bool category_on;
    bool default_enabled;
    int volume;
  } cases[] = {
      {"vo01_a", true, false, 3000},       {"VO02_b", true, false, 4000},  {"VO_KEI01", true, false, 0},
      {"VO9_x", true, false, 0},           {"VO9_x", true, true, 7000},    {"VO0", true, true, 10000},
      {"vo\x82\xa0_x", true, true, 10000}, {"XO01_a", true, true, 10000},  {"vo01_a", false, true, 10000},
      {"vo!zz", true, true, 10000},  // '!' is below '0'
  };
  for (const Case& c : cases) {
    s.bVoiceCategoryOn = c.category_on;
    s.defaultVoiceCategory.bEnable = c.default_enabled;
    // An odd value set beforehand, so a result of 10000 shows that the call wrote full volume and
    // did not just leave the old one.
    VelSoundSetVolumeChannel(hs, 1234);
    AdvVoiceCategoryApply(ctx(), hs, c.name);
    EXPECT_EQ(VelSoundGetVolumeChannel(hs), c.volume) << c.name;
  }
  // An empty key in an initialised entry takes every character voice.
  s.bVoiceCategoryOn = 1;
  s.voiceCategories[0] = {1, 1, 20, ""};
  AdvVoiceCategoryApply(ctx(), hs, "VO_KEI01");
  EXPECT_EQ(VelSoundGetVolumeChannel(hs), 2000);

  // Through AdvVoicePlay, and 0x40 leaves the loaded volume alone.
  ASSERT_EQ(AdvVoicePlay(ctx(), 0, "VO01_A", 0, 0, 1), 2);
  EXPECT_EQ(VelSoundGetVolumeChannel(S().voiceChannels[0].hSound), 2000);
  AdvVoiceChannelRelease(ctx(), 0);
  Calls();
  ASSERT_EQ(AdvVoicePlay(ctx(), 0, "VO01_A", kVoiceFlagNoCategory, 0, 1), 2);
  EXPECT_EQ(VelSoundGetVolumeChannel(S().voiceChannels[0].hSound), 10000);
  EXPECT_EQ(Count(Calls(), "SetVolumeChannel("), 0);
  // This sound was never put in a channel, so no channel release would free it.
  VelSoundRelease(hs);
}

TEST_F(VoicePlay, AutopanFromAStep) {
  SoundState& s = S();
  s.bAutopanOn = 1;
  s.nAutopanRange = 10000;
  s.autopan[0] = {3, 1, ""};  // an empty key never matches
  // Target 3 with mode 1 is a pan step, not a graph object; the lower-case key still matches
  // VO_MIO0001.
  s.autopan[1] = {3, 1, "vo_mio"};
  ASSERT_EQ(AdvVoicePlay(ctx(), 2, "VO_MIO0001", 0, 0, 1), 2);
  VelHandle hs = s.voiceChannels[2].hSound;
  const int pan = SoundPanFromStep(&s, 3);
  std::vector<std::string> calls = Calls();
  EXPECT_EQ(Count(calls, "SetPanChannel("), 1);
  EXPECT_EQ(Count(calls, "SetPanChannel(" + std::to_string(hs) + "," + std::to_string(pan) + ")"), 1);
  EXPECT_EQ(s.voiceChannels[2].autopan.nState, 2);
  for (int i = 0; i < 5; ++i) AdvVoiceFrame(ctx());
  EXPECT_EQ(Count(Calls(), "SetPanChannel("), 0);  // unchanged: not sent again

  // Two separate ways to get no pan: the flag while auto-pan is on, and no flag while the global
  // switch is off.
  for (uint32_t flags : {static_cast<uint32_t>(kVoiceFlagNoAutopan), 0u}) {
    s.bAutopanOn = flags == 0 ? 0 : 1;
    AdvVoiceChannelRelease(ctx(), 2);
    Calls();
    ASSERT_EQ(AdvVoicePlay(ctx(), 2, "VO_MIO0001", flags, 0, 1), 2);
    EXPECT_EQ(Count(Calls(), "SetPanChannel("), 0) << flags;
    EXPECT_EQ(s.voiceChannels[2].autopan.nState, 0);
  }
}

TEST_F(VoicePlay, AutopanFollowsAMovingSprite) {
  SoundState& s = S();
  s.bAutopanOn = 1;
  s.nAutopanRange = 10000;
  GraphObject* obj = AdvGraphObjectAlloc(1, 4);
  ASSERT_NE(obj, nullptr);
  // The sprite is 200 wide and the pan follows its centre, so x = 100 gives 200 here and the loop
  // below adds 100 to each x.
  obj->hSprite = VelSpriteCreate(ctx()->hRenderTarget, 200, 100, 0);
  s.autopan[0] = {obj->nIndex, 0, "VO_MIO"};
  VelSpriteSetPos(obj->hSprite, 100.0f, 0.0f, 0.0f);
  ASSERT_EQ(AdvVoicePlay(ctx(), 0, "VO_MIO0001", kVoiceFlagLoop, 0, 1), 2);
  VelHandle hs = s.voiceChannels[0].hSound;
  // Taking the log here also drops the pan sent by the start, which would otherwise be counted
  // with the moves.
  EXPECT_EQ(Calls().back(), "Play(" + std::to_string(hs) + ",1)");
  EXPECT_EQ(s.voiceChannels[0].autopan.nLastPan, SoundPanFromX(&s, 200));
  // Moves on frames 0, 1 and 3; stands still on 2 and 4.
  const float xs[] = {300.0f, 500.0f, 500.0f, 900.0f, 900.0f};
  // A line is expected only when the pan differs from the last one sent: centres 400, 600, 600,
  // 1000, 1000 give three lines.
  std::vector<std::string> want;
  for (float x : xs) {
    VelSpriteSetPos(obj->hSprite, x, 0.0f, 0.0f);
    const int pan = SoundPanFromX(&s, static_cast<int>(x) + 100);
    if (want.empty() || want.back() != "SetPanChannel(" + std::to_string(hs) + "," + std::to_string(pan) + ")")
      want.push_back("SetPanChannel(" + std::to_string(hs) + "," + std::to_string(pan) + ")");
    AdvVoiceFrame(ctx());
  }
  std::vector<std::string> pans;
  for (const std::string& c : Calls())
    if (c.rfind("SetPanChannel(", 0) == 0) pans.push_back(c);
  EXPECT_EQ(pans, want);
  EXPECT_EQ(pans.size(), 3u);

  // The object gone, or a target past the pool: the pan stays.
  AdvGraphObjectRelease(obj);
  AdvVoiceFrame(ctx());
  // Read as a signed int this is -1, which would pass a check against the upper bound alone.
  s.voiceChannels[0].autopan.dwTarget = 0xFFFFFFFF;
  AdvVoiceFrame(ctx());
  s.voiceChannels[0].autopan.dwTarget = kGraphObjectCount + 5;
  AdvVoiceFrame(ctx());
  EXPECT_EQ(Count(Calls(), "SetPanChannel("), 0);
}

TEST_F(VoicePlay, BgmDucking) {
  SoundState& s = S();
  s.nVolume[kVolBgm] = 6000;
  struct Case {
    uint32_t on;
    int32_t level, multiplier;
    uint32_t bgm_on;
    int slot;
    uint32_t flags;
    std::vector<std::string> calls;
  } cases[] = {
      {1, 50, 1, 1, 0, 0, {"SetVolume(3000,3)"}},
      {1, 50, 0, 1, 0, 0, {"SetVolume(0,3)"}},
      {1, 50, 1, 0, 0, 0, {"SetVolume(0,3)"}},
      {1, 33, 1, 1, 0, 0, {"SetVolume(1979,3)"}},  // 33 x 0.01 x 6000 in single precision, truncated
      {0, 50, 1, 1, 0, 0, {}},
      {1, 50, 1, 1, 0, kVoiceFlagNoDuck, {}},
      {1, 50, 1, 1, 8, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + " x " + std::to_string(c.multiplier) + " slot " + std::to_string(c.slot));
    AdvVoiceChannelRelease(ctx(), -1);
    // -1 does not reach channel 8, which the last row uses, so it is released by itself.
    AdvVoiceChannelRelease(ctx(), 8);
    s.bgmAutoVolume = {c.on, c.level, c.multiplier};
    s.bSoundOn[kVolBgm] = c.bgm_on;
    Calls();
    ASSERT_EQ(AdvVoicePlay(ctx(), c.slot, "VO_MIO0001", c.flags, 0, 1), 2);
    std::vector<std::string> got;
    for (const std::string& call : Calls())
      if (call.rfind("SetVolume(", 0) == 0) got.push_back(call);
    // Comparing the whole list also proves that a row sends no second volume.
    EXPECT_EQ(got, c.calls);
  }
  // Off sets the BGM volume back; the upkeep does the same once no voice plays.
  s.bgmAutoVolume = {1, 50, 1};
  s.bSoundOn[kVolBgm] = 1;
  AdvBgmDuckApply(ctx(), 0);
  EXPECT_EQ(Calls(), std::vector<std::string>{"SetVolume(6000,3)"});
  AdvVoiceChannelRelease(ctx(), 8);
  ASSERT_EQ(AdvVoicePlay(ctx(), 0, "VO_MIO0001", 0, 0, 1), 2);
  // Renders past the end of the voice. It is over but still held in its channel until the upkeep
  // runs.
  VelHeadlessSoundRenderFrames(kVoiceFrames + 500);
  Calls();
  AdvVoiceFrame(ctx());
  EXPECT_EQ(Count(Calls(), "SetVolume(6000,3)"), 1);
}

TEST_F(VoicePlay, AudibleTable) {
  SoundState& s = S();
  struct Case {
    const char* what;
    int32_t master, master_on, voice, voice_on, channel_volume;
    bool ended;
    int audible;
  } cases[] = {
      {"plays", 10000, 1, 10000, 1, 10000, false, 1},
      {"master muted", 10000, 0, 10000, 1, 10000, false, 0},
      {"master volume 0", 0, 1, 10000, 1, 10000, false, 0},
      {"voice volume 0", 10000, 1, 0, 1, 10000, false, 0},
      {"voice muted", 10000, 1, 10000, 0, 10000, false, 0},
      {"category volume 0", 10000, 1, 10000, 1, 0, false, 0},
      {"ended, not reaped", 10000, 1, 10000, 1, 10000, true, 1},
  };
  for (const Case& c : cases) {
    AdvVoiceChannelRelease(ctx(), -1);
    s.nVolume[kVolMaster] = c.master;
    s.bSoundOn[kVolMaster] = static_cast<uint32_t>(c.master_on);
    s.nVolume[kVolVoice] = c.voice;
    s.bSoundOn[kVolVoice] = static_cast<uint32_t>(c.voice_on);
    // Checked with the row's volumes already set, so the later 1 can only come from the voice.
    EXPECT_EQ(AdvVoiceAudibleIs(ctx()), 0) << c.what << ": no voice";
    // Without the category step, nothing but the next line sets the channel volume.
    ASSERT_EQ(AdvVoicePlay(ctx(), 3, "VO_MIO0001", kVoiceFlagNoCategory, 0, 1), 2);
    VelSoundSetVolumeChannel(s.voiceChannels[3].hSound, c.channel_volume);
    if (c.ended) {
      VelHeadlessSoundRenderFrames(kVoiceFrames + 500);
      // The voice no longer plays, yet the query below still gives 1: it goes by the sound held in
      // the channel and the volumes, not by the play state.
      EXPECT_EQ(AdvVoicePlayingIs(ctx()), 0);
    }
    EXPECT_EQ(AdvVoiceAudibleIs(ctx()), c.audible) << c.what;
  }
}

TEST_F(VoicePlay, ChannelReleaseAndFreeChannel) {
  SoundState& s = S();
  for (int i = 0; i < 9; ++i) s.voiceChannels[i].hSound = Busy();
  EXPECT_EQ(VoiceChannelFindFree(&s), -1);
  // Release must clear this along with the handle, or the next sound in channel 4 would start with
  // the old pan state.
  s.voiceChannels[4].autopan.nState = 2;
  AdvVoiceChannelRelease(ctx(), 4);
  EXPECT_EQ(s.voiceChannels[4].hSound, 0u);
  EXPECT_EQ(s.voiceChannels[4].autopan.nState, 0);
  EXPECT_EQ(VoiceChannelFindFree(&s), 4);
  AdvVoiceChannelRelease(ctx(), -1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.voiceChannels[i].hSound, 0u);
  EXPECT_NE(s.voiceChannels[8].hSound, 0u);  // -1 means the line channels only
  // Channels 0 to 7 are all free now, and the lowest one is returned.
  EXPECT_EQ(VoiceChannelFindFree(&s), 0);
  // -1 names the default entry and 0 to 63 the table. Other indexes give null, so a caller has to
  // check the result.
  EXPECT_EQ(VoiceCategoryEntryGet(&s, -1), &s.defaultVoiceCategory);
  EXPECT_EQ(VoiceCategoryEntryGet(&s, 63), &s.voiceCategories[63]);
  EXPECT_EQ(VoiceCategoryEntryGet(&s, 64), nullptr);
  EXPECT_EQ(VoiceCategoryEntryGet(&s, -2), nullptr);
}

TEST_F(VoicePlay, SpeedMakesVoicesShorter) {
  // The call returns the speed before it, here the 0 that TearDown puts back after each test.
  EXPECT_FLOAT_EQ(VelSetVoiceSpeed(50.0f), 0.0f);
  ASSERT_EQ(AdvVoicePlay(ctx(), 0, "VO_MIO0001", 0, 0, 1), 2);
  uint32_t rendered = 0;
  // The cap of 19,200 frames ends the loop even if the voice never stops, and the upper bound
  // below then fails.
  while (AdvVoicePlayingIs(ctx()) && rendered < 2 * kVoiceFrames) {
    VelHeadlessSoundRenderFrames(100);
    rendered += 100;
  }
  // 9,600 frames at 1.5 times: 6,400 (plus the block that ends it).
  EXPECT_GE(rendered, 6400u);
  EXPECT_LE(rendered, 6600u);
}

}  // namespace
}  // namespace voice_test
