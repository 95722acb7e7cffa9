// The demo's title greets by the local time: the words before 10:00, until 18:00 and after,
// and the date beside them, drawn small in the top-right corner. No error is logged on the way
// (the fixture fails on one).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "graphics/graph_object.h"
#include "tests/frame/demo_replay_fixture.h"

namespace sysinput_test {
namespace {

struct Greeting {
  const char* local_time;
  const char* trace;  // the greeting's sp_text line (CP932, as the test source is)
};

class DemoGreeting : public frame_test::DemoReplay, public ::testing::WithParamInterface<Greeting> {
 protected:
  DemoGreeting() : DemoReplay("sysinput.txt") {}
  void SetUp() override {
    setenv("VEL_LOCAL_TIME", GetParam().local_time, 1);  // read by VelInit
    DemoReplay::SetUp();
  }
  void TearDown() override {
    DemoReplay::TearDown();
    unsetenv("VEL_LOCAL_TIME");
    VelHeadlessSetLocalTime(nullptr);
  }
};

TEST_P(DemoGreeting, TheTitleGreetsByTheTimeAndShowsTheDate) {
  Assemble();
  int shown = StepUntil([&] { return Logged(GetParam().trace, 10); }, 120);
  ASSERT_GT(shown, 0) << "no greeting: " << GetParam().trace;
  // Its own layer holds the text picture in the top-right corner: 20 px, one line.
  for (int i = 0; i < 60; ++i) Step();
  const GraphObject* obj = ctx()->layers[35].lpImage;
  ASSERT_NE(obj, nullptr);
  ASSERT_NE(obj->hSprite, 0u);
  EXPECT_EQ(obj->a.nBasePos[0], 1040);
  EXPECT_EQ(obj->a.nBasePos[1], 16);
  const int w = VelSpriteGetWidth(obj->hSprite);
  EXPECT_GE(w, 180);
  EXPECT_LE(1040 + w, 1280) << "inside the screen";
  EXPECT_LE(VelSpriteGetHeight(obj->hSprite), 30);
}

INSTANTIATE_TEST_SUITE_P(
    Hours, DemoGreeting,
    ::testing::Values(Greeting{"2024-03-05T09:05:07.250", "sp_text  35, おはよう  2024/03/05, 1040, 16, 0"},
                      Greeting{"2024-03-05T10:00:00.000", "sp_text  35, こんにちは  2024/03/05, 1040, 16, 0"},
                      Greeting{"2023-12-31T17:59:00.000", "sp_text  35, こんにちは  2023/12/31, 1040, 16, 0"},
                      Greeting{"2025-01-09T18:00:00.000", "sp_text  35, こんばんは  2025/01/09, 1040, 16, 0"}));

}  // namespace
}  // namespace sysinput_test
