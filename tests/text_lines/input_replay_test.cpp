// The headless input file: events land on their frames, a click releases on the next frame,
// keys go by name, comments and blank lines are skipped, bad lines are named and skipped.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/game_folder.h"
#include "tests/support/vel_fixture.h"

namespace {

class InputReplay : public sorvane_test::VelFixture {
 protected:
  void TearDown() override {
    unsetenv("VEL_INPUT");
    VelFixture::TearDown();
  }
  void Play(const std::string& text) {
    path_ = sorvane_test::MakeTempDir("input") + "/input.txt";
    FILE* f = std::fopen(path_.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
    setenv("VEL_INPUT", path_.c_str(), 1);
    InitVel(640, 480);
    ASSERT_EQ(VelHeadlessStart(), 1);
  }
  std::string path_;
};

TEST_F(InputReplay, EventsArriveOnTheirFrames) {
  ExpectError("VEL_INPUT : line 6 ignored: 5 press enter");
  ExpectError("VEL_INPUT : line 7 ignored: 6 down nokey");
  Play("# a comment\n\n2 click 100 50   # left button\n4 down Ctrl\n6 up ctrl\n5 press enter\n6 down nokey\n"
       "7 wheel 1\n3 down f3\n");
  struct Frame {
    uint32_t on;
    uint32_t push;
  } want[] = {
      {0, 0},
      {VEL_KEY_MOUSE_LEFT, VEL_KEY_MOUSE_LEFT},
      {VEL_KEY_F1 << 2, VEL_KEY_F1 << 2},
      {(VEL_KEY_F1 << 2) | VEL_KEY_CTRL, VEL_KEY_CTRL},
      {(VEL_KEY_F1 << 2) | VEL_KEY_CTRL, 0},
      {VEL_KEY_F1 << 2, 0},
  };
  for (size_t i = 0; i < sizeof want / sizeof want[0]; ++i) {
    VelHeadlessStep(16);
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    EXPECT_EQ(VelInputGetKeyOn(), want[i].on);
    EXPECT_EQ(VelInputGetKeyPush(), want[i].push);
    if (i == 1) {
      int x = 0, y = 0;
      VelInputGetMousePos(&x, &y);
      EXPECT_EQ(x, 100);
      EXPECT_EQ(y, 50);
    }
  }
  VelHeadlessStep(16);
  EXPECT_EQ(VelInputGetWheel(), 1);
  EXPECT_TRUE(Logged("VEL_INPUT : line 6 ignored", 0));
  VelHeadlessFinish();
}

// Sections wait for a log line: their frames count from the frame after it; a section begins
// only after the one before it has, and the first section's frames stay absolute.
TEST_F(InputReplay, AfterSectionsCountFromTheirLogLine) {
  ExpectError("VEL_INPUT : line 3 ignored: after");
  Play("1 down ctrl\n2 up ctrl\nafter   \nafter scene two\n1 down enter\n2 up enter\nafter scene three\n"
       "3 down space\n");
  auto step = [] {
    VelHeadlessStep(16);
    return VelInputGetKeyPush();
  };
  EXPECT_EQ(step(), static_cast<uint32_t>(VEL_KEY_CTRL));
  VelDebugPrintf(10, 0, "scene three starts");  // not yet: scene two has not begun
  for (int i = 0; i < 3; ++i) EXPECT_EQ(step(), 0u);
  VelDebugPrintf(10, 0, "now scene two begins");  // logged during this frame...
  EXPECT_EQ(step(), static_cast<uint32_t>(VEL_KEY_ENTER)) << "...its frame 1 is the next";
  EXPECT_EQ(step(), 0u);
  VelDebugPrintf(16, 0, "scene three");
  EXPECT_EQ(step(), 0u);
  EXPECT_EQ(step(), 0u);
  EXPECT_EQ(step(), static_cast<uint32_t>(VEL_KEY_SPACE));
  VelHeadlessFinish();
}

}  // namespace
