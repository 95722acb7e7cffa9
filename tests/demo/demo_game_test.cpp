#include <gtest/gtest.h>
#include <cstdio>
#include "tests/demo/demo_play.h"
#include "platform/cp932.h"
namespace demo_test {
namespace {
class DemoGame : public DemoPlay {};
TEST_F(DemoGame, Timeline) {
  const char* in = std::getenv("DEMO_IN");
  Play(in ? in : "play_a", std::atoi(std::getenv("DEMO_FRAMES") ? std::getenv("DEMO_FRAMES") : "3000"));
  for (auto& s : scenes_) std::printf("scene %d @%d\n", s.scene, s.frame);
  for (auto& l : lines_) std::printf("@%d %s\n", l.frame, platform::Cp932ToUtf8(l.text.c_str()).c_str());
}
}  // namespace
}  // namespace demo_test
