// The SDL driver under SDL's dummy video driver: what a real window start leaves switched on.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/vel_fixture.h"

namespace {

using sorvane_test::VelFixture;

// Runs the real SDL driver for one test: no VEL_HEADLESS, the dummy video driver.
class VelSdl : public VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    VelHeadlessEnable(0);
    Save("VEL_HEADLESS", &headless_);
    Save("SDL_VIDEODRIVER", &driver_);
    unsetenv("VEL_HEADLESS");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
  void TearDown() override {
    VelFixture::TearDown();  // VelUninit first: the window goes before the environment returns
    Restore("VEL_HEADLESS", headless_);
    Restore("SDL_VIDEODRIVER", driver_);
    VelHeadlessEnable(1);
  }

 private:
  static void Save(const char* name, std::optional<std::string>* out) {
    const char* v = std::getenv(name);
    if (v) *out = v;
  }
  static void Restore(const char* name, const std::optional<std::string>& v) {
    if (v)
      setenv(name, v->c_str(), 1);
    else
      unsetenv(name);
  }
  std::optional<std::string> headless_, driver_;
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
