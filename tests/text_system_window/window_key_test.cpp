// Alt+Enter end to end: VEL reports the window-mode key, the engine frame posts message slot 0
// with the mode to switch to, and the script's handler switches with change_window_mode.
#include <gtest/gtest.h>

#include "tests/text_system_window/system_window_fixture.h"
#include "vel/headless/control.h"

namespace syswin_test {
namespace {

// r10 counts the handler's runs, r11 holds the parameter it read, r12 the mode after it.
const char* const kHandler = R"(
    call create_message(on_message)
    goto syswin_body
on_message:
    call get_message -> r13
    call get_message_param(0) -> r11
    call change_window_mode(r11)
    call get_window_mode -> r12
    add r10, 1
    ret
syswin_body:
)";

class WindowKey : public SystemWindow {
 protected:
  void Press() {
    VelHeadlessWindowModeKey();
    Steps(2);
  }
};

TEST_F(WindowKey, TheHandlerSwitchesToFullScreenAndBack) {
  Play("", kHandler);
  Press();
  EXPECT_EQ(R(10), 1);
  EXPECT_EQ(R(13), 0);  // slot 0
  EXPECT_EQ(R(11), 1);  // the stored mode was 0
  EXPECT_EQ(VelCheckWindowMode(), 1);
  EXPECT_EQ(S().nWindowMode, 1);
  EXPECT_TRUE(Logged("get_message  0x0000", 10));
  Press();
  EXPECT_EQ(R(10), 2);
  EXPECT_EQ(R(11), 0);
  EXPECT_EQ(VelCheckWindowMode(), 0);
  EXPECT_EQ(R(12), 0);
}

TEST_F(WindowKey, NoMessageWhileWindowChangeIsOff) {
  Play("", std::string(kHandler) + "    call enable_window_change(0)\n");
  Press();
  EXPECT_EQ(R(10), 0);
  EXPECT_EQ(Root()->ctx.messageBlock.bPending, 0u);
  EXPECT_EQ(VelCheckWindowMode(), 0);
}

// A fixed screen ("-DISWND") silences the key and refuses the script's own change; the stored
// mode says what VEL kept, not what was asked.
TEST_F(WindowKey, FixedScreenSilencesTheKeyAndRefusesTheChange) {
  VelDisableChangeWindowMode(1);
  Play("", std::string(kHandler) + "    call change_window_mode(1)\n    call get_window_mode -> r14\n");
  Press();
  EXPECT_EQ(R(10), 0);
  EXPECT_EQ(VelCheckWindowMode(), 0);
  EXPECT_EQ(R(14), 0);
  EXPECT_EQ(S().nWindowMode, 0);
  EXPECT_TRUE(Logged("change_window_mode 1 : the window mode stays 0", 16));
}

}  // namespace
}  // namespace syswin_test
