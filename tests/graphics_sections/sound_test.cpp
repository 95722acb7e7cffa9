// The sound section: a loaded effect channel played with a fade-in that the line waits out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/wav_fixture.h"
#include "tests/graphics_actions/actions_fixture.h"

namespace actions_test {
namespace {

// A 16-bit mono 48 kHz WAV held at 0.25.
std::string WriteWav(const std::string& dir, uint32_t frames) {
  const std::vector<uint8_t> w = sorvane_test::QuarterWav(frames);
  // The stream's write takes char, so the bytes are copied over from uint8_t first.
  const std::vector<char> b(w.begin(), w.end());
  const std::string path = dir + "/held.wav";
  // The temporary stream closes at the end of this statement, so the file is complete before its
  // path is returned.
  std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
  return path;
}

class SoundSection : public ActionTest {
 protected:
  void SetUp() override {
    // Recording goes on before the base fixture starts and off only after it has torn down, so it
    // covers the whole test.
    VelHeadlessSoundRecord(1);
    ActionTest::SetUp();
  }
  void TearDown() override {
    ActionTest::TearDown();
    VelHeadlessSoundRecord(0);
  }
};

TEST_F(SoundSection, FadesInAndTheLineWaitsItsTime) {
  const std::string dir = sorvane_test::MakeTempDir("sound_section");
  VelHandle snd = VelSoundLoad(WriteWav(dir, 48000).c_str(), 4, nullptr);
  ASSERT_NE(snd, 0u);
  // Channel 3 is the one the script's action_se_play names; the handle is put there directly,
  // without a load command.
  SeChannel& ch = ctx()->soundState.seChannels[3];
  ch.hSound = snd;
  ch.dwFlags = kSeFlagHeld;  // kept while silent, as a loaded effect is
  GraphObject* o = Layer(5);
  Script(
      "    call action_se_play(0, 3, 1, 1, 160)\n    call action_straight(0, 5, 10, 0, 0, 100)\n"
      "    call action_run(0, 10000)\n");
  Step();
  EXPECT_EQ(ch.dwFlags & 0x05u, 0x05u) << "loop and fade flags";
  // Ten steps of 16 add up to 160, the fade time itself, and the move must still be waiting; the
  // 50 after them takes the clock past it.
  for (int i = 0; i < 10; ++i) Step(16);
  EXPECT_EQ(Act(o), 0) << "the move waits for the fade time";
  Step(50);
  EXPECT_EQ(Act(o), 5);

  VelHeadlessSoundInfo info{};
  ASSERT_EQ(VelHeadlessSoundGetInfo(snd, &info), 1);
  EXPECT_GT(info.fGain, 0.0f);
  EXPECT_GT(info.qwPlayedFrames, 0u);
  uint32_t frames = 0;
  const float* out = VelHeadlessSoundFrames(&frames);
  ASSERT_GT(frames, 48u * 200u);
  // Silence before the sound starts is skipped, so the times below count from the first nonzero
  // sample.
  uint32_t first = 0;
  while (first < frames && out[2 * first] == 0.0f) ++first;
  ASSERT_LT(first, frames);
  // A frame is two floats and a millisecond is 48 frames, so level(10) reads the first float 480
  // frames after the start. The WAV holds one constant value, so differences in level come from
  // the fade alone.
  const auto level = [&](uint32_t ms) { return std::fabs(out[2 * (first + ms * 48)]); };
  EXPECT_LT(level(10), level(80));
  EXPECT_LT(level(80), level(150));
  EXPECT_NEAR(level(190), level(200), 1e-4) << "full level once the fade is done";
  EXPECT_LT(level(10), 0.5f * level(200));
  VelSoundRelease(snd);
  ch.hSound = 0;
}

// A channel outside 0..15 logs and plays nothing; the line goes on after its time.
TEST_F(SoundSection, ChannelOutOfRange) {
  ExpectError("se channel error : action[16]");
  GraphObject* o = Layer(5);
  // 16 is the first channel number past the range, and 50 is the time the line still has to wait.
  Script("    call action_se_play(0, 16, 0, 0, 50)\n    call action_straight(0, 5, 10, 0, 0, 100)\n    call action_run(0, 10000)\n");
  Step();
  EXPECT_TRUE(Logged("se channel error : action[16]", 0));
  Step(50);
  Step(50);
  EXPECT_EQ(Act(o), 5);
}

}  // namespace
}  // namespace actions_test
