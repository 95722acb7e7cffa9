// The opening card between the title's Start and scene 1: a click ends it early, without one it
// runs its 90 frames; the ending then shows the play time under its closing word.
#include <gtest/gtest.h>

#include "tests/demo/demo_play.h"

namespace demo_test {
namespace {

class DemoOpening : public DemoPlay {
 protected:
  // Frames from begin_skip to end_skip (0 when either never came), stepping at most `limit`.
  int CardFrames(int limit) {
    int begin = 0;
    for (int f = 1; f <= limit; ++f) {
      Steps(1);
      if (begin == 0 && Logged("begin_skip", 10)) begin = f;
      if (begin != 0 && Logged("end_skip", 10)) return f - begin;
    }
    return 0;
  }
};

TEST_F(DemoOpening, AClickEndsTheCardEarly) {
  Start("opening");
  const int frames = CardFrames(1200);
  ASSERT_GT(frames, 0) << "begin_skip and end_skip were logged";
  EXPECT_GE(frames, 30) << "the card waited for the click";
  EXPECT_LT(frames, 60) << "and ended with it";
  EXPECT_TRUE(Logged("get_begin_skip_keystate 8", 10));
  EXPECT_NE(Ctx()->words.dwSaveMark, 0u) << "the card is a chapter start";
  EXPECT_EQ(Ctx()->words.dwBeginSkip, 0u);
  Steps(240);
  EXPECT_EQ(SceneOrder(), (std::vector<int>{1, 2})) << "scene 1 follows";
  Finish();
}

TEST_F(DemoOpening, WithoutAClickTheCardRunsOutAndTheEndingShowsThePlayTime) {
  Start("play_a");
  const int frames = CardFrames(1200);
  EXPECT_GE(frames, 90);
  EXPECT_LT(frames, 100);
  bool shown = false;
  for (int f = 0; f < 3400 && !shown; ++f) {
    Steps(1);
    // The play time is the text under the closing word while the ending shows it.
    if (!scenes_.empty() && scenes_.back().scene == 9 && Ctx()->layers[61].lpImage != nullptr)
      shown = Ctx()->layers[62].lpImage != nullptr;
  }
  EXPECT_TRUE(shown);
  Finish();
}

}  // namespace
}  // namespace demo_test
