// Text fields on the real SDL driver under SDL's dummy video driver: text input is on only
// while a field has the keyboard, and SDL's text events reach the field.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <vel/ui.h>
#include "platform/cp932.h"
#include "tests/support/sdl_dummy.h"
#include "tests/support/vel_fixture.h"

namespace {

using sorvane_test::VelFixture;

class FieldSdl : public VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    sdl_.Enter(false);
  }
  void TearDown() override {
    VelFixture::TearDown();
    sdl_.Leave();
  }
  // One frame of the real loop: the pump, the input sample, compose, present.
  static void Frame() { VelHeadlessStep(16); }
  sorvane_test::SdlDummyDriver sdl_;
};

TEST_F(FieldSdl, TextInputFollowsTheFocusedField) {
  InitVel(320, 240);
  VelHeadlessStart();
  EXPECT_FALSE(SDL_IsTextInputActive());
  VelRect r{10, 10, 200, 40};
  VelHandle h = VelTextFieldCreate(&r, 20, 0, VEL_FIELD_FULLWIDTH);
  ASSERT_NE(h, 0u);
  Frame();
  EXPECT_TRUE(SDL_IsTextInputActive());

  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strcpy(e.text.text, reinterpret_cast<const char*>(u8"ﾀﾛｳ"));
  SDL_PushEvent(&e);
  Frame();
  char buf[64];
  VelTextFieldGetText(h, buf, sizeof buf);
  EXPECT_EQ(platform::Cp932ToUtf8(buf), reinterpret_cast<const char*>(u8"タロウ"));

  // A long composition comes whole in the extended event (SDL frees nothing of ours).
  const std::string comp = reinterpret_cast<const char*>(u8"あいうえおかきくけこさしすた");  // 42 bytes
  SDL_Event x{};
  x.type = SDL_TEXTEDITING_EXT;
  x.editExt.text = SDL_strdup(comp.c_str());
  x.editExt.start = 2;
  x.editExt.length = 3;
  SDL_PushEvent(&x);
  Frame();
  char got[128];
  EXPECT_EQ(VelHeadlessTextFieldComposition(h, got, sizeof got), 42);
  EXPECT_EQ(std::string(got), comp);

  VelTextFieldRelease(h);
  Frame();
  EXPECT_FALSE(SDL_IsTextInputActive());
}

}  // namespace
