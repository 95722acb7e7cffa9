// The demo's opening on the frame harness: the clip fills the screen from the first frame and
// the title follows it; DEMO.INI's ShowOpening=0 leaves it out.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/frame/demo_replay_fixture.h"
#include "vel/video.h"

namespace {

using frame_test::DemoReplay;

class DemoIntro : public DemoReplay {
 protected:
  DemoIntro() : DemoReplay("intro.txt") { play_intro_ = true; }
  // The blue of a screen pixel.
  static int Blue(int x, int y) {
    int w = 0, h = 0;
    const uint32_t* f = VelHeadlessFrame(&w, &h);
    return static_cast<int>(f[static_cast<size_t>(y) * w + x] & 0xFF);
  }
};

TEST_F(DemoIntro, TheClipFillsTheScreenThenTheTitleShows) {
  Assemble();
  int movie_frames = 0, lit = 0, title = 0;
  for (int frame = 1; frame <= 600 && !title; ++frame) {
    Step();
    if (VelIsMovie()) {
      EXPECT_EQ(movie_frames + 1, frame) << "the clip plays from the first frame, without a gap";
      ++movie_frames;
      EXPECT_FALSE(Logged("save_point 1", 10)) << "the title waits for the clip";
      // Once the art is lit, every corner shows it: no bars around the picture.
      if (movie_frames == 200) lit = std::min({Blue(1, 1), Blue(1278, 1), Blue(1, 718), Blue(1278, 718)});
    } else if (Logged("save_point 1", 10)) {
      title = frame;
    }
  }
  EXPECT_TRUE(Logged("movie_play  OP.wmv", 10));
  // Four seconds at 16 ms a frame.
  EXPECT_GE(movie_frames, 245);
  EXPECT_LE(movie_frames, 260);
  EXPECT_GT(lit, 40) << "the corners of the lit title art";
  ASSERT_GT(title, 0) << "the title did not follow the clip";
  EXPECT_LE(title, movie_frames + 5);
}

TEST_F(DemoIntro, ShowOpeningOffLeavesTheClipOut) {
  std::ofstream(save_dir_ + "/DEMO.INI", std::ios::binary) << "[Options]\r\nShowOpening=0\r\n";
  Assemble();
  int title = 0;
  for (int frame = 1; frame <= 60 && !title; ++frame) {
    Step();
    EXPECT_FALSE(VelIsMovie());
    if (Logged("save_point 1", 10)) title = frame;
  }
  EXPECT_GT(title, 0);
  EXPECT_FALSE(Logged("movie_play", 10));
}

}  // namespace
