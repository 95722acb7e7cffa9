// The engine's side of the idle sleep: only a line waiting for its click, with nothing running
// beside it, is idle; every state that moves with time keeps the frames coming.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "audio/sound_state.h"
#include "engine/frame/frame_idle.h"
#include "tests/text_lines/line_fixture.h"

namespace lines_test {
namespace {

const char* const kTexts = u8R"(.text t_line "あいうえおかきくけこ")";

class LineIdle : public LineTest {
 protected:
  // Runs the script to its line's click wait (the line shown at once).
  void ToClickWait(int time = 0) {
    Script(kTexts, "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_line, " + std::to_string(time) + ")\n");
    StepUntil([&] { return Phase() == 2; }, 60);
    ASSERT_EQ(Phase(), 2u);
  }
  bool Idle(uint32_t* wake) {
    *wake = VEL_IDLE_NO_WAKE;
    return AdvEngineIdleIs(ctx(), wake);
  }
};

TEST_F(LineIdle, TheClickWaitIsIdleAndATimedLockWakesIt) {
  ToClickWait();
  uint32_t wake = 0;
  EXPECT_TRUE(Idle(&wake));
  EXPECT_EQ(wake, VEL_IDLE_NO_WAKE);
  // An input-invalid time ends by itself: idle, waking when it does.
  ButtonManager& b = ctx()->buttonManager;
  b.dwInvalidStart = VeltimeGetTime();
  b.dwInvalidTime = 100;
  EXPECT_TRUE(Idle(&wake));
  EXPECT_EQ(wake, b.dwInvalidStart + 100);
  b.dwInvalidTime = 0;
  // The click ends the line; the script runs on.
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  Step();
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  EXPECT_EQ(W().TextState, 0u);
  EXPECT_FALSE(Idle(&wake));
}

TEST_F(LineIdle, NothingThatMovesWithTimeIsIdle) {
  struct Case {
    const char* what;
    std::function<void(EngineContext*)> set;
  } cases[] = {
      {"auto mode", [](EngineContext* c) { c->words.dwAuto = 1; }},
      {"skip mode", [](EngineContext* c) { c->words.dwSkip = 1; }},
      {"a script thread", [](EngineContext* c) { c->scriptThread.bActive = c->scriptThread.bEnabled = 1; }},
      {"an action running", [](EngineContext* c) { c->actions.contexts[0].bRun = 1; }},
      {"a screen effect", [](EngineContext* c) { c->screenEffect.dwActive = 1; }},
      {"the sound waits' endless input-invalid time", [](EngineContext* c) { c->buttonManager.dwInvalidTime = 0xFFFFFFFFu; }},
      {"a BGM fade",
       [](EngineContext* c) {
         c->soundState.bgmChannels[0].hSound = 0x7FFFFFF0u;
         c->soundState.bgmChannels[0].dwFlags = kBgmFlagVolumeFade;
       }},
      {"the window hidden", [](EngineContext* c) { c->messageWindow.bVisible = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    frames_ = 0;
    SetUp();
    ToClickWait();
    uint32_t wake = 0;
    ASSERT_TRUE(Idle(&wake));
    c.set(ctx());
    EXPECT_FALSE(Idle(&wake));
    ctx()->soundState.bgmChannels[0] = {};
  }
}

TEST_F(LineIdle, TheRevealIsNotIdle) {
  Script(kTexts, "    call text(0x0FFFFFFF, 0x0FFFFFFF, t_line, 200)\n");
  StepUntil([&] { return Phase() == 1; }, 20);
  uint32_t wake = 0;
  EXPECT_FALSE(Idle(&wake));
}

}  // namespace
}  // namespace lines_test
