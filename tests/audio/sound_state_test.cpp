// The sound state: loading by extension, pan curves, the system.dat sound block with the
// volumes it hands to VEL, the frame upkeep and the resets. VEL's side is read through its
// call log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "audio/sound_frame.h"
#include "audio/sound_settings.h"
#include "audio/sound_state.h"
#include "engine/engine_context.h"
#include "engine/script/script_state.h"
#include "engine/startup/startup_globals.h"
#include "engine/system/system_data.h"
#include "tests/support/game_folder.h"
#include "tools/demo_assets/demo_sounds.h"
#include "vel/headless/control.h"

// Exercises the engine's sound state against the headless VEL backend, which logs the calls it
// receives. The fixture builds a zeroed RootTaskData inside a temporary game folder; tests write
// fields or files, run an engine function, then compare the fields, the VEL call log or the bytes
// of system.dat. Calls() empties the log as it reads it, so each comparison covers just what
// happened since the last look, and a bare Calls() throws away set-up noise. ScreenWidth and the
// voice loading flag are globals shared by the tests, so TearDown puts them back.
void AdvScriptReset(EngineContext* ctx);

namespace sorvane_test {
namespace {

// Appends the low n bytes of v, lowest first, whatever the host's byte order: Le(b, 48000, 4)
// gives 80 BB 00 00.
void Le(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 16-bit mono 48 kHz WAV of frames at 0.25.
std::vector<uint8_t> Wav(uint32_t frames, int channels = 1) {
  std::vector<uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  Le(b, 36 + frames * 2 * channels, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Le(b, 16, 4);
  Le(b, 1, 2);
  Le(b, static_cast<uint32_t>(channels), 2);
  Le(b, 48000, 4);
  Le(b, 96000 * channels, 4);
  Le(b, 2 * channels, 2);
  Le(b, 16, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Le(b, frames * 2 * channels, 4);
  for (uint32_t i = 0; i < frames * channels; ++i) Le(b, 8192, 2);
  return b;
}

class SoundStateTest : public GameFolderFixture {
 protected:
  // The order matters: recording is switched on before InitVel, and the call log comes last, so
  // the calls made during start-up are not in it. calloc gives all-zero state, which the tests
  // rely on for the fields they don't set. A width of 1280 puts the screen's centre at x = 640 for
  // the pan checks.
  void SetUp() override {
    GameFolderFixture::SetUp();
    Assemble(kMinimalGame);
    VelHeadlessSoundRecord(1);
    InitVel();
    d_ = static_cast<RootTaskData*>(std::calloc(1, sizeof(RootTaskData)));
    ctx_ = &d_->ctx;
    AdvSystemFilesBind(&d_->files);
    saved_width_ = ScreenWidth;
    ScreenWidth = 1280;
    VelHeadlessSoundCallLog(1);
  }
  // Releases the SE channels and the system data while d_ is still alive, and unbinds the files
  // before the free because the binding points into d_. BGM and voice channels are not released
  // here, so a test that leaves some of them filled releases them itself.
  void TearDown() override {
    VelHeadlessSoundCallLog(0);
    AdvSeChannelsRelease(ctx_);
    AdvSystemDataFree(d_);
    AdvSystemFilesBind(nullptr);
    std::free(d_);
    ScreenWidth = saved_width_;
    bVoiceLoading = 0;
    GameFolderFixture::TearDown();
    VelHeadlessSoundRecord(0);
  }
  // The stream is a temporary, so it is flushed and closed at the end of the statement and the
  // file is complete before a load looks for it.
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ + "/data/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  std::vector<std::string> Calls() {
    std::vector<std::string> out;
    char line[256];
    for (int i = 0; i < VelHeadlessSoundCallCount(); ++i)
      if (VelHeadlessSoundCallAt(i, line, sizeof line)) out.push_back(line);
    VelHeadlessSoundCallLog(1);  // cleared for the next look
    return out;
  }
  std::string SystemDat() {
    std::ifstream f(dir_ + "/save/system.dat", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  // A sound started now that has ended once `frames` were mixed.
  VelHandle Ended(uint32_t frames = 100) {
    Put("END.wav", Wav(frames));
    VelHandle h = VelSoundLoad("END.wav", 5, nullptr);
    VelSoundPlay(h, 0);
    VelHeadlessSoundRenderFrames(frames + 1);
    return h;
  }
  VelHandle Looping() {
    Put("LOOP.wav", Wav(100));
    VelHandle h = VelSoundLoad("LOOP.wav", 3, nullptr);
    VelSoundPlay(h, 1);
    return h;
  }
  RootTaskData* d_ = nullptr;
  EngineContext* ctx_ = nullptr;
  int saved_width_ = 0;
};

constexpr size_t kSoundBlockAt = 2 + 816;  // version word, settings block

// Copies instead of casting because the block starts at 818, which is not a multiple of 4. There
// is no bounds check: at + 4 must lie within s.
int32_t WordAt(const std::string& s, size_t at) {
  int32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

TEST_F(SoundStateTest, SystemDatSoundBlockRoundTripsByteExactly) {
  ExpectError("[file open error]");
  ASSERT_EQ(AdvSystemDataLoad(d_), 1);
  SoundState& s = ctx_->soundState;
  for (int i = 0; i < kVolCount; ++i) {
    // Each slot gets its own value, so two swapped slots show up in the file or in the VEL calls.
    s.nVolume[i] = 1000 + i;  // master 1000, BGM 1001, voice 1002, BGV 1003, SE 1004..1006
    s.bSoundOn[i] = i == kVolSe1 ? 0 : 1;
  }
  s.bgmAutoVolume = {1, 4321, 7};
  s.bVoiceCut = 1;
  s.bVoiceCategoryOn = 1;
  for (int i = 0; i < kVoiceCategoryCount; ++i) {
    s.voiceCategories[i] = {1, static_cast<uint32_t>(i & 1), 50 + i, {}};
    std::snprintf(s.voiceCategories[i].szKey, kSoundNameBytes, "VO_%02d", i);
  }
  s.defaultVoiceCategory = {1, 1, 77, "VO_DEFAULT"};
  s.bAutopanOn = 1;
  s.nAutopanRange = 8000;
  s.voiceCalls[0].bActive = 1;  // not part of the block
  ASSERT_EQ(AdvSystemDataSave(d_), 1);
  std::string file = SystemDat();
  // Offsets from b: seven volumes at 0, seven on-flags at 28, the BGM auto volume from 56, 64
  // categories of 44 bytes at 76, the default category at 76 + 64 * 44 = 2892, and the autopan
  // range at 2940. The block ends at 2944.
  const size_t b = kSoundBlockAt;
  EXPECT_EQ(WordAt(file, b + 0), 1000);
  EXPECT_EQ(WordAt(file, b + 4), 1001);
  EXPECT_EQ(WordAt(file, b + 8), 1003);  // background voice before voice
  EXPECT_EQ(WordAt(file, b + 12), 1002);
  EXPECT_EQ(WordAt(file, b + 24), 1006);
  EXPECT_EQ(WordAt(file, b + 36), 1);
  // The on-flags follow the volumes, so slot 5 sits at 28 + 5 * 4 = 48.
  EXPECT_EQ(WordAt(file, b + 48), 0);  // SE kind 1 muted
  EXPECT_EQ(WordAt(file, b + 60), 4321);
  // Within a category the volume is at 8 and the 32-byte key at 12, which makes 44 bytes. Entry 3
  // holds 50 + 3 = 53.
  EXPECT_EQ(WordAt(file, b + 76 + 44 * 3 + 8), 53);
  EXPECT_EQ(file.substr(b + 76 + 44 * 3 + 12, 6), std::string("VO_03\0", 6));
  EXPECT_EQ(WordAt(file, b + 2892 + 8), 77);
  EXPECT_EQ(WordAt(file, b + 2940), 8000);
  EXPECT_EQ(WordAt(file, b + 2944), 0);  // SystemMemory follows

  // Read back into a fresh state: the same values, then VEL gets master and five types.
  AdvSystemDataFree(d_);
  std::memset(static_cast<void*>(d_), 0, sizeof(RootTaskData));
  AdvSystemFilesBind(&d_->files);
  Calls();
  ASSERT_EQ(AdvSystemDataLoad(d_), 1);
  // A type gets its volume times its on-flag, so the muted SE kind sends 0 and not 1005. The
  // background voice volume 1003 is loaded but not sent.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetPrimaryVolume(1000)", "SetVolume(1001,3)", "SetVolume(1002,1)",
                                               "SetVolume(0,4)", "SetVolume(1006,6)", "SetVolume(1004,5)"}));
  EXPECT_EQ(s.nVolume[kVolBgv], 1003);
  EXPECT_EQ(s.nVolume[kVolVoice], 1002);
  EXPECT_EQ(s.voiceCategories[63].nVolume, 113);
  EXPECT_STREQ(s.defaultVoiceCategory.szKey, "VO_DEFAULT");
  EXPECT_EQ(s.voiceCalls[0].bActive, 0u);
  // Saving what was loaded must give the same file, which also covers the stored fields not
  // checked one by one above.
  ASSERT_EQ(AdvSystemDataSave(d_), 1);
  EXPECT_EQ(SystemDat(), file);
}

TEST_F(SoundStateTest, StoredKeysWithoutANulAreEnded) {
  ExpectError("[file open error]");
  ASSERT_EQ(AdvSystemDataLoad(d_), 1);
  SoundState& s = ctx_->soundState;
  // Fills all 32 bytes, leaving no room for a NUL. After the round trip 31 characters remain,
  // because the last byte has become the NUL; without it, reading the key as a string would run on
  // into the next field.
  std::memset(s.voiceCategories[10].szKey, 'K', kSoundNameBytes);
  std::memset(s.defaultVoiceCategory.szKey, 'D', kSoundNameBytes);
  ASSERT_EQ(AdvSystemDataSave(d_), 1);
  AdvSystemDataFree(d_);
  std::memset(static_cast<void*>(d_), 0, sizeof(RootTaskData));
  AdvSystemFilesBind(&d_->files);
  ASSERT_EQ(AdvSystemDataLoad(d_), 1);
  EXPECT_EQ(std::string(s.voiceCategories[10].szKey), std::string(31, 'K'));
  EXPECT_EQ(std::string(s.defaultVoiceCategory.szKey), std::string(31, 'D'));
}

TEST_F(SoundStateTest, DefaultsAndTheirOrder) {
  ExpectError("[file open error]");
  // Set before the load to show that loading clears the voice calls even when there is no file.
  ctx_->soundState.voiceCalls[3].bActive = 1;
  ASSERT_EQ(AdvSystemDataLoad(d_), 1);  // no file: the defaults
  // The defaults reach VEL in a different type order from the loaded values in the round-trip
  // test, and the comparison is order-sensitive, so reordering either path breaks its test.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetPrimaryVolume(5000)", "SetVolume(5000,1)", "SetVolume(5000,3)",
                                               "SetVolume(5000,5)", "SetVolume(5000,4)", "SetVolume(5000,6)"}));
  const SoundState& s = ctx_->soundState;
  EXPECT_EQ(s.nVolume[kVolBgv], 0);
  EXPECT_EQ(s.bSoundOn[kVolBgv], 1u);
  EXPECT_EQ(s.bgmAutoVolume.nLevel, 5000);
  EXPECT_EQ(s.bgmAutoVolume.nMultiplier, 0);
  EXPECT_EQ(s.voiceCalls[3].bActive, 0u);
  EXPECT_EQ(VelHeadlessSoundTypeVolume(2), 10000);  // background voices: never set here
}

TEST_F(SoundStateTest, PanCurves) {
  SoundState& s = ctx_->soundState;
  // The step curve is (step - 10) / 10 of the range with the step held to 0..20: step 5 gives
  // -5000, and 25 counts as 20. The x curve is (x - 640) / 640 of the range with x held to the
  // screen: x = 1 gives -639 / 640 * 10000 = -9984.375, hence -9984.
  s.nAutopanRange = 10000;
  struct Case {
    int32_t step, pan;
  } steps[] = {{-1, -10000}, {0, -10000}, {10, 0}, {20, 10000}, {25, 10000}, {5, -5000}};
  for (const Case& c : steps) EXPECT_EQ(SoundPanFromStep(&s, c.step), c.pan) << c.step;
  EXPECT_EQ(SoundPanFromX(&s, 1), -9984);  // truncated toward zero
  EXPECT_EQ(SoundPanFromX(&s, 1279), 9984);
  EXPECT_EQ(SoundPanFromX(&s, -5), -10000);
  EXPECT_EQ(SoundPanFromX(&s, 5000), 10000);
  // As a float, INT32_MAX rounds up to 2^31, one more than int32 can hold, so the right edge has
  // to be clamped before the conversion. The left edge, -2^31, is exactly INT32_MIN.
  s.nAutopanRange = INT32_MAX;  // the float passes int32 at the edge: held
  EXPECT_EQ(SoundPanFromX(&s, 1280), INT32_MAX);
  EXPECT_EQ(SoundPanFromX(&s, 0), INT32_MIN);
  // With no width there is nothing to divide by, and the x curve answers centre. The range is
  // still INT32_MAX here, so the 0 does not come from a zero range.
  ScreenWidth = 0;
  EXPECT_EQ(SoundPanFromX(&s, 10), 0);
  EXPECT_EQ(SoundPanFromStep(&s, 10), 0);
}

TEST_F(SoundStateTest, LoadTriesOggThenWav) {
  std::vector<uint8_t> ogg;
  // The ogg is 44100 Hz and the wav 48000 Hz, so the rate read back tells which of the two was
  // opened.
  ASSERT_TRUE(DemoOggEncode(std::vector<float>(4410, 0.1f), 1, 44100, &ogg));
  Put("BOTH.ogg", ogg);
  Put("BOTH.wav", Wav(100, 2));
  Put("ONLYWAV.wav", Wav(100));
  VelHandle h = AdvSoundLoad(ctx_, "BOTH", 5, nullptr);
  VelHeadlessSoundInfo info{};
  ASSERT_EQ(VelHeadlessSoundGetInfo(h, &info), 1);
  EXPECT_EQ(info.nRate, 44100);
  EXPECT_EQ(Calls(), std::vector<std::string>{"Load(BOTH.ogg,5)"});
  EXPECT_NE(AdvSoundLoad(ctx_, "ONLYWAV", 4, nullptr), 0u);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Load(ONLYWAV.ogg,4)", "Load(ONLYWAV.wav,4)"}));

  // Neither: an SE logs, a voice does not.
  ExpectError("sound load error [NONE]");
  EXPECT_EQ(AdvSoundLoad(ctx_, "NONE", 5, nullptr), 0u);
  EXPECT_TRUE(Logged("sound load error [NONE]", 0));
  // Without this the line logged for the SE would still be found by the voice check below.
  ClearLogs();
  EXPECT_EQ(AdvSoundLoad(ctx_, "NONE", 1, nullptr), 0u);
  EXPECT_FALSE(Logged("sound load error"));

  // A 32-byte name without a NUL ends at its field.
  char name[40];
  std::memset(name, 'N', sizeof name);
  name[39] = 0;
  ExpectError("sound load error [NNNN");
  Calls();
  EXPECT_EQ(AdvSoundLoad(ctx_, name, 3, nullptr), 0u);
  // The name passed in is a proper string of 39 characters, so a loader that read up to the NUL
  // would ask for all 39. The exact call log shows the cut at 32, made before the extension is
  // added.
  std::string n32(32, 'N');
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Load(" + n32 + ".ogg,3)", "Load(" + n32 + ".wav,3)"}));
  EXPECT_TRUE(Logged("sound load error [" + n32 + "]", 0));
}

TEST_F(SoundStateTest, SceneSkipOpensOnlyBgmForLater) {
  Put("SE1.wav", Wav(100));
  // Sets one skip flag at a time, so each must be enough by itself.
  for (int which : {0, 1}) {
    ctx_->words.dwSceneSkip = which == 0;
    ctx_->words.dwHistorySkip = which == 1;
    Calls();
    SoundParams p{1, 10, 20, 0};
    EXPECT_NE(AdvSoundLoad(ctx_, "BGM01", 3, &p), 0u);  // a reservation
    // SE1.wav exists, so the 0 comes from the skip and not from a missing file. The log below
    // confirms that no load was tried for the SE or the voice, and that the BGM was reserved by
    // its bare name.
    EXPECT_EQ(AdvSoundLoad(ctx_, "SE1", 5, nullptr), 0u);
    EXPECT_EQ(AdvSoundLoad(ctx_, "VO_X", 1, nullptr), 0u);
    EXPECT_EQ(Calls(), std::vector<std::string>{"LoadSetReserved(BGM01,3)"});
    EXPECT_FALSE(Logged("sound load error"));
  }
}

TEST_F(SoundStateTest, HeroVoiceProbe) {
  // The answer is kept from the last probe, so it must be run again after the file appears. The 13
  // is the length of VO_SORAHIKOKU, the file name up to its digits.
  AdvVoiceHeroProbe(ctx_);
  EXPECT_EQ(AdvHeroVoiceIs(), 0);
  EXPECT_EQ(nHeroPrefixLength, 13);
  Put("VO_SORAHIKOKU0001.wav", Wav(10));
  AdvVoiceHeroProbe(ctx_);
  EXPECT_EQ(AdvHeroVoiceIs(), 1);
  AdvVoiceLoadingSet(1);
  EXPECT_EQ(AdvVoiceLoadingIs(), 1);
  EXPECT_EQ(AdvVoiceLoadBusyIs(ctx_), 1);
  AdvVoiceLoadingSet(0);
}

TEST_F(SoundStateTest, SeAndBgmUpkeep) {
  SoundState& s = ctx_->soundState;
  // Three SE cases: ended and not held is released, ended but held is kept, still looping is kept.
  // The BGM pair below does the same with its not-started flag.
  s.seChannels[0] = {Ended(), 7, 1, 0, {}, 0, {}};
  s.seChannels[1] = {Ended(), 8, kSeFlagHeld | 1, 1, {}, 0, {}};  // se_load: kept
  s.seChannels[2] = {Looping(), 9, 1, 2, {}, 0, {}};
  s.bgmChannels[0].hSound = Ended();
  s.bgmChannels[0].dwFlags = kBgmFlagNotStarted;  // bgm_load: kept
  s.bgmChannels[1].hSound = Ended();
  s.bgmChannels[1].dwFileId = 4;
  // Copied because the frame clears the channel's handle, and the test still has to ask VEL about
  // the released sound.
  VelHandle ended_se = s.seChannels[0].hSound;
  AdvSeFrame(ctx_);
  AdvBgmFrame(ctx_);
  EXPECT_EQ(s.seChannels[0].hSound, 0u);
  EXPECT_EQ(s.seChannels[0].dwFileId, 0u);
  EXPECT_EQ(VelSoundGetState(ended_se), VEL_SOUND_STOPPED);
  EXPECT_NE(s.seChannels[1].hSound, 0u);
  EXPECT_NE(s.seChannels[2].hSound, 0u);
  EXPECT_NE(s.bgmChannels[0].hSound, 0u);
  EXPECT_EQ(s.bgmChannels[1].hSound, 0u);
  EXPECT_EQ(s.bgmChannels[1].dwFileId, 0u);
  // The not-started BGM channel still holds its sound, and TearDown only releases the SE channels.
  AdvBgmReleaseAll(ctx_);
}

TEST_F(SoundStateTest, BackgroundVoiceReaping) {
  struct Case {
    bool playing;
    uint32_t flags, automatic;
    int32_t paused;
    bool reaped;
  } cases[] = {
      {false, 0, 0, 0, true},  {true, 0, 0, 0, false}, {false, kBgvFlagLoop, 0, 0, false},
      {false, 0, 1, 0, false}, {false, 0, 0, 1, false}, {false, kBgvFlagFadeIn, 0, 0, true},
  };
  SoundState& s = ctx_->soundState;
  // Runs before the cases are filled in, since it sets bEnable to 1, the value checked after the
  // frame.
  AdvBgvChannelsInit(ctx_);
  for (size_t i = 0; i < std::size(cases); ++i) {
    BgvChannel& b = s.bgvChannels[i];
    b.hSound = cases[i].playing ? Looping() : Ended();
    b.dwFileId = 5;
    b.dwFlags = cases[i].flags;
    b.bAuto = cases[i].automatic;
    b.nPaused = cases[i].paused;
    std::strcpy(b.szAutoKey, "VO_A");
  }
  AdvVoiceFrame(ctx_);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const BgvChannel& b = s.bgvChannels[i];
    EXPECT_EQ(b.hSound == 0, cases[i].reaped) << i;
    EXPECT_EQ(b.dwFileId == 0, cases[i].reaped) << i;
    EXPECT_EQ(b.bEnable, 1u) << i;  // the tail of the record stays
    EXPECT_STREQ(b.szAutoKey, "VO_A") << i;
  }
  AdvVoiceStateRelease(ctx_);
}

TEST_F(SoundStateTest, VoiceUpkeepAndAutoVolume) {
  SoundState& s = ctx_->soundState;
  s.nVolume[kVolBgm] = 6000;
  s.bSoundOn[kVolBgm] = 1;
  s.bgmAutoVolume.bOn = 1;
  s.voiceChannels[0].hSound = Looping();
  s.voiceChannels[3].hSound = Ended();
  s.voiceChannels[3].autopan.nMode = 4;
  Calls();
  AdvVoiceLoadingSet(1);  // the worker owns the voices: nothing happens
  AdvVoiceFrame(ctx_);
  EXPECT_NE(s.voiceChannels[3].hSound, 0u);
  EXPECT_TRUE(Calls().empty());
  AdvVoiceLoadingSet(0);
  AdvVoiceFrame(ctx_);
  EXPECT_EQ(s.voiceChannels[3].hSound, 0u);
  EXPECT_EQ(s.voiceChannels[3].autopan.nMode, 4);  // only the handle is cleared
  EXPECT_EQ(AdvVoicePlayingIs(ctx_), 1);
  // The handles were loaded one after the other, so the ended voice in channel 3 is channel 0's
  // handle + 1. No SetVolume appears although auto volume is on, because channel 0 is still
  // playing.
  EXPECT_EQ(Calls(), std::vector<std::string>{"Release(" + std::to_string(s.voiceChannels[0].hSound + 1) + ")"});
  // No voice plays: the BGM volume is re-set every frame.
  VelSoundStop(s.voiceChannels[0].hSound);
  VelHeadlessSoundRenderFrames(300);
  // This first frame after the stop may log clean-up as well, so its calls are dropped and the
  // next two show the steady state.
  AdvVoiceFrame(ctx_);
  Calls();
  AdvVoiceFrame(ctx_);
  AdvVoiceFrame(ctx_);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"SetVolume(6000,3)", "SetVolume(6000,3)"}));
  s.bgmAutoVolume.bOn = 0;
  AdvVoiceFrame(ctx_);
  EXPECT_TRUE(Calls().empty());
}

TEST_F(SoundStateTest, ResetReleasesChannelsAndKeepsSettings) {
  SoundState& s = ctx_->soundState;
  s.nVolume[kVolBgm] = 3000;
  s.bSoundOn[kVolBgm] = 0;
  s.bVoiceCut = 1;
  s.voiceCategories[2].nVolume = 40;
  VelHandle se = Looping(), bgm = Looping(), voice = Looping(), bgv = Looping();
  s.seChannels[4].hSound = se;
  // The held flag keeps an SE through the frame upkeep but not through a reset.
  s.seChannels[4].dwFlags = kSeFlagHeld;
  s.bgmChannels[1].hSound = bgm;
  s.voiceChannels[8].hSound = voice;
  s.bgvChannels[7].hSound = bgv;
  // Starts at 0 so that the 1 found afterwards shows the reset initialises the background voice
  // channels again, not merely releases them.
  s.bgvChannels[7].bEnable = 0;
  s.dwVoiceWaitMask = 0x1FF;
  s.autopan[3].nMode = 2;
  s.voiceCalls[1].bActive = 1;
  AdvScriptReset(ctx_);
  for (VelHandle h : {se, bgm, voice, bgv}) EXPECT_EQ(VelSoundPlayIs(h), 0);
  EXPECT_EQ(s.seChannels[4].dwFlags, 0u);
  EXPECT_EQ(s.bgvChannels[7].bEnable, 1u);
  EXPECT_EQ(s.dwVoiceWaitMask, 0u);
  EXPECT_EQ(s.autopan[3].nMode, 0);
  EXPECT_EQ(s.voiceCalls[1].bActive, 0u);
  EXPECT_EQ(s.nVolume[kVolBgm], 3000);
  EXPECT_EQ(s.bVoiceCut, 1u);
  EXPECT_EQ(s.voiceCategories[2].nVolume, 40);
  // 3000 x 0 = 0. The test wrote the two fields directly without telling VEL, so the reset has to
  // pass the volume on.
  EXPECT_EQ(VelHeadlessSoundTypeVolume(3), 0);  // BGM volume x its on-flag
}

TEST_F(SoundStateTest, DebugViewsPointAtTheTables) {
  // The view is the address of a pointer to the table, hence the extra dereference below. Kind 0
  // is SE and 1 is BGM; 2 has no view and gives null.
  void** se = AdvSoundDebugView(ctx_, 0);
  void** bgm = AdvSoundDebugView(ctx_, 1);
  ASSERT_NE(se, nullptr);
  EXPECT_EQ(*se, static_cast<void*>(ctx_->soundState.seChannels));
  EXPECT_EQ(*bgm, static_cast<void*>(ctx_->soundState.bgmChannels));
  EXPECT_EQ(AdvSoundDebugView(ctx_, 2), nullptr);
}

TEST_F(SoundStateTest, DemoSoundsAreWrittenAndPlay) {
  ASSERT_TRUE(DemoSoundsWrite(dir_ + "/data"));
  struct Want {
    const char* name;
    int rate, channels;
  } wants[] = {{"BGM01.ogg", 44100, 2},   {"BGM02.ogg", 44100, 2},         {"SE_CLICK.wav", 48000, 1},
               {"SE_CHIME.wav", 22050, 1}, {"VO_SORAHIKOKU0001.ogg", 22050, 1}, {"VO01_MIO0001.ogg", 22050, 1}};
  for (const Want& w : wants) {
    VelHandle h = VelSoundLoad(w.name, 3, nullptr);
    VelHeadlessSoundInfo info{};
    ASSERT_EQ(VelHeadlessSoundGetInfo(h, &info), 1) << w.name;
    EXPECT_EQ(info.nRate, w.rate) << w.name;
    EXPECT_EQ(info.nChannels, w.channels) << w.name;
    // More than a fiftieth of a second, so an empty or nearly empty file fails: over 882 frames at
    // 44100 Hz, over 441 at 22050 Hz.
    EXPECT_GT(info.qwFrames, static_cast<uint64_t>(w.rate) / 50) << w.name;
    VelSoundRelease(h);
  }
  // Here the hero voice is an ogg, while the probe test above used a wav, so the probe has to
  // accept both.
  AdvVoiceHeroProbe(ctx_);
  EXPECT_EQ(AdvHeroVoiceIs(), 1);
}

}  // namespace
}  // namespace sorvane_test
