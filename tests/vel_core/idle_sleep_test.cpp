// The idle sleep of a window's frame loop (SDL's dummy video driver): a frame function that says
// it has nothing to do lets the loop sleep past frame times, until its wake or an event, unless
// something of VEL's own still moves with time.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <fstream>
#include <string>
#include <thread>
#include <time.h>
#include <unistd.h>

#include <vel/sound.h>
#include <vel/sprite.h>
#include "tests/support/sdl_dummy.h"
#include "tests/support/vel_fixture.h"
#include "tests/support/wav_fixture.h"
#include "vel/headless/control.h"

namespace {

using sorvane_test::VelFixture;

// Milliseconds on the monotonic clock (<chrono> does not build with the CP932 literals).
double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// What the test task says each frame: nothing (-1), idle without a wake (0), or idle until
// the VEL clock is this many ms on.
int g_says = 0;

void IdleFrame(void*) {
  if (g_says == 0) VelFrameIdle(VEL_IDLE_NO_WAKE);
  if (g_says > 0) VelFrameIdle(VeltimeGetTime() + static_cast<uint32_t>(g_says));
}
void IdleInit(void*) { VelTaskChangeNext(IdleFrame); }
int IdleStart() {
  void* block = nullptr;
  VelTaskCreate(IdleInit, nullptr, 16, &block, 1, 0, "idle test");
  return 1;
}

class IdleSleep : public VelFixture {
 public:
  void SetUp() override {
    VelFixture::SetUp();
    sdl_.Enter(true);
    g_says = 0;
    InitVel(320, 180, IdleStart);
    ASSERT_EQ(VelHeadlessStart(), 1);
    sleeps0_ = VelHeadlessIdleSleeps();
  }
  void TearDown() override {
    VelHeadlessFinish();
    VelFixture::TearDown();
    sdl_.Leave();
  }
  // Runs n frames; the sleeps they took.
  uint32_t Frames(int n) {
    for (int i = 0; i < n; ++i) VelHeadlessStep(16);
    return VelHeadlessIdleSleeps() - sleeps0_;
  }
  std::string Wav(const std::string& name, uint32_t frames) {
    const std::string path = sorvane_test::MakeTempDir("idle_sleep") + "/" + name;
    std::vector<uint8_t> b = sorvane_test::QuarterWav(frames);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
    return path;
  }
  // A left-button event from the desktop.
  static void Button(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = e.button.y = 4;
    SDL_PushEvent(&e);
  }
  sorvane_test::SdlDummyDriver sdl_;
  uint32_t sleeps0_ = 0;
};

TEST_F(IdleSleep, TwoQuietFramesSleepUntilTheWakeOrTheLongestSleep) {
  g_says = 0;
  EXPECT_EQ(Frames(1), 0u);  // one quiet frame is not enough
  EXPECT_GE(Frames(2), 1u);
  EXPECT_EQ(VelHeadlessIdleSleepMs(), 250u);
  g_says = 40;
  const uint32_t before = Frames(0);
  EXPECT_GT(Frames(3), before);
  EXPECT_LE(VelHeadlessIdleSleepMs(), 40u);
}

// Each case keeps every frame coming: the frame function does not say it, or VEL itself has
// something that moves with time.
TEST_F(IdleSleep, NothingSleepsWhileAnythingMovesWithTime) {
  struct Case {
    const char* what;
    void (*arrange)(IdleSleep& t);
  } cases[] = {
      {"the frame function says nothing", [](IdleSleep&) { g_says = -1; }},
      {"a mouse button is held", [](IdleSleep&) { Button(SDL_MOUSEBUTTONDOWN); }},
      // Long enough to outlast a stalled machine: a sound that has ended lets the loop sleep.
      {"a sound plays to its end",
       [](IdleSleep& t) { VelSoundPlay(VelSoundLoad(t.Wav("once.wav", 48000 * 30).c_str(), 5, nullptr), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.arrange(*this);
    EXPECT_EQ(Frames(6), 0u);
    Button(SDL_MOUSEBUTTONUP);
  }
}

TEST_F(IdleSleep, ALoopingSoundSleepsAndAnAnimationWakesForItsNextCell) {
  VelSoundPlay(VelSoundLoad(Wav("loop.wav", 4800).c_str(), 5, nullptr), 1);
  EXPECT_GE(Frames(3), 1u);
  // Two 8 x 8 cells side by side, 200 ms each: the sleep ends by the next cell, before the
  // longest sleep would.
  VelHandle r = VelRenderInit();
  VelRenderSetActive(r);
  VelHandle s = VelSpriteCreate(r, 16, 8, 0);
  const VelRect cell{0, 0, 8, 8};
  VelSpriteSetRect(s, &cell);
  VelSpriteSetOffsetRect(s, 8, 8);
  VelSpriteViewCtrl(s, 1);
  ASSERT_NE(VelAnimation(s, 1, 200), 0u);
  const uint32_t before = Frames(0);
  EXPECT_GT(Frames(8), before);
  EXPECT_LE(VelHeadlessIdleSleepMs(), 200u);
  // From then on each frame shows its cell and sleeps to the next: about one frame per cell (a
  // wait that ends a millisecond early costs one more frame; waiting for two quiet frames after
  // each new cell would give one sleep in three).
  const uint32_t settled = Frames(0);
  EXPECT_GE(Frames(10), settled + 7);
}

// An event from the desktop ends the sleep at once.
TEST_F(IdleSleep, AnEventEndsTheSleep) {
  Frames(2);
  const uint32_t before = VelHeadlessIdleSleeps();
  // Pushed once the loop has begun the sleep (any thread may push SDL events).
  std::thread poke([before] {
    while (VelHeadlessIdleSleeps() == before) usleep(1000);
    usleep(10000);
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
  });
  const double t0 = NowMs();
  VelHeadlessStep(16);  // frame 3: quiet again, then the sleep
  const double ms = NowMs() - t0;
  poke.join();
  EXPECT_EQ(VelHeadlessIdleSleeps(), before + 1);
  EXPECT_EQ(VelHeadlessIdleSleepMs(), 250u);
  EXPECT_LT(ms, 200);
}

}  // namespace
