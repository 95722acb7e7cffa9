// Line voices with real voice files: the auto wait holds while the voice can be heard, the
// voice cut decides whether a line's voice outlives it, categories decide play or record, and
// the asynchronous path shows the line at once while no voice job can be started.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "audio/sound_frame.h"
#include "engine/script/script_state.h"
#include "tests/audio_voice/voice_fixture.h"
#include "tests/text_lines/line_fixture.h"
#include "vel/file/file_control.h"

namespace lines_test {
namespace {

const char* const kTexts = u8R"(
.text t_a "あいうえお"
.text t_b "かきくけこ"
)";

class LineVoiceTest : public LineTest {
 protected:
  void SetUp() override {
    LineTest::SetUp();
    dir_ = sorvane_test::MakeTempDir("lines");
    std::filesystem::create_directories(dir_ + "/data");
    // Three seconds of voice, much longer than the auto wait of a five-character line.
    const std::vector<uint8_t> wav = voice_test::Wav(48000 * 3);
    FILE* f = std::fopen((dir_ + "/data/VO_MIO0001.wav").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
    VelFileSetProgramFolder(dir_.c_str());
    VelSystemPathSet("data");
  }
  void TearDown() override {
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    LineTest::TearDown();
  }
  std::string dir_;
};

const char* const kTwoLines =
    "    call text(f\"VO_MIO0001\", 0x0FFFFFFF, t_a, 100)\n    call text(0x0FFFFFFF, 0x0FFFFFFF, t_b, 100)\n";

void Click(LineTest& t) {
  AdvanceLatch.dwArmed = 1;
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  t.Step();
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  t.Step();
}

TEST_F(LineVoiceTest, AutoWaitHoldsWhileTheVoiceCanBeHeard) {
  // Reveal 100 ms, then the auto wait of (119 + 64) / 24 x 50 + 500 = 850 ms: over near 1 s. An
  // audible voice of 3 s holds the line until it ends; a muted one does not.
  struct Case {
    bool audible;
    uint32_t lo, hi;  // when the next line starts, ms after the first
  } cases[] = {{true, 3000, 3100}, {false, 950, 1050}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.audible);
    TearDown();
    frames_ = 0;
    SetUp();
    SoundState& s = ctx()->soundState;
    s.nVolume[kVolMaster] = s.nVolume[kVolVoice] = c.audible ? 10000 : 0;
    s.bSoundOn[kVolMaster] = s.bSoundOn[kVolVoice] = 1;
    ctx()->words.dwAuto = 1;
    Script(kTexts, kTwoLines);
    Step();
    EXPECT_STREQ(W().szVoice, "VO_MIO0001");
    EXPECT_TRUE(Logged("text : voice VO_MIO0001", 10));
    EXPECT_EQ(W().dwLineFlags & 2, 2u);
    ASSERT_TRUE(AdvVoicePlayingIs(ctx()));
    ASSERT_NE(StepUntil([&] { return W().dwTextId == h->Symbol("t_b"); }, 400), 0);
    EXPECT_GE(VeltimeGetTime() - frame_test::kT0, c.lo);
    EXPECT_LE(VeltimeGetTime() - frame_test::kT0, c.hi);
  }
}

TEST_F(LineVoiceTest, TheVoiceCutDecidesWhetherTheVoiceOutlivesItsLine) {
  for (uint32_t cut : {1u, 0u}) {
    SCOPED_TRACE(cut);
    TearDown();
    frames_ = 0;
    SetUp();
    ctx()->soundState.bVoiceCut = cut;
    Script(kTexts, kTwoLines);
    for (int i = 0; i < 12; ++i) Step();
    ASSERT_EQ(Phase(), 2u);
    ASSERT_TRUE(AdvVoicePlayingIs(ctx()));
    Click(*this);
    ASSERT_EQ(W().dwTextId, h->Symbol("t_b"));
    EXPECT_EQ(AdvVoicePlayingIs(ctx()) != 0, cut == 0);
    EXPECT_STREQ(W().szVoice, "");
  }
}

TEST_F(LineVoiceTest, ADisabledCategoryKeepsTheVoiceWithoutPlayingIt) {
  SoundState& s = ctx()->soundState;
  s.bVoiceCategoryOn = 1;
  s.voiceCategories[0] = {1, 0, 100, {}};
  std::strcpy(s.voiceCategories[0].szKey, "vo_mio");  // the key ignores ASCII case
  Script(kTexts, kTwoLines);
  Step();
  EXPECT_FALSE(AdvVoicePlayingIs(ctx()));
  EXPECT_STREQ(W().szVoice, "VO_MIO0001") << "kept for replay and the history";
  EXPECT_EQ(W().dwLineFlags & 2, 2u);
  // Enabled with a volume: played.
  TearDown();
  frames_ = 0;
  SetUp();
  ctx()->soundState.bVoiceCategoryOn = 1;
  ctx()->soundState.voiceCategories[0] = {1, 1, 80, {}};
  std::strcpy(ctx()->soundState.voiceCategories[0].szKey, "VO_MIO");
  Script(kTexts, kTwoLines);
  Step();
  EXPECT_TRUE(AdvVoicePlayingIs(ctx()));
}

TEST_F(LineVoiceTest, AsyncLineShowsOnceItsVoiceIsOpenAndResetDropsAPendingOne) {
  bTextVoiceAsync = 1;
  VelHeadlessSetWorkSync(1);  // the voice job ends between frames
  Script(kTexts, kTwoLines);
  Step();  // the line queues its voice job
  Step();  // the poll finds the voice opened: the line shows and its voice starts
  EXPECT_TRUE(Logged("text*  あいうえお", 10));
  EXPECT_EQ(W().TextState & 0xFFFF0000u, 0x10000u);
  EXPECT_EQ(Depth(), 1);
  EXPECT_STREQ(W().szVoice, "VO_MIO0001");
  EXPECT_NE(ctx()->soundState.voiceChannels[0].hSound, 0u) << "the loaded voice plays";
  EXPECT_EQ(AsyncLineCallback.load(), nullptr);
  EXPECT_EQ(AdvVoiceLoadingIs(), 0);
  // A line still waiting for its voice is dropped by the reset, never polled on a new game.
  AsyncLineCallback = AdvTextAsyncPoll;
  AsyncLineArgs.dwText = 7;
  AdvScriptReset(ctx());
  EXPECT_EQ(AsyncLineCallback.load(), nullptr);
  EXPECT_EQ(AsyncLineArgs.dwText, 0u);
  VelHeadlessSetWorkSync(0);
}

}  // namespace
}  // namespace lines_test
