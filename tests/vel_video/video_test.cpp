// Movie sprites and full-screen movies on the headless drivers, with fixtures encoded by
// movie_gen: which picture shows at which movie time, loops, locks, the end, sound placement,
// fitting, and files that must be refused without harm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

#include <vel/vel.h>
#include "tests/support/vel_fixture.h"
#include "tools/movie_gen/movie_gen.h"
#include "vel/video/video_control.h"

namespace sorvane_test {
namespace {

// Ten colours far apart, so the nearest one names the frame after lossy coding.
const uint32_t kColors[10] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF,
                              0x00FFFF, 0xFFFFFF, 0x000000, 0xFF8000, 0x808080};

int Nearest(uint32_t px) {
  int best = -1;
  int best_d = 1 << 30;
  for (int i = 0; i < 10; ++i) {
    int d = 0;
    for (int s = 0; s < 24; s += 8) {
      int a = static_cast<int>((px >> s) & 0xFF), b = static_cast<int>((kColors[i] >> s) & 0xFF);
      d += (a - b) * (a - b);
    }
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

class VideoTest : public VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    dir_ = MakeTempDir("video");
    VelHeadlessVideoStrict(1);
    VelHeadlessVideoDecodeDelay(0);
  }
  void TearDown() override {
    VelFixture::TearDown();
    EXPECT_EQ(VelHeadlessVideoOpenCount(), 0);
  }
  std::string Make(const std::string& name, movie_gen::Spec spec) {
    std::string path = dir_ + "/" + name;
    std::string err;
    EXPECT_TRUE(movie_gen::Write(spec, path, &err)) << err;
    return path;
  }
  static movie_gen::Spec Table(movie_gen::Format f) {
    movie_gen::Spec s;
    s.format = f;
    s.width = 64;
    s.height = 48;
    s.fps = 25;
    s.frames = 10;
    s.colors.assign(kColors, kColors + 10);
    return s;
  }
  void Start(int w = 64, int h = 48) {
    InitVel(w, h);
    render_ = VelRenderInit();
    ASSERT_EQ(VelHeadlessStart(), 1);
    VelHeadlessStep(0);
  }
  VelHandle Load(const std::string& path) {
    VelHandle h = VelMSpriteLoad(render_, path.c_str(), 0);
    if (h != 0) {
      VelSpriteSetPos(h, 0, 0, 0);
      VelSpriteViewCtrl(h, 1);
    }
    return h;
  }
  // The frame shown after stepping the clock by ms.
  int ShownAfter(uint32_t ms) {
    VelHeadlessStep(ms);
    int w = 0, h = 0;
    const uint32_t* f = VelHeadlessFrame(&w, &h);
    return f ? Nearest(f[(h / 2) * w + w / 2]) : -1;
  }
  std::string dir_;
  VelHandle render_ = 0;
};

TEST_F(VideoTest, FrameTableFollowsTheClockInBothFormats) {
  for (auto [f, ext] : {std::pair{movie_gen::Format::kMpeg1, "t.mpg"}, std::pair{movie_gen::Format::kWmv2, "t.wmv"}}) {
    SCOPED_TRACE(ext);
    std::string path = Make(ext, Table(f));
    if (!vel_initialised_) Start();
    VelHandle h = Load(path);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(VelSpriteGetWidth(h), 64);
    EXPECT_EQ(VelMSpriteGetState(h), 0);
    EXPECT_EQ(VelSpriteLock(h, nullptr, nullptr), nullptr);  // its pixels are the decoder's
    ASSERT_EQ(VelMSpritePlay(h, 0), 1);
    struct Step {
      uint32_t advance;
      int frame;
    } steps[] = {{0, 0}, {39, 0}, {1, 1}, {80, 3}, {279, 9}};
    for (const Step& s : steps) {
      EXPECT_EQ(ShownAfter(s.advance), s.frame) << "after +" << s.advance;
      EXPECT_EQ(VelMSpriteGetState(h), VEL_MOVIE_PLAYING);
    }
    EXPECT_EQ(ShownAfter(1), 9);  // t = 400: the end, the last picture held
    EXPECT_EQ(VelMSpriteGetState(h), VEL_MOVIE_ENDED);
    VelSpriteRelease(render_, h);
  }
}

TEST_F(VideoTest, LoopPointsLockAndStop) {
  std::string path = Make("t.mpg", Table(movie_gen::Format::kMpeg1));
  Start();
  VelHandle h = Load(path);
  ASSERT_NE(h, 0u);
  // Intro 0..320, then 200..320 again and again: t = 330 is 10 ms into the second round.
  VelMSpriteSetLoopPoint(h, 200, 320);
  VelMSpritePlay(h, 1);
  EXPECT_EQ(ShownAfter(0), 0);
  EXPECT_EQ(ShownAfter(330), 5);
  EXPECT_EQ(VelMSpriteGetState(h), VEL_MOVIE_PLAYING | VEL_MOVIE_LOOPING);
  EXPECT_EQ(ShownAfter(120), 5);  // 450: third round (from 440), at 210 again
  VelSpriteRelease(render_, h);

  // Loop off while the decoder may already be into the next round: on to the file's end.
  h = Load(path);
  VelMSpriteSetLoopPoint(h, 200, 320);
  VelMSpritePlay(h, 1);
  EXPECT_EQ(ShownAfter(250), 6);
  VelMSpriteSetLoop(h, 0);
  EXPECT_EQ(ShownAfter(149), 9);  // 399
  EXPECT_EQ(VelMSpriteGetState(h), VEL_MOVIE_PLAYING);
  ShownAfter(1);
  EXPECT_EQ(VelMSpriteGetState(h), VEL_MOVIE_ENDED);
  VelSpriteRelease(render_, h);

  // Locked from 100 to 600: at 700 the movie is at 200.
  h = Load(path);
  VelMSpritePlay(h, 0);
  EXPECT_EQ(ShownAfter(100), 2);
  VelMSpriteLock(h);
  EXPECT_EQ(VelMSpriteGetState(h), VEL_MOVIE_PLAYING | VEL_MOVIE_LOCKED);
  EXPECT_EQ(ShownAfter(500), 2);
  VelMSpriteUnlock(h);
  EXPECT_EQ(ShownAfter(100), 5);
  VelMSpriteStop(h);
  EXPECT_EQ(VelMSpriteGetState(h), VEL_MOVIE_ENDED);
  EXPECT_EQ(ShownAfter(100), 5);  // held
  VelMSpritePlay(h, 0);
  EXPECT_EQ(ShownAfter(0), 0);  // from the start again
  VelSpriteRelease(render_, h);
  EXPECT_EQ(VelMSpriteGetState(h), VEL_MOVIE_ENDED);  // stale
  EXPECT_EQ(VelMSpritePlay(h, 0), 0);
}

TEST_F(VideoTest, InfoSpritesAnswerEndedWithoutDecoding) {
  std::string path = Make("t.mpg", Table(movie_gen::Format::kMpeg1));
  Start();
  VelHandle h = VelMSpriteInfoCreate(path.c_str(), 0, 0, 0);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(VelHeadlessVideoOpenCount(), 0);
  EXPECT_EQ(VelSpriteGetWidth(h), 64);
  EXPECT_EQ(VelSpriteGetHeight(h), 48);
  EXPECT_EQ(VelMSpriteCheck(h), 1);
  EXPECT_EQ(VelMSpritePlay(h, 1), 1);
  EXPECT_EQ(VelMSpriteGetState(h), VEL_MOVIE_ENDED);
  VelSpriteRelease(render_, h);
  EXPECT_EQ(VelMSpriteInfoCreate((dir_ + "/none.mpg").c_str(), 0, 0, 0), 0u);
  VelHandle plain = VelSpriteCreate(render_, 4, 4, 0);
  EXPECT_EQ(VelMSpriteCheck(plain), 0);
  EXPECT_EQ(VelMSpriteGetState(plain), VEL_MOVIE_ENDED);
  EXPECT_EQ(VelMSpritePlay(plain, 0), 0);
}

TEST_F(VideoTest, LoopPointsTravelInTheSpriteInfo) {
  std::string path = Make("t.mpg", Table(movie_gen::Format::kMpeg1));
  Start();
  VelHandle h = Load(path);
  VelMSpriteSetLoopPoint(h, 200, 320);
  VelSpriteInfo info{};
  ASSERT_EQ(VelSpriteGetInfo(h, &info), 1);
  EXPECT_EQ(info.dwWord[29], 1u);
  EXPECT_EQ(info.dwWord[30], 200u);
  EXPECT_EQ(info.dwWord[31], 320u);
  VelHandle again = Load(path);
  ASSERT_EQ(VelSpriteSetInfo(again, &info), 1);
  VelMSpritePlay(again, 1);
  EXPECT_EQ(ShownAfter(330), 5);  // loops at the restored points
  VelSpriteRelease(render_, h);
  VelSpriteRelease(render_, again);
}

TEST_F(VideoTest, FullScreenFitsWithBlackBarsAndEnds) {
  std::string path = Make("t.mpg", Table(movie_gen::Format::kMpeg1));
  Start(128, 72);
  ASSERT_EQ(VelVideoPlay(path.c_str(), 0), 1);
  EXPECT_EQ(VelIsMovie(), 1);
  VelHeadlessStep(0);
  int w = 0, h = 0;
  const uint32_t* f = VelHeadlessFrame(&w, &h);
  ASSERT_NE(f, nullptr);
  for (int y : {0, 36, 71}) {
    EXPECT_EQ(f[y * w + 15] & 0xFFFFFF, 0u) << y;
    EXPECT_EQ(f[y * w + 112] & 0xFFFFFF, 0u) << y;
    EXPECT_EQ(Nearest(f[y * w + 16]), 0) << y;
    EXPECT_EQ(Nearest(f[y * w + 111]), 0) << y;
  }
  VelHeadlessStep(399);
  EXPECT_EQ(VelIsMovie(), 1);
  VelHeadlessStep(1);
  EXPECT_EQ(VelIsMovie(), 0);
  EXPECT_EQ(VelHeadlessVideoOpenCount(), 0);

  // A click ends it, unless flags bit 0 says it cannot be skipped.
  for (int flags : {0, 1}) {
    ASSERT_EQ(VelVideoPlay(path.c_str(), flags), 1);
    VelHeadlessStep(16);
    VelHeadlessKeyDown(0x800000);
    VelHeadlessStep(16);
    VelHeadlessKeyUp(0x800000);
    EXPECT_EQ(VelIsMovie(), flags) << flags;
    VelHeadlessStep(400);
    EXPECT_EQ(VelIsMovie(), 0);
  }
  EXPECT_EQ(VelVideoPlay((dir_ + "/none.wmv").c_str(), 0), 0);
}

}  // namespace
}  // namespace sorvane_test

namespace sorvane_test {
namespace {

class VideoSoundTest : public VideoTest {
 protected:
  void SetUp() override {
    VideoTest::SetUp();
    VelHeadlessSoundSetRate(48000);
    VelHeadlessSoundRecord(1);
  }
  void TearDown() override {
    VideoTest::TearDown();
    VelHeadlessSoundRecord(0);
  }
  // Frame 5 white, the rest black; the only sound a 5 ms click at 200 ms.
  std::string Click(movie_gen::Format f, const char* name) {
    movie_gen::Spec s = Table(f);
    s.colors.assign(10, 0x000000);
    s.colors[5] = 0xFFFFFF;
    s.sample_rate = 48000;
    s.sound = [](int64_t first, int n, float* lr) {
      for (int i = 0; i < n; ++i) {
        int64_t k = first + i;
        float v = k >= 9600 && k < 9840 ? movie_gen::Tone(1000, 0.8, k, 48000) : 0.0f;
        lr[2 * i] = lr[2 * i + 1] = v;
      }
    };
    return Make(name, s);
  }
  uint32_t Recorded() {
    uint32_t n = 0;
    VelHeadlessSoundFrames(&n);
    return n;
  }
  // Index (from `from`) of the loudest recorded frame, and its level.
  std::pair<int64_t, float> Peak(uint32_t from) {
    uint32_t n = 0;
    const float* f = VelHeadlessSoundFrames(&n);
    std::pair<int64_t, float> best{-1, 0.0f};
    for (uint32_t i = from; i < n; ++i)
      if (std::fabs(f[2 * i]) > best.second) best = {static_cast<int64_t>(i) - from, std::fabs(f[2 * i])};
    return best;
  }
};

TEST_F(VideoSoundTest, TheClickLandsWithItsPicture) {
  for (auto [f, ext] : {std::pair{movie_gen::Format::kMpeg1, "c.mpg"}, std::pair{movie_gen::Format::kWmv2, "c.wmv"}}) {
    SCOPED_TRACE(ext);
    std::string path = Click(f, ext);
    if (!vel_initialised_) Start();
    VelHandle h = Load(path);
    ASSERT_NE(h, 0u);
    const uint32_t base = Recorded();
    VelMSpritePlay(h, 0);
    int white_at = -1;
    for (int t = 16; t <= 480; t += 16) {
      if (ShownAfter(16) == 6 && white_at < 0) white_at = t;
    }
    auto [at, level] = Peak(base);
    EXPECT_GT(level, 0.3f);
    // Time 0 is the file's start; the muxers place both streams a little after it (their
    // offset is kept). The click's picture shows at the first step at or past the click.
    const double click_ms = at / 48.0;
    EXPECT_GE(click_ms, 195.0);
    EXPECT_LE(click_ms, 260.0);
    EXPECT_GE(white_at, click_ms - 10);
    EXPECT_LE(white_at, click_ms + 16 + 5);
    VelSpriteRelease(render_, h);
  }
}

TEST_F(VideoSoundTest, VolumesScaleTheSound) {
  std::string path = Click(movie_gen::Format::kMpeg1, "c.mpg");
  Start();
  auto level = [&](auto setup) {
    VelHandle h = Load(path);
    setup(h);
    const uint32_t base = Recorded();
    VelMSpritePlay(h, 0);
    for (int i = 0; i < 30; ++i) VelHeadlessStep(16);
    VelSpriteRelease(render_, h);
    return Peak(base).second;
  };
  const float full = level([](VelHandle) {});
  ASSERT_GT(full, 0.3f);
  VelSoundSetVolume(5000, 0);
  EXPECT_NEAR(level([](VelHandle) {}), full / 2, full * 0.02);
  VelSoundSetVolume(10000, 0);
  EXPECT_NEAR(level([](VelHandle h) { VelMSpriteSetVolumeEx(h, 50); }), full / 2, full * 0.02);
  EXPECT_NEAR(level([](VelHandle h) { VelMSpriteSetVolumeEx(h, 150); }), full, full * 0.02);  // clamped to 100
  // Following the BGM's type.
  VelSetVideoVolumeType(3);
  VelSoundSetVolume(2500, 3);
  EXPECT_NEAR(level([](VelHandle) {}), full / 4, full * 0.02);
  VelSetVideoVolumeType(9);  // none: kept
  EXPECT_TRUE(Logged("sound type 9", 16));
  EXPECT_NEAR(level([](VelHandle) {}), full / 4, full * 0.02);
}

// Same calls, same clock: the same frames and the same sound, also when decoding is slow.
TEST_F(VideoSoundTest, TwoRunsGiveTheSameFramesAndSound) {
  std::string clip = Click(movie_gen::Format::kWmv2, "c.wmv");
  std::string full_path = Make("f.mpg", Table(movie_gen::Format::kMpeg1));
  auto run = [&](int delay) {
    VelHeadlessVideoDecodeDelay(delay);
    Start();
    std::vector<uint32_t> frames;
    VelHandle h = Load(clip);
    VelMSpriteSetLoopPoint(h, 80, 280);
    VelMSpritePlay(h, 1);
    for (int i = 0; i < 40; ++i) {
      if (i == 20) VelVideoPlay(full_path.c_str(), 0);
      VelHeadlessStep(16);
      int w = 0, hh = 0;
      const uint32_t* f = VelHeadlessFrame(&w, &hh);
      frames.insert(frames.end(), f, f + w * hh);
    }
    uint32_t n = 0;
    const float* s = VelHeadlessSoundFrames(&n);
    std::vector<float> sound(s, s + 2 * n);
    VelSpriteRelease(render_, h);
    VelUninit();
    vel_initialised_ = false;
    return std::pair{frames, sound};
  };
  auto a = run(0);
  auto b = run(0);
  auto c = run(30);
  EXPECT_TRUE(a.first == b.first);
  EXPECT_TRUE(a.second == b.second);
  EXPECT_TRUE(a.first == c.first);
  EXPECT_TRUE(a.second == c.second);
  VelHeadlessVideoDecodeDelay(0);
}

// A sound card whose clock runs 0.3 % off the system clock carries the sound away from the
// picture by 60 ms over 20 s unless its rate is corrected; corrected it stays within 40 ms.
// The program stream's muxer puts its first sound packet 3 s of picture into the file, which
// the opening's analysis must still find.
TEST_F(VideoSoundTest, SoundStaysWithThePictureWhenTheOutputClockRunsOff) {
  std::string path = Make("train.mpg", [] {
    movie_gen::Spec s;
    s.format = movie_gen::Format::kMpeg1;
    s.fps = 25;
    s.frames = 25 * 20;
    s.colors.assign(static_cast<size_t>(s.frames), 0x202020);
    s.sample_rate = 48000;
    s.sound = [](int64_t first, int n, float* lr) {
      for (int i = 0; i < n; ++i) {
        const int64_t k = first + i;
        const bool click = k % 48000 < 240;
        lr[2 * i] = lr[2 * i + 1] = click ? movie_gen::Tone(1000, 0.8, k, 48000) : 0.0f;
      }
    };
    return s;
  }());
  for (int ppm : {0, 3000, -3000}) {
    SCOPED_TRACE(ppm);
    VelHeadlessSoundSetSkew(ppm);
    Start();
    VelHandle h = Load(path);
    ASSERT_NE(h, 0u);
    const uint32_t base = Recorded();
    VelMSpritePlay(h, 0);
    for (int i = 0; i < 20 * 1000 / 16 + 20; ++i) VelHeadlessStep(16);
    uint32_t n = 0;
    const float* f = VelHeadlessSoundFrames(&n);
    // Each click's onset, turned back into clock time (the output took rate * (1 + skew)
    // samples a second), against the click's own time in the movie.
    const double per_ms = 48.0 * (1.0 + ppm / 1e6);
    std::vector<double> error_ms;
    for (uint32_t i = base; i < n; ++i) {
      if (std::fabs(f[2 * i]) < 0.2f) continue;
      const double at = (i - base) / per_ms;
      error_ms.push_back(at - 1000.0 * static_cast<double>(error_ms.size()));
      i += 48 * 200;  // past this click
    }
    ASSERT_GE(error_ms.size(), 19u) << "the sound is missing";
    // The muxer's constant offset is measured on the first click, before any drift.
    for (size_t k = 0; k < error_ms.size(); ++k)
      EXPECT_LE(std::fabs(error_ms[k] - error_ms[0]), ppm == 0 ? 1.0 : 40.0) << "click " << k + 1;
    VelSpriteRelease(render_, h);
    VelUninit();
    vel_initialised_ = false;
  }
  VelHeadlessSoundSetSkew(0);
}

// While a movie is locked its picture stands still, and so does its sound: after the unlock
// the click still comes with its picture.
TEST_F(VideoSoundTest, ALockHoldsTheSoundWithThePicture) {
  std::string path = Click(movie_gen::Format::kMpeg1, "c.mpg");
  Start();
  VelHandle h = Load(path);
  const uint32_t base = Recorded();
  VelMSpritePlay(h, 0);
  for (int i = 0; i < 5; ++i) VelHeadlessStep(16);  // 80 ms in
  VelMSpriteLock(h);
  for (int i = 0; i < 25; ++i) VelHeadlessStep(16);  // 400 ms standing still
  VelMSpriteUnlock(h);
  for (int i = 0; i < 20; ++i) VelHeadlessStep(16);
  auto [at, level] = Peak(base);
  EXPECT_GT(level, 0.3f);
  const double click_ms = at / 48.0 - 400.0;  // the lock's time taken out
  EXPECT_GE(click_ms, 195.0);
  EXPECT_LE(click_ms, 260.0 + 5.0) << "the sound ran on during the lock";
  VelSpriteRelease(render_, h);
}

}  // namespace
}  // namespace sorvane_test

namespace sorvane_test {
namespace {

std::vector<uint8_t> ReadAll(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& p, const std::vector<uint8_t>& b) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Files that must be refused with a line, or play and end on time, never hang or crash.
TEST_F(VideoTest, BadFilesAreRefusedOrEndOnTime) {
  std::string good = Make("good.mpg", Table(movie_gen::Format::kMpeg1));
  std::string wmv = Make("good.wmv", Table(movie_gen::Format::kWmv2));
  const std::vector<uint8_t> mpg_bytes = ReadAll(good), wmv_bytes = ReadAll(wmv);
  Start();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool opens;
  };
  std::vector<Case> cases;
  cases.push_back({"half.mpg", std::vector<uint8_t>(mpg_bytes.begin(), mpg_bytes.begin() + mpg_bytes.size() / 2), true});
  cases.push_back({"garbage.mpg", std::vector<uint8_t>(5000, 0x5A), false});
  cases.push_back({"empty.mpg", {}, false});
  {
    // The sequence header says 4095 x 4095: over the area limit.
    std::vector<uint8_t> b = mpg_bytes;
    for (size_t i = 0; i + 7 < b.size(); ++i)
      if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && b[i + 3] == 0xB3) {
        b[i + 4] = 0xFF;
        b[i + 5] = 0xFF;
        b[i + 6] = 0xFF;
      }
    cases.push_back({"huge.mpg", b, false});
  }
  {
    // The video's codec tag names nothing we decode.
    std::vector<uint8_t> b = wmv_bytes;
    for (size_t i = 0; i + 3 < b.size(); ++i)
      if (b[i] == 'W' && b[i + 1] == 'M' && b[i + 2] == 'V' && b[i + 3] == '2') b[i] = b[i + 1] = b[i + 2] = b[i + 3] = 'Q';
    cases.push_back({"codec.wmv", b, false});
  }
  {
    // Sound only: a WAV under a movie's name.
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0x44, 3, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                              1, 0, 1, 0, 0x80, 0xBB, 0, 0, 0, 0x77, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0x20, 3, 0, 0};
    b.resize(b.size() + 800, 0);
    cases.push_back({"sound.mpg", b, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string p = dir_ + "/" + c.name;
    WriteAll(p, c.bytes);
    ClearLogs();
    VelHandle h = Load(p);
    if (!c.opens) {
      EXPECT_EQ(h, 0u);
      EXPECT_TRUE(Logged(std::string("video: ") + p, 16));
      EXPECT_EQ(VelMSpriteInfoCreate(p.c_str(), 0, 0, 0), 0u);
      continue;
    }
    ASSERT_NE(h, 0u);
    VelMSpritePlay(h, 0);
    for (int i = 0; i < 30 && VelMSpriteGetState(h) != VEL_MOVIE_ENDED; ++i) VelHeadlessStep(40);
    EXPECT_EQ(VelMSpriteGetState(h), VEL_MOVIE_ENDED);
    VelSpriteRelease(render_, h);
  }
  // An hour's jump in the timestamps after frame 5: rebased to one interval, so the movie
  // ends on time instead of an hour later.
  for (auto [f, ext] : {std::pair{movie_gen::Format::kMpeg1, "jump.mpg"}, std::pair{movie_gen::Format::kWmv2, "jump.wmv"}}) {
    SCOPED_TRACE(ext);
    movie_gen::Spec s = Table(f);
    s.jump_at = 5;
    s.jump_frames = 25 * 3600;
    VelHandle h = Load(Make(ext, s));
    ASSERT_NE(h, 0u);
    VelMSpritePlay(h, 0);
    EXPECT_EQ(ShownAfter(100), 2);
    EXPECT_EQ(ShownAfter(300), 9);  // 400
    for (int i = 0; i < 3 && VelMSpriteGetState(h) != VEL_MOVIE_ENDED; ++i) ShownAfter(40);
    EXPECT_EQ(VelMSpriteGetState(h), VEL_MOVIE_ENDED);
    VelSpriteRelease(render_, h);
  }
  // A missing file: no line at all (the loader probes .mpg for every picture).
  ClearLogs();
  EXPECT_EQ(VelMSpriteLoad(render_, (dir_ + "/none.mpg").c_str(), 0), 0u);
  EXPECT_FALSE(Logged("none.mpg"));
}

// Seventeen open movies: the last is refused; releasing while decoding joins cleanly.
TEST_F(VideoTest, OpenMoviesAreBounded) {
  ExpectError("movies are open already");
  std::string p = Make("t.mpg", Table(movie_gen::Format::kMpeg1));
  Start();
  std::vector<VelHandle> hs;
  for (int i = 0; i < 16; ++i) {
    hs.push_back(Load(p));
    ASSERT_NE(hs.back(), 0u);
    VelMSpritePlay(hs.back(), 1);
  }
  EXPECT_EQ(VelHeadlessVideoOpenCount(), 16);
  EXPECT_EQ(Load(p), 0u);
  EXPECT_TRUE(Logged("16 movies are open already", 0));
  VelHeadlessStep(100);
  for (VelHandle h : hs) VelSpriteRelease(render_, h);
  EXPECT_EQ(VelHeadlessVideoOpenCount(), 0);
  // VelUninit mid-movie stops it before the sound and sprites go.
  VelMSpritePlay(Load(p), 1);
  VelHeadlessStep(20);
}

}  // namespace
}  // namespace sorvane_test

namespace sorvane_test {
namespace {

// Loads on other threads while the main thread steps and releases (a TSan target).
TEST_F(VideoTest, LoadsOnAnotherThreadAndReleasesWhileDecoding) {
  std::string p = Make("t.wmv", Table(movie_gen::Format::kWmv2));
  Start();
  for (int round = 0; round < 4; ++round) {
    VelHandle loaded = 0;
    std::thread worker([&] { loaded = VelMSpriteLoad(render_, p.c_str(), 0); });
    VelHeadlessStep(16);
    worker.join();
    ASSERT_NE(loaded, 0u);
    VelMSpritePlay(loaded, 1);
    VelHeadlessStep(16 * round);
    std::thread releaser([&] { VelSpriteRelease(render_, loaded); });
    releaser.join();
    VelHeadlessStep(16);
  }
  EXPECT_EQ(VelHeadlessVideoOpenCount(), 0);
}

}  // namespace
}  // namespace sorvane_test
