// The window calls on the real SDL driver under SDL's dummy video driver: full screen, the
// windowed size, the picture's place in each aspect mode, the cursor.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <vel/sprite.h>
#include "tests/support/sdl_dummy.h"
#include "tests/support/vel_fixture.h"
#include "vel/sdl/picture_fit.h"

namespace {

using sorvane_test::VelFixture;

class WindowSdl : public VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    sdl_.Enter(true);
  }
  void TearDown() override {
    VelChangeAspectMode(0);
    VelWindowChangeMode(0);
    VelFixture::TearDown();
    sdl_.Leave();
  }
  // VEL's one window (ids count up over the program's windows).
  static SDL_Window* Window() {
    for (Uint32 id = 1; id < 1000; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
  }
  static void Frame() { VelHeadlessStep(16); }
  sorvane_test::SdlDummyDriver sdl_;
};

TEST_F(WindowSdl, FullScreenAndTheWindowedSize) {
  InitVel(320, 180);
  VelHeadlessStart();
  SDL_Window* w = Window();
  ASSERT_NE(w, nullptr);
  VelWindowChangeMode(1);
  EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP, static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
  // Asked for while full screen, it is the size of the window the game returns to.
  EXPECT_EQ(VelChangeWindowSize(800, 450), 1);
  VelWindowChangeMode(0);
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w, &ww, &wh);
  EXPECT_EQ(ww, 800);
  EXPECT_EQ(wh, 450);
  EXPECT_EQ(VelChangeWindowSize(640, 360), 1);
  SDL_GetWindowSize(w, &ww, &wh);
  EXPECT_EQ(ww, 640);
  EXPECT_EQ(wh, 360);
  VelInitParams p;
  VelGetSystemParameters(&p);
  EXPECT_EQ(p.nWindowWidth, 640);
  EXPECT_EQ(p.nWindowHeight, 360);
}

// In mode 2 an 800 x 450 window shows the 320 x 180 picture twice its size, centred in the
// rectangle the mapping gives; the mouse maps back through it.
TEST_F(WindowSdl, ThePictureLandsInTheAspectRectangle) {
  InitVel(320, 180);
  VelHeadlessStart();
  SDL_Window* w = Window();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(VelChangeWindowSize(800, 450), 1);
  VelHandle render = VelRenderInit();
  VelRenderSetActive(render);
  VelHandle s = VelSpriteCreate(render, 320, 180, 0);
  uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
  for (int i = 0; i < 320 * 180; ++i) px[i] = 0xFFFFFFFFu;
  VelSpriteUnlock(s);
  VelSpriteViewCtrl(s, 1);
  for (int mode : {2, 0, 3}) {
    SCOPED_TRACE(mode);
    VelChangeAspectMode(mode);
    Frame();
    SDL_Surface* ws = SDL_GetWindowSurface(w);
    ASSERT_NE(ws, nullptr);
    ASSERT_EQ(ws->w, 800);
    const vel::aspect::Dest d = vel::aspect::DestRect(mode, 800, 450, 320, 180);
    auto lit = [&](int x, int y) {
      if (x < 0 || y < 0 || x >= ws->w || y >= ws->h) return false;
      Uint8 r = 0, g = 0, b = 0;
      SDL_GetRGB(*reinterpret_cast<const Uint32*>(static_cast<const uint8_t*>(ws->pixels) + y * ws->pitch + x * 4),
                 ws->format, &r, &g, &b);
      return r > 200 && g > 200 && b > 200;
    };
    EXPECT_TRUE(lit(d.x, d.y));
    EXPECT_TRUE(lit(d.x + d.w - 1, d.y + d.h - 1));
    if (d.x > 0) {
      EXPECT_FALSE(lit(d.x - 1, d.y));
    }
    if (d.y > 0) {
      EXPECT_FALSE(lit(d.x, d.y - 1));
    }
    if (d.x + d.w < ws->w) {
      EXPECT_FALSE(lit(d.x + d.w, d.y + d.h - 1));
    }
    // A motion event at the rectangle's centre reads as the picture's centre.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(w);
    e.motion.x = d.x + d.w / 2;
    e.motion.y = d.y + d.h / 2;
    SDL_PushEvent(&e);
    Frame();
    EXPECT_EQ(VelInputGetMouseX(), 160);
    EXPECT_EQ(VelInputGetMouseY(), 90);
  }
  VelSpriteRelease(render, s);
  VelRenderUninit(render);
}

}  // namespace
