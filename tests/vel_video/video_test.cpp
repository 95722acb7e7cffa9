// Movie sprites and full-screen movies on the headless drivers, with fixtures encoded by
// movie_gen: which picture shows at which movie time, loops, locks, the end, sound placement,
// fitting, and files that must be refused without harm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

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
