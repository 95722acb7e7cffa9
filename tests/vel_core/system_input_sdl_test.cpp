// The window focus and the raw key state on the real SDL driver under SDL's dummy video
// driver.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/sdl_dummy.h"
#include "tests/support/vel_fixture.h"

namespace {

class SystemInputSdl : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    sdl_.Enter(false);
  }
  void TearDown() override {
    VelFixture::TearDown();
    sdl_.Leave();
  }
  static void Window(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    SDL_PushEvent(&e);
  }
  sorvane_test::SdlDummyDriver sdl_;
};

TEST_F(SystemInputSdl, FocusFollowsTheWindowEvents) {
  InitVel(64, 48);
  ASSERT_EQ(VelHeadlessStart(), 1);
  Window(SDL_WINDOWEVENT_FOCUS_GAINED);
  VelHeadlessStep(0);
  EXPECT_EQ(VelIsActive(), 1);
  Window(SDL_WINDOWEVENT_FOCUS_LOST);
  VelHeadlessStep(0);
  EXPECT_EQ(VelIsActive(), 0);
  VelHeadlessSetActive(1);  // the headless stand-in does not speak for a window
  EXPECT_EQ(VelIsActive(), 0);
  Window(SDL_WINDOWEVENT_FOCUS_GAINED);
  VelHeadlessStep(0);
  EXPECT_EQ(VelIsActive(), 1);
  // Nothing is held under the dummy driver; numbers outside the table read 0 as well.
  for (int vk : {0x01, 0x02, 0x04, 0x10, 0x11, 0x12, 0x0D, 0x41, 0x30, 0x60, 0x70, 0xA5, 0x07, 0xFF, -5})
    EXPECT_EQ(VelInputGetAsyncKey(vk), 0) << vk;
  VelHeadlessFinish();
}

}  // namespace
