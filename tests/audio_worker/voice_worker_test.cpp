// The voice load worker: the job on the work thread, the poll that fills and starts the
// channels, a held job, a reset during a job, no work thread and skipping.
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include "audio/sound_frame.h"
#include "audio/voice_worker.h"
#include "engine/script/script_state.h"
#include "tests/audio_voice/voice_fixture.h"

namespace {

using voice_test::VoiceTest;

// A job that keeps the FIFO work thread busy until the test lets it go, then takes the render
// lock as a background script step does.
std::atomic<int> g_latch{0};
void HeldJob(void*) {
  while (g_latch.load() == 0) usleep(200);
  VelRenderLockEnter();
  VelRenderLockLeave();
}

class VoiceWorker : public VoiceTest {
 protected:
  void SetUp() override {
    VoiceTest::SetUp();
    g_latch = 0;
    VelHeadlessSetWorkSync(1);
    Step();
  }
  void TearDown() override {
    g_latch = 1;
    AdvVoiceJobWait(ctx());
    VelHeadlessSetWorkSync(0);
    VoiceTest::TearDown();
  }
  void PutMix(const std::string& file, std::initializer_list<const char*> names) {
    std::string mix;
    for (const char* n : names) mix += std::string(n) + std::string(32 - std::strlen(n), '\0');
    Put(file, std::vector<uint8_t>(mix.begin(), mix.end()));
  }
  // Handles in the call lines renamed in order of first use, so two runs compare; the no-op
  // releases of empty channels dropped.
  static std::vector<std::string> Normalised(const std::vector<std::string>& calls) {
    std::map<std::string, std::string> names;
    std::vector<std::string> out;
    for (const std::string& c : calls) {
      if (c == "Release(0)") continue;
      const size_t open = c.find('(');
      const size_t comma = c.find_first_of(",)", open);
      std::string head = c.substr(0, open + 1), h = c.substr(open + 1, comma - open - 1);
      if (c.rfind("Load(", 0) == 0 || c.rfind("SetVolume(", 0) == 0 || c.rfind("Open(", 0) == 0) {
        out.push_back(c);
        continue;
      }
      auto it = names.emplace(h, "h" + std::to_string(names.size())).first;
      out.push_back(head + it->second + c.substr(comma));
    }
    return out;
  }
};

TEST_F(VoiceWorker, SingleVoiceOpensBetweenFramesAndStartsAtThePoll) {
  S().dwVoiceWaitMask = 0x10;
  ASSERT_EQ(AdvVoiceLoadBegin(ctx(), "VO_MIO0001", 0, kVoiceFlagWait, 0), 1);
  EXPECT_EQ(AdvVoiceLoadingIs(), 1);
  EXPECT_EQ(S().dwVoiceWaitMask, 0u);
  Step();  // the frame ends with the work queue drained
  Calls();
  EXPECT_EQ(AdvVoiceLoadPoll(ctx()), 2);
  EXPECT_EQ(AdvVoiceLoadingIs(), 0);
  const VelHandle hs = S().voiceChannels[0].hSound;
  ASSERT_NE(hs, 0u);
  EXPECT_EQ(VelSoundPlayIs(hs), 1);
  EXPECT_EQ(S().dwVoiceWaitMask, 1u);
  const std::vector<std::string> calls = Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "Play(" + std::to_string(hs) + ",0)");
  EXPECT_EQ(Count(calls, "Load("), 0);  // the job opened it earlier
  // Taken once: a further poll has nothing pending.
  EXPECT_EQ(AdvVoiceLoadPoll(ctx()), 0);
  EXPECT_EQ(S().voiceChannels[0].hSound, hs);
}

TEST_F(VoiceWorker, FadeFlagStartsWithTheFade) {
  ASSERT_EQ(AdvVoiceLoadBegin(ctx(), "VO_MIO0002", 0, kVoiceFlagFadeIn | kVoiceFlagLoop, 300), 1);
  Step();
  Calls();
  ASSERT_EQ(AdvVoiceLoadPoll(ctx()), 2);
  const VelHandle hs = S().voiceChannels[0].hSound;
  EXPECT_EQ(Calls().back(), "PlayFade(" + std::to_string(hs) + ",1,300)");
}

TEST_F(VoiceWorker, HeldJobKeepsTheLineWaitingAndTheChannelsUnreaped) {
  VelHeadlessSetWorkSync(0);
  ASSERT_EQ(VelAttachWorkProcess(HeldJob, nullptr), 1);
  // A voice in channel 3 that ends while the job is held is what the upkeep would reap.
  VelHandle ended = VelSoundLoad("VO_KEI0001.wav", kSoundTypeVoice, nullptr);
  VelSoundPlay(ended, 0);
  ASSERT_EQ(AdvVoiceLoadBegin(ctx(), "VO_MIO0001", 0, 0, 0), 1);
  S().voiceChannels[3].hSound = ended;
  for (int i = 0; i < 20; ++i) {
    Step();
    AdvVoiceFrame(ctx());
    EXPECT_EQ(AdvVoiceLoadPoll(ctx()), -1);
  }
  EXPECT_EQ(VelSoundPlayIs(ended), 0);
  EXPECT_EQ(S().voiceChannels[3].hSound, ended);
  EXPECT_EQ(S().voiceChannels[0].hSound, 0u);
  g_latch = 1;
  VelHeadlessSetWorkSync(1);
  Step();
  EXPECT_EQ(AdvVoiceLoadPoll(ctx()), 2);
  EXPECT_EQ(VelSoundPlayIs(S().voiceChannels[0].hSound), 1);
  AdvVoiceFrame(ctx());
  EXPECT_EQ(S().voiceChannels[3].hSound, 0u);  // reaped once the load is over
}

TEST_F(VoiceWorker, MissingVoiceStartsNothing) {
  AdvVoiceFileCheck(ctx()) = 1;
  ExpectError("voice file read : VO_NONE");
  ASSERT_EQ(AdvVoiceLoadBegin(ctx(), "VO_NONE", 0, 0, 0), 1);
  Step();
  Calls();
  EXPECT_EQ(AdvVoiceLoadPoll(ctx()), 0);
  EXPECT_EQ(AdvVoiceLoadingIs(), 0);
  EXPECT_EQ(S().voiceChannels[0].hSound, 0u);
  EXPECT_EQ(Count(Calls(), "Play"), 0);
  EXPECT_EQ(VelSoundGetChannelCount(kSoundTypeVoice), 0);
}

TEST_F(VoiceWorker, MixListMakesTheSameCallsAsTheDirectStart) {
  PutMix("VO_SCENE.mix", {"vo_mio0001", "VO_MIO0002", "vo01_a"});
  SoundState& s = S();
  s.bgmAutoVolume = {1, 50, 1};
  s.nVolume[kVolBgm] = 6000;
  s.bVoiceCategoryOn = 1;
  s.voiceCategories[0] = {1, 1, 40, "VO_MIO"};
  s.bAutopanOn = 1;
  s.nAutopanRange = 1000;
  s.autopan[0] = {5, 1, "VO01"};
  Calls();
  ASSERT_EQ(AdvVoicePlay(ctx(), 0, "VO_SCENE", kVoiceFlagWait, 0, 1), 2);
  const std::vector<std::string> direct = Normalised(Calls());
  AdvVoiceChannelRelease(ctx(), -1);
  VelSoundSetVolume(6000, kSoundTypeBgm);
  Calls();

  ASSERT_EQ(AdvVoiceLoadBegin(ctx(), "VO_SCENE", 0, kVoiceFlagWait, 0), 1);
  Step();
  EXPECT_EQ(AdvVoiceLoadPoll(ctx()), 2);
  const std::vector<std::string> async = Normalised(Calls());
  // The loads come first (from the job), then everything else in the direct order.
  std::vector<std::string> expected;
  for (const std::string& c : direct)
    if (c.rfind("Load(", 0) == 0 || c.rfind("Open(", 0) == 0) expected.push_back(c);
  for (const std::string& c : direct)
    if (c.rfind("Load(", 0) != 0 && c.rfind("Open(", 0) != 0) expected.push_back(c);
  EXPECT_EQ(async, expected);
  EXPECT_EQ(Count(async, "SetVolume(3000,3)"), 1);  // one duck
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s.voiceChannels[i].hSound != 0, i < 3) << i;
  EXPECT_EQ(s.dwVoiceWaitMask, 7u);
  // The three starts are the last calls, so they share a mixer block.
  VelHeadlessSoundRenderFrames(1000);
  VelHeadlessSoundInfo a{}, b{};
  ASSERT_TRUE(VelHeadlessSoundGetInfo(s.voiceChannels[0].hSound, &a));
  ASSERT_TRUE(VelHeadlessSoundGetInfo(s.voiceChannels[2].hSound, &b));
  EXPECT_GT(a.qwPlayedFrames, 0u);
  EXPECT_EQ(a.qwPlayedFrames, b.qwPlayedFrames);
}

TEST_F(VoiceWorker, ResetDuringAHeldJobWaitsAndFreesWhatItOpened) {
  PutMix("VO_SCENE.mix", {"VO_MIO0001", "VO_MIO0002"});
  VelHeadlessSetWorkSync(0);
  const int live = VelSoundGetChannelCount(kSoundTypeVoice);
  ASSERT_EQ(VelAttachWorkProcess(HeldJob, nullptr), 1);
  ASSERT_EQ(AdvVoiceLoadBegin(ctx(), "VO_SCENE", 0, 0, 0), 1);
  Step();
  // The held job needs the render lock after its latch; the reset holds it, as a frame does.
  std::thread opener([] {
    usleep(20000);
    g_latch = 1;
  });
  VelRenderLockEnter();
  AdvScriptReset(ctx());
  VelRenderLockLeave();
  opener.join();
  EXPECT_EQ(VoiceLoader.IsDone(), 1);
  EXPECT_EQ(AdvVoiceLoadingIs(), 0);
  EXPECT_EQ(AdvVoiceLoadPoll(ctx()), 0);  // nothing left to apply
  for (const VoiceChannel& ch : S().voiceChannels) EXPECT_EQ(ch.hSound, 0u);
  EXPECT_EQ(VelSoundGetChannelCount(kSoundTypeVoice), live);
}

TEST_F(VoiceWorker, WithoutAWorkThreadTheJobRunsAtOnce) {
  VelHeadlessFinish();  // the loop ends: the work thread is gone
  ASSERT_EQ(AdvVoiceLoadBegin(ctx(), "VO_MIO0001", 0, 0, 0), 1);
  EXPECT_TRUE(Logged("voice load : no work thread", 16));
  EXPECT_EQ(VoiceLoader.IsDone(), 1);
  EXPECT_EQ(AdvVoiceLoadPoll(ctx()), 2);
  EXPECT_NE(S().voiceChannels[0].hSound, 0u);
}

TEST_F(VoiceWorker, SkippingStartsNoJob) {
  const struct {
    uint32_t skip, scene;
    int begun;
  } cases[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skip * 10 + c.scene);
    VelHandle old = Busy();
    S().voiceChannels[0].hSound = old;
    ctx()->words.dwSkip = c.skip;
    ctx()->words.dwSceneSkip = c.scene;
    EXPECT_EQ(AdvVoiceLoadBegin(ctx(), "VO_MIO0001", 0, 0, 0), c.begun);
    EXPECT_EQ(S().voiceChannels[0].hSound, 0u);  // the line's voice change ends the old voice either way
    EXPECT_EQ(AdvVoiceLoadingIs(), c.begun);
    ctx()->words.dwSkip = 0;
    ctx()->words.dwSceneSkip = 0;
    Step();
    EXPECT_EQ(AdvVoiceLoadPoll(ctx()), c.begun ? 2 : 0);
    EXPECT_EQ(S().voiceChannels[0].hSound != 0, c.begun == 1);
    AdvVoiceChannelRelease(ctx(), -1);
  }
}

TEST_F(VoiceWorker, TheJobKeepsItsOwnCopyOfTheName) {
  char name[32] = "VO_MIO0001";
  VelHeadlessSetWorkSync(0);
  ASSERT_EQ(VelAttachWorkProcess(HeldJob, nullptr), 1);
  ASSERT_EQ(AdvVoiceLoadBegin(ctx(), name, 0, 0, 0), 1);
  std::memset(name, 'X', sizeof name);  // the caller reuses its buffer at once
  g_latch = 1;
  VelHeadlessSetWorkSync(1);
  Step();
  EXPECT_EQ(AdvVoiceLoadPoll(ctx()), 2);
}

TEST_F(VoiceWorker, VoiceCommandWaitsForTheJob) {
  VelHeadlessSetWorkSync(0);
  ASSERT_EQ(VelAttachWorkProcess(HeldJob, nullptr), 1);
  ASSERT_EQ(AdvVoiceLoadBegin(ctx(), "VO_MIO0001", 0, 0, 0), 1);
  std::thread opener([] {
    usleep(10000);
    g_latch = 1;
  });
  Script(std::string("    call voice_play(2, f\"VO_MIO0002\", 0, 0) -> r1\n    mov r2, 1\nidle:\n    call wait_frame\n    goto idle\n"));
  Step();
  opener.join();
  EXPECT_EQ(R(1), 2);
  EXPECT_EQ(AdvVoiceLoadingIs(), 0);
  EXPECT_EQ(S().voiceChannels[0].hSound, 0u);  // the line's unapplied voice was let go
  EXPECT_NE(S().voiceChannels[2].hSound, 0u);
}

}  // namespace
