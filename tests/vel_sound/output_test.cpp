// Handles, the outputs (null on the clock, recording, SDL), the call log and threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

#include "tests/vel_sound/sound_fixture.h"
#include "tools/demo_assets/demo_sounds.h"

namespace sorvane_test {
namespace {

// Covers three kinds of dead handle: 0, one already released (twice), and one never given out (h +
// 100). The calls must pass over them, and the queries answer as for a stopped sound.
TEST_F(SoundTest, ZeroAndReleasedHandlesAreNoOps) {
  VelHandle h = VelSoundLoad(PutFloat("dc.wav", Dc(0.5f, 100)).c_str(), 5, nullptr);
  VelSoundRelease(h);
  VelSoundRelease(h);
  for (VelHandle bad : {0u, h, h + 100}) {
    VelSoundPlay(bad, 1);
    VelSoundPlayFade(bad, 1, 100);
    VelSoundPause(bad, 1, 0);
    VelSoundStop(bad);
    VelSoundStopFade(bad, 10);
    VelSoundSetVolumeChannel(bad, 100);
    VelSoundSetPanChannel(bad, 100);
    VelSoundRelease(bad);
    EXPECT_EQ(VelSoundPlayIs(bad), 0);
    EXPECT_EQ(VelSoundGetVolumeChannel(bad), 0);
    EXPECT_EQ(VelSoundGetState(bad), VEL_SOUND_STOPPED);
  }
  EXPECT_EQ(Mix(10)[0], 0.0f);
  // A new sound never gets an old handle.
  VelHandle again = VelSoundLoad((dir_ + "/dc.wav").c_str(), 5, nullptr);
  // Handles must rise rather than be reused, so that a stale one kept by a caller cannot reach a
  // newer sound.
  EXPECT_GT(again, h);
  // No BGM deck is live.
  EXPECT_EQ(VelSoundGetStatus(0), 0);
  EXPECT_EQ(VelSoundGetStatus(2), -1);
  EXPECT_EQ(VelSoundGetNowChannel(), -1);
  EXPECT_EQ(VelSoundGetChannelCount(3), 0);
}

// The null output renders at each frame start up to the clock: 16 ms = 768 frames.
TEST_F(SoundTest, SoundsEndOnTheClock) {
  VelHeadlessSoundRecord(0);
  ASSERT_EQ(VelHeadlessStart(), 1);
  VelHandle shorty = VelSoundLoad(PutFloat("short.wav", Dc(0.5f, 2400)).c_str(), 5, nullptr);  // 50 ms
  // One second of sound is far more than the 10 x 768 = 7680 frames rendered below, so only the
  // fade can end it.
  VelHandle fading = VelSoundLoad(PutFloat("long.wav", Dc(0.5f, 48000)).c_str(), 3, nullptr);
  VelSoundPlay(shorty, 0);
  VelSoundPlay(fading, 0);
  VelSoundStopFade(fading, 100);  // 4800 frames
  int shorty_end = 0, fading_end = 0;
  for (int frame = 1; frame <= 10; ++frame) {
    VelHeadlessStep(16);
    if (!shorty_end && !VelSoundPlayIs(shorty)) shorty_end = frame;
    if (!fading_end && !VelSoundPlayIs(fading)) fading_end = frame;
  }
  EXPECT_EQ(shorty_end, 4);  // 3 x 768 < 2400 <= 4 x 768
  EXPECT_EQ(fading_end, 7);  // 6 x 768 < 4800 <= 7 x 768
  EXPECT_STRNE(VelHeadlessSoundOutput(), "sdl");  // headless never opens a device
}

TEST_F(SoundTest, ASoundStartsAtItsClockFrame) {
  ASSERT_EQ(VelHeadlessStart(), 1);
  VelHeadlessStep(10);  // 480 frames rendered
  VelHandle h = VelSoundLoad(PutFloat("dc.wav", Dc(0.5f, 100)).c_str(), 5, nullptr);
  // Turning recording on again empties what was gathered since SetUp, including the 480 frames of
  // the first step. The count below is therefore 480, from two steps of 5 ms, and index 0 is clock
  // frame 480.
  VelHeadlessSoundRecord(1);
  VelHeadlessStep(5);
  VelSoundPlay(h, 0);
  VelHeadlessStep(5);
  uint32_t n = 0;
  const float* f = VelHeadlessSoundFrames(&n);
  ASSERT_EQ(n, 480u);
  EXPECT_EQ(f[2 * 239], 0.0f);
  EXPECT_EQ(f[2 * 240], 0.5f);  // (T - T0) x 48 = 15 ms x 48 = 720 = 480 + 240
  EXPECT_EQ(f[2 * 339], 0.5f);
  EXPECT_EQ(f[2 * 340], 0.0f);
}

TEST_F(SoundTest, TheHeadlessRateIsTheMixRate) {
  VelUninit();
  // The rate is taken up by InitVel, so it must be set before that call; putting 48000 back
  // afterwards leaves the running session at 44100.
  VelHeadlessSoundSetRate(44100);
  InitVel();
  VelHeadlessSoundSetRate(48000);
  EXPECT_EQ(VelHeadlessSoundRate(), 44100);
  VelHandle h = VelSoundLoad(PutFloat("dc.wav", Dc(0.5f, 4800)).c_str(), 3, nullptr);
  VelSoundPlay(h, 0);
  // 4800 frames at 48 kHz last 100 ms, which is 4410 frames at 44.1 kHz: the sound must be alive
  // after 4409 and ended by 4411.
  Mix(4409);
  EXPECT_NE(VelSoundPlayIs(h), 0);
  Mix(2);
  EXPECT_EQ(VelSoundPlayIs(h), 0);  // 100 ms at 44.1 kHz
}

TEST_F(SoundTest, CallLogRecordsEveryCallInOrder) {
  VelHeadlessSoundCallLog(1);
  VelSoundSetPrimaryVolume(7000);
  VelSoundSetVolume(5000, 3);
  // No such file exists, so the load returns 0 and the next call is logged as Play(0,1): calls are
  // logged with their arguments even when they have no effect.
  VelHandle h = VelSoundLoad((dir_ + "/none.wav").c_str(), 1, nullptr);
  VelSoundPlay(h, 1);
  char line[128];
  std::vector<std::string> calls;
  for (int i = 0; i < VelHeadlessSoundCallCount(); ++i)
    if (VelHeadlessSoundCallAt(i, line, sizeof line)) calls.push_back(line);
  std::vector<std::string> want = {"SetPrimaryVolume(7000)", "SetVolume(5000,3)", "Load(" + dir_ + "/none.wav,1)", "Play(0,1)"};
  EXPECT_EQ(calls, want);
  EXPECT_EQ(VelHeadlessSoundPrimaryVolume(), 7000);
  VelHeadlessSoundCallLog(0);
}

TEST_F(SoundTest, UninitClosesTheOutputAndFreesSounds) {
  VelHandle h = VelSoundLoad(PutFloat("dc.wav", Dc(0.5f, 100)).c_str(), 5, nullptr);
  VelSoundSetVolume(100, 5);
  VelSoundPlay(h, 1);
  VelUninit();
  // VelUninit was called directly, so the fixture's flag is cleared by hand to match.
  vel_initialised_ = false;
  EXPECT_EQ(VelSoundPlayIs(h), 0);
  InitVel();
  EXPECT_EQ(VelHeadlessSoundTypeVolume(5), 10000);  // a fresh session
}

TEST_F(SoundTest, AudioWavWritesTheHeadlessRun) {
  VelUninit();
  vel_initialised_ = false;
  VelHeadlessSoundRecord(0);
  std::string wav = dir_ + "/audio.wav";
  // InitVel picks up the variable, so it must be set before that call and can be removed right
  // after it without stopping the file.
  setenv("VEL_AUDIO_WAV", wav.c_str(), 1);
  InitVel();
  unsetenv("VEL_AUDIO_WAV");
  ASSERT_EQ(VelHeadlessStart(), 1);
  VelHandle h = VelSoundLoad(PutFloat("dc.wav", Dc(0.5f, 48000)).c_str(), 5, nullptr);
  VelSoundPlay(h, 0);
  for (int i = 0; i < 4; ++i) VelHeadlessStep(16);
  VelUninit();
  vel_initialised_ = false;
  std::ifstream f(wav, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // 44 header bytes, then four 16 ms steps of 768 frames at 4 bytes each (two 16-bit channels):
  // 12332 bytes.
  ASSERT_EQ(b.size(), 44u + 4 * 768 * 4);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
  EXPECT_EQ(b[34], 16);  // bits
  int16_t first = static_cast<int16_t>(b[44] | (b[45] << 8));
  EXPECT_EQ(first, 16384);  // 0.5 x 32767, rounded
  EXPECT_TRUE(Logged("audio.wav", 16));
}

// The worker cycles through types 0 to 6, loops every second sound and leaves every third one
// unreleased, so 20 of the 60 are never released by it. Meanwhile the main thread renders and sets
// a volume. Thread timing decides what is still sounding, so the test checks only that the output
// stays within 1.0.
TEST_F(SoundTest, WorkThreadLoadsWhileTheMainThreadMixes) {
  std::string path = PutFloat("dc.wav", Dc(0.1f, 3000));
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 60; ++i) {
      VelHandle h = VelSoundLoad(path.c_str(), i % 7, nullptr);
      VelSoundPlay(h, i % 2);
      VelSoundSetPanChannel(h, i * 100);
      if (i % 3) VelSoundRelease(h);
    }
    done = true;
  });
  while (!done) {
    VelHeadlessSoundRenderFrames(512);
    VelSoundSetVolume(5000, 3);
  }
  worker.join();
  std::vector<float> out = Mix(64);
  for (float v : out) EXPECT_LE(std::fabs(v), 1.0f);
}

// Streams are decoded outside the lock: releasing one then must wait for the mixer's block.
TEST_F(SoundTest, StreamsReleasedWhileTheMixerDecodes) {
  std::vector<uint8_t> ogg;
  ASSERT_TRUE(DemoOggEncode(Sine(300.0, 8000, 8000 * 11, 0.2f), 1, 8000, &ogg));
  std::string path = Put("long.ogg", ogg);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 40; ++i) {
      VelHandle h = VelSoundLoad(path.c_str(), i % 2 ? 1 : 3, nullptr);
      VelSoundPlay(h, 1);
      // The short sleep gives the mixer a chance to get into the stream, so that the restart and
      // the release can land while it is decoding.
      usleep(200);
      VelSoundPlay(h, 0);  // a restart while the mixer may be decoding it
      VelSoundRelease(h);
    }
    done = true;
  });
  while (!done) VelHeadlessSoundRenderFrames(1024);
  worker.join();
  VelHandle h = VelSoundLoad(path.c_str(), 3, nullptr);
  VelSoundPlay(h, 0);
  std::vector<float> out = Mix(4800);
  EXPECT_NE(out[2 * 4000], 0.0f);
}

// SDL's dummy driver mixes in its own thread in real time.
TEST(SoundSdlTest, ShortSoundEndsOnTheSdlOutput) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  VelHeadlessEnable(1);
  // The SDL output is requested before VelInit and the request withdrawn right after it: the
  // choice is made during VelInit, so this session keeps SDL while later ones do not ask for it.
  VelHeadlessSoundUseSdl(1);
  VelInitParams p;
  VelDefaultCreate(&p);
  ASSERT_EQ(VelInit(&p), 1);
  VelHeadlessSoundUseSdl(0);
  EXPECT_STREQ(VelHeadlessSoundOutput(), "sdl");
  std::string dir = MakeTempDir("sdl");
  std::vector<uint8_t> bytes = WavBytes(WavSpec{}, Dc(0.2f, 2400));
  std::string path = dir + "/short.wav";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  VelHandle h = VelSoundLoad(path.c_str(), 5, nullptr);
  VelSoundPlay(h, 0);
  // The dummy driver runs in real time rather than on the stepped clock, so the test waits by
  // polling and leaves as soon as the sound has ended.
  for (int polls = 0; polls < 400 && VelSoundPlayIs(h); ++polls) usleep(5000);  // up to 2 s
  EXPECT_EQ(VelSoundPlayIs(h), 0);
  VelUninit();
  unsetenv("SDL_AUDIODRIVER");
}

TEST(SoundSdlTest, NoDeviceFallsBackToTheNullOutput) {
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  std::vector<std::string> lines;
  // The hook must be in place before VelInit, which logs the missing device; only level 16 lines
  // are kept.
  VelHeadlessSetLogHook([](int level, const char* line, void* user) {
    if (level == 16) static_cast<std::vector<std::string>*>(user)->push_back(line);
  }, &lines);
  VelHeadlessEnable(1);
  VelHeadlessSoundUseSdl(1);
  VelInitParams p;
  VelDefaultCreate(&p);
  ASSERT_EQ(VelInit(&p), 1);
  VelHeadlessSoundUseSdl(0);
  EXPECT_STREQ(VelHeadlessSoundOutput(), "null");
  int found = 0;
  // rfind from position 0 is a prefix test. The reason between the brackets is left unchecked, so
  // its wording may vary.
  for (const std::string& l : lines) found += l.rfind("sound: no audio device (", 0) == 0 && l.find("); playing silently") != std::string::npos;
  EXPECT_EQ(found, 1);
  VelUninit();
  // The hook holds a pointer to the local vector, so it must be removed before that goes out of
  // scope.
  VelHeadlessSetLogHook(nullptr, nullptr);
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
}  // namespace sorvane_test
