// The SDL driver under SDL's dummy video driver: what a real window start leaves switched on.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/sdl_dummy.h"
#include "tests/support/vel_fixture.h"

namespace {

using sorvane_test::VelFixture;

// Runs the real SDL driver for one test: no VEL_HEADLESS, the dummy video driver.
class VelSdl : public VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    sdl_.Enter(false);
  }
  void TearDown() override {
    VelFixture::TearDown();  // VelUninit first: the window goes before the environment returns
    sdl_.Leave();
  }

 private:
  sorvane_test::SdlDummyDriver sdl_;
};

// SDL switches text input on when its video starts; an input method would then take keys
// meant for the game.
TEST_F(VelSdl, TextInputIsOffOnceTheWindowIsOpen) {
  VelRect usable;
  VelDisplayUsableRect(&usable);  // starts SDL video before VelInit, as placement does
  InitVel(64, 48);
  EXPECT_FALSE(SDL_IsTextInputActive());
  VelUninit();
  vel_initialised_ = false;
  InitVel(64, 48);  // a second start brings SDL video up afresh
  EXPECT_FALSE(SDL_IsTextInputActive());
}

}  // namespace
