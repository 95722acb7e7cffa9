// Exact samples out of the mixer: gains, pans, envelopes, pauses, loops and the voice speed.
#include <gtest/gtest.h>

#include "tests/vel_sound/sound_fixture.h"

namespace sorvane_test {
namespace {

// Mix returns interleaved stereo, so output frame k sits at out[2 * k] (left) and out[2 * k + 1]
// (right). out[2 * kGlide] is thus the first frame past a glide that began at frame 0.
constexpr uint32_t kGlide = 240;  // 5 ms at 48 kHz

TEST_F(SoundTest, PrimaryTypeAndChannelVolumesMultiply) {
  VelHandle h = VelSoundLoad(PutFloat("dc.wav", Dc(0.5f, 2000)).c_str(), 4, nullptr);
  ASSERT_NE(h, 0u);
  // All three gains are set before the sound plays, so no glide is heard and even sample 0 must
  // match exactly: 0.5 x 0.5 x 0.5 x 0.5 = 0.0625.
  VelSoundSetPrimaryVolume(5000);
  VelSoundSetVolume(5000, 4);
  VelSoundSetVolumeChannel(h, 5000);
  EXPECT_EQ(VelSoundGetVolumeChannel(h), 5000);
  VelSoundPlay(h, 0);
  std::vector<float> out = Mix(1000);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0625f) << "sample " << i;
  // Another type's volume leaves it alone; out-of-range values are held to 0..10000.
  VelSoundSetVolume(0, 5);
  VelSoundSetVolumeChannel(h, 20000);
  EXPECT_EQ(VelSoundGetVolumeChannel(h), 10000);
  out = Mix(kGlide + 10);
  EXPECT_FLOAT_EQ(out[2 * (kGlide + 5)], 0.125f);
}

TEST_F(SoundTest, VolumeChangesGlideOverFiveMilliseconds) {
  VelHandle h = VelSoundLoad(PutFloat("dc.wav", Dc(1.0f, 4000)).c_str(), 3, nullptr);
  VelSoundPlay(h, 0);
  Mix(100);
  VelSoundSetVolume(0, 3);
  std::vector<float> out = Mix(kGlide + 20);
  // The first frame of the glide still has the old gain; halfway, at frame 120 of 240, it is 0.5,
  // and frame 240 is exactly silent.
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_NEAR(out[2 * (kGlide / 2)], 0.5f, 1e-5);
  EXPECT_EQ(out[2 * kGlide], 0.0f);
  EXPECT_EQ(out[2 * (kGlide + 10)], 0.0f);
  EXPECT_EQ(VelHeadlessSoundTypeVolume(3), 0);
}

// Pan turns down only the far side, linearly: at -5000 the right gain is 1 - 5000 / 10000 = 0.5,
// so mono 0.5 gives 0.25 and the stereo file's right 0.25 gives 0.125. Beyond 10000 the pan is
// held, so 30000 acts like 10000.
TEST_F(SoundTest, PanTable) {
  struct Case {
    int pan;
    float mono_l, mono_r;      // of mono 0.5
    float stereo_l, stereo_r;  // of stereo 0.5 / 0.25
  } cases[] = {
      {-10000, 0.5f, 0.0f, 0.5f, 0.0f}, {-5000, 0.5f, 0.25f, 0.5f, 0.125f}, {0, 0.5f, 0.5f, 0.5f, 0.25f},
      {5000, 0.25f, 0.5f, 0.25f, 0.25f}, {10000, 0.0f, 0.5f, 0.0f, 0.25f}, {30000, 0.0f, 0.5f, 0.0f, 0.25f},
  };
  std::vector<float> stereo;
  for (int i = 0; i < 1000; ++i) stereo.insert(stereo.end(), {0.5f, 0.25f});
  std::string mono_path = PutFloat("mono.wav", Dc(0.5f, 1000));
  std::string stereo_path = PutFloat("stereo.wav", stereo, 2);
  for (const Case& c : cases) {
    VelHandle m = VelSoundLoad(mono_path.c_str(), 5, nullptr);
    VelSoundSetPanChannel(m, c.pan);
    VelSoundPlay(m, 0);
    std::vector<float> out = Mix(10);
    EXPECT_EQ(out[0], c.mono_l) << "pan " << c.pan;
    EXPECT_EQ(out[1], c.mono_r) << "pan " << c.pan;
    // The mono sound is still playing here. The exact checks on the stereo sound below hold only
    // because a release silences its source at once, with no fade.
    VelSoundRelease(m);
    VelHandle s = VelSoundLoad(stereo_path.c_str(), 5, nullptr);
    VelSoundSetPanChannel(s, c.pan);
    VelSoundPlay(s, 0);
    out = Mix(10);
    EXPECT_EQ(out[0], c.stereo_l) << "pan " << c.pan;
    EXPECT_EQ(out[1], c.stereo_r) << "pan " << c.pan;
    VelSoundRelease(s);
  }
}

TEST_F(SoundTest, FadeInIsLinearFromSilence) {
  VelHandle h = VelSoundLoad(PutFloat("dc.wav", Dc(1.0f, 2000)).c_str(), 3, nullptr);
  VelSoundPlayFade(h, 0, 10);  // 480 frames
  std::vector<float> out = Mix(600);
  for (int k : {0, 1, 120, 240, 479, 480, 599}) EXPECT_NEAR(out[2 * k], std::min(k, 480) / 480.0f, 1e-6) << k;
  EXPECT_EQ(VelSoundGetState(h), VEL_SOUND_PLAYING);
}

TEST_F(SoundTest, PauseHoldsThePhaseAndResumeFadesBackIn) {
  std::vector<float> sine = Sine(440.0, 48000, 20000);
  VelHandle h = VelSoundLoad(PutFloat("sine.wav", sine).c_str(), 3, nullptr);
  VelSoundPlay(h, 0);
  std::vector<float> out = Mix(1000);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(out[2 * i], sine[i]);
  VelSoundPause(h, 1, 0);  // 5 ms down
  // The state changes with the call, although the fade down is yet to be mixed, and VelSoundPlayIs
  // still counts a paused sound as playing.
  EXPECT_EQ(VelSoundGetState(h), VEL_SOUND_PAUSED);
  EXPECT_NE(VelSoundPlayIs(h), 0);
  out = Mix(kGlide + 500);
  for (uint32_t k = 0; k < kGlide; ++k) ASSERT_NEAR(out[2 * k], sine[1000 + k] * (1.0f - k / 240.0f), 1e-6) << k;
  for (uint32_t k = kGlide; k < kGlide + 500; ++k) ASSERT_EQ(out[2 * k], 0.0f);
  VelSoundPause(h, 1, 0);  // already paused: stays put
  VelSoundPause(h, 0, 10);
  EXPECT_EQ(VelSoundGetState(h), VEL_SOUND_PLAYING);
  out = Mix(600);
  // The source moved on during the 240 frames of the fade down and stood still for the 500 silent
  // ones, so the resume starts at source frame 1240.
  const int at = 1000 + kGlide;
  for (int k : {0, 100, 479, 480, 599}) EXPECT_NEAR(out[2 * k], sine[at + k] * std::min(k, 480) / 480.0f, 1e-6) << k;
  // Resuming a sound that is not paused changes nothing.
  VelSoundPause(h, 0, 0);
  out = Mix(10);
  // 600 frames after the resume the source is at 1840, at full gain; a second fade in would have
  // given 0 here.
  EXPECT_EQ(out[0], sine[at + 600]);
}

TEST_F(SoundTest, PlayRestartsAndClearsAPause) {
  std::vector<float> ramp(3000);
  // Each sample encodes its own source frame, and dividing by a power of two keeps it exact in a
  // float, so EXPECT_EQ can tell positions apart.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 4096.0f;
  // A sound-effect type: a BGM played again goes on instead (its deck rule).
  VelHandle h = VelSoundLoad(PutFloat("ramp.wav", ramp).c_str(), 5, nullptr);
  EXPECT_EQ(VelSoundGetState(h), VEL_SOUND_LOADED);
  EXPECT_EQ(VelSoundPlayIs(h), 0);
  VelSoundPlay(h, 0);
  Mix(700);
  VelSoundPause(h, 1, 0);
  Mix(500);
  VelSoundPlay(h, 0);
  EXPECT_EQ(VelSoundGetState(h), VEL_SOUND_PLAYING);
  std::vector<float> out = Mix(5);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[8], ramp[4]);
}

TEST_F(SoundTest, StopFadesOutAndKeepsTheSound) {
  VelHandle h = VelSoundLoad(PutFloat("dc.wav", Dc(1.0f, 48000)).c_str(), 3, nullptr);
  VelSoundPlay(h, 1);
  Mix(100);
  VelSoundStopFade(h, 20);  // 960 frames
  // Stopped is reported at once, but VelSoundPlayIs stays non-zero until the 960 frames of the
  // fade have been mixed.
  EXPECT_EQ(VelSoundGetState(h), VEL_SOUND_STOPPED);
  EXPECT_NE(VelSoundPlayIs(h), 0);
  std::vector<float> out = Mix(1000);
  EXPECT_NEAR(out[2 * 480], 0.5f, 1e-6);
  EXPECT_NEAR(out[2 * 959], 1.0f / 960.0f, 1e-6);
  EXPECT_EQ(out[2 * 960], 0.0f);
  EXPECT_EQ(VelSoundPlayIs(h), 0);
  // The object stays: it plays again from the start.
  VelSoundPlay(h, 0);
  EXPECT_EQ(Mix(1)[0], 1.0f);
  VelSoundStop(h);
  Mix(kGlide);
  EXPECT_EQ(VelSoundPlayIs(h), 0);
}

// The loop end is exclusive: with points 100 and 200, source frame 199 is followed by 100. Output
// frame 400 comes 200 frames after the first jump, two full rounds of 100, so it is source frame
// 100 again.
TEST_F(SoundTest, LoopPointsJumpBack) {
  std::vector<float> ramp(300);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 1024.0f;
  std::string path = PutFloat("ramp.wav", ramp);
  struct Case {
    SoundParams params;
    int loop;
    std::vector<int> expect;  // source frame of output frames 0, 199, 200, 299, 300, 400
  } cases[] = {
      {{1, 100, 200, 0}, 1, {0, 199, 100, 199, 100, 100}},
      {{1, 100, 0, 0}, 1, {0, 199, 200, 299, 100, 200}},  // 0 = the end
      {{0, 100, 200, 0}, 1, {0, 199, 200, 299, 0, 100}},  // no loop points: the whole sound
      {{1, 100, 200, 0}, 0, {0, 199, 200, 299, -1, -1}},  // played once: to its end
  };
  const int at[] = {0, 199, 200, 299, 300, 400};
  for (const Case& c : cases) {
    VelHandle h = VelSoundLoad(path.c_str(), 3, &c.params);
    VelSoundPlay(h, c.loop);
    std::vector<float> out = Mix(401);
    for (int i = 0; i < 6; ++i) {
      // -1 stands for silence after the end. In the whole-sound case frame 300 expects ramp[0],
      // which is 0 as well; frame 400, expecting ramp[100], is what proves the loop.
      float want = c.expect[i] < 0 ? 0.0f : ramp[c.expect[i]];
      EXPECT_EQ(out[2 * at[i]], want) << "loop flag " << c.params.dwLoopFlag << " frame " << at[i];
    }
    EXPECT_EQ(VelSoundPlayIs(h) != 0, c.loop != 0);
    VelSoundRelease(h);
  }
}

TEST_F(SoundTest, VoiceSpeedScalesVoicesOnly) {
  std::string path = PutFloat("dc.wav", Dc(0.5f, 4800));
  VelHandle voice = VelSoundLoad(path.c_str(), 1, nullptr);
  VelHandle bgm = VelSoundLoad(path.c_str(), 3, nullptr);
  VelSoundPlay(voice, 0);
  VelSoundPlay(bgm, 0);
  Mix(1200);  // a quarter at normal speed; the change applies to the playing voice
  // At 100 the voice runs at double speed, so its 3600 remaining source frames need 1800 output
  // frames: it must outlive 1799 and be gone by 1801. The BGM, at normal speed, has then used 3001
  // of its 4800.
  EXPECT_EQ(VelSetVoiceSpeed(100.0f), 0.0f);
  EXPECT_EQ(VelGetVoiceSpeed(), 100.0f);
  Mix(1799);
  EXPECT_NE(VelSoundPlayIs(voice), 0);
  Mix(2);
  EXPECT_EQ(VelSoundPlayIs(voice), 0);  // 1200 + 3600 / 2 frames
  EXPECT_NE(VelSoundPlayIs(bgm), 0);
  // The setter returns the previous value. At a quarter of the speed 4800 frames last 19200, which
  // the checks below bracket by two frames on either side.
  EXPECT_EQ(VelSetVoiceSpeed(-500.0f), 100.0f);  // held at 0.25
  VelSoundPlay(voice, 0);
  Mix(4 * 4800 - 2);
  EXPECT_NE(VelSoundPlayIs(voice), 0);
  Mix(4);
  EXPECT_EQ(VelSoundPlayIs(voice), 0);
}

TEST_F(SoundTest, OutputIsClampedAndSourcesSum) {
  std::string path = PutFloat("dc.wav", Dc(0.75f, 1000));
  VelHandle a = VelSoundLoad(path.c_str(), 5, nullptr);
  VelHandle b = VelSoundLoad(path.c_str(), 5, nullptr);
  VelSoundPlay(a, 0);
  std::vector<float> out = Mix(1);
  VelSoundPlay(b, 0);
  out = Mix(1);
  EXPECT_EQ(out[0], 1.0f);
  VelSoundSetVolumeChannel(a, 0);
  VelSoundSetVolumeChannel(b, 5000);
  out = Mix(kGlide + 1);
  // With both glides over, the first sound adds nothing and the second 0.75 x 0.5 = 0.375: each
  // source has its own gain, applied before the sum.
  EXPECT_EQ(out[2 * kGlide], 0.375f);
}

}  // namespace
}  // namespace sorvane_test
