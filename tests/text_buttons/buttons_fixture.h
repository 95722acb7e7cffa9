// Button tests: the engine frame on a harness context, buttons made from colour pictures with
// btn_set_ex (so no image files are needed), the mouse injected through the headless driver.
#pragma once

#include <string>

#include "engine/startup/startup_globals.h"
#include "graphics/display_queue.h"
#include "graphics/graph_object.h"
#include "tests/frame/frame_fixture.h"
#include "text/button_frame.h"
#include "text/button_state.h"

namespace buttons_test {

class ButtonsTest : public frame_test::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    saved_w_ = ScreenWidth;
    saved_h_ = ScreenHeight;
    ScreenWidth = 640;
    ScreenHeight = 480;
    VelButtonMode(0);
  }
  void TearDown() override {
    AdvButtonReleaseAll(ctx());
    ctx()->buttonManager = {};
    VelButtonMode(0);
    ScreenWidth = saved_w_;
    ScreenHeight = saved_h_;
    FrameTest::TearDown();
  }
  ButtonGroup& G(int g) { return ctx()->buttonManager.Group[g]; }
  VelHandle Sprite(int g, int i) { return G(g).Entry[i].lpObject ? G(g).Entry[i].lpObject->hSprite : 0; }
  // Applies the display queue (as run would) and lets buttons react at once.
  void RunQueue() {
    AdvDisplayQueueRun(ctx());
    ctx()->buttonManager.dwInvalidTime = 0;
  }
  // Steps frames until the input-invalid time is over.
  void SettleInvalid() {
    for (int i = 0; i < 20 && ctx()->buttonManager.dwInvalidTime != 0; ++i) Step();
  }
  void Move(int x, int y) {
    VelHeadlessMouseMove(x, y);
    Step();
  }
  void Click(int x, int y) {
    VelHeadlessMouseMove(x, y);
    VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
    Step();
    VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  }
  int saved_w_ = 0, saved_h_ = 0;
};

}  // namespace buttons_test
