// The demo played with examples/demo/input/window.txt: on the settings screen Alt+Enter reaches
// the script's message handler, which switches to full screen, and the display row follows;
// the aspect row's whole-multiple button picks mode 2. No error is logged on the way.
#include <gtest/gtest.h>

#include "tests/frame/demo_replay_fixture.h"
#include "text/message_window_state.h"
#include "vel/headless/control.h"

namespace syswin_test {
namespace {

using frame_test::DemoReplay;

class DemoWindow : public DemoReplay {
 protected:
  DemoWindow() : DemoReplay("window.txt") {}
  void TearDown() override {
    MessageWindowSettings(ctx())->nWindowMode = 0;  // the settings word of a context of its own
    DemoReplay::TearDown();
  }
};

TEST_F(DemoWindow, AltEnterOnTheSettingsScreenSwitchesToFullScreen) {
  Assemble();
  const ButtonGroup& rows = ctx()->buttonManager.Group[10];
  int opened = 0, closed = 0, full = 0;
  for (int frame = 1; frame <= 900 && !closed; ++frame) {
    Step();
    if (rows.bInit && !opened) {
      opened = frame;
      EXPECT_EQ(VelCheckWindowMode(), 0);
      EXPECT_TRUE(Logged("btn_set_toggle  10, 0, 1", 10)) << "Window lit at first";
    }
    if (opened && !full && VelCheckWindowMode() == 1) full = frame;
    if (opened && !rows.bInit) closed = frame;
  }
  ASSERT_GT(opened, 0) << "the settings screen did not open";
  ASSERT_GT(full, opened) << "Alt+Enter did not switch to full screen";
  EXPECT_GT(closed, full) << "Back did not close the screen";
  EXPECT_TRUE(Logged("get_message  0x0000", 10));
  EXPECT_TRUE(Logged("btn_set_toggle  10, 1, 1", 10)) << "Full screen lit";
  EXPECT_EQ(MessageWindowSettings(ctx())->nWindowMode, 1);
  EXPECT_EQ(VelCheckAspectMode(), 2);
  EXPECT_TRUE(Logged("change_aspect_mode 2", 10));
  VelHeadlessCursor c{};
  VelHeadlessCursorGet(&c);
  EXPECT_STREQ(c.szName, "SYSWIN_CURSOR.tga");
  EXPECT_TRUE(Logged("set_hide_cursor_time 3000", 10));
}

}  // namespace
}  // namespace syswin_test
