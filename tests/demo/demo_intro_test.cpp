// The demo's opening, in-process on the 1280 x 720 screen: the clip fills the screen from the
// first frame and the title follows it; DEMO.INI's ShowOpening=0 leaves it out.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "engine/startup/startup_globals.h"
#include "tests/demo/demo_play.h"
#include "vel/video.h"

namespace {

using demo_test::DemoPlay;

class DemoIntro : public DemoPlay {
 protected:
  // The blue of a screen pixel.
  static int Blue(int x, int y) {
    int w = 0, h = 0;
    const uint32_t* f = VelHeadlessFrame(&w, &h);
    if (f == nullptr || x >= w || y >= h) return -1;
    return static_cast<int>(f[static_cast<size_t>(y) * w + x] & 0xFF);
  }
  int TitleFrame() const {
    for (const demo_test::SceneReached& s : scenes_)
      if (s.scene == 1) return s.frame;
    return 0;
  }
};

TEST_F(DemoIntro, TheClipFillsTheScreenThenTheTitleShows) {
  bMovieSkip = 0;
  Start("intro");
  int movie_frames = 0, lit = -1, dark = -1;
  while (frame_ < 600 && TitleFrame() == 0) {
    Steps(1);
    if (!VelIsMovie()) continue;
    EXPECT_EQ(movie_frames + 1, frame_) << "the clip plays from the first frame, without a gap";
    ++movie_frames;
    if (movie_frames == 1) dark = Blue(640, 360);
    // Once the art is lit, every corner shows it: no bars around the picture.
    if (movie_frames == 200) lit = std::min({Blue(1, 1), Blue(1278, 1), Blue(1, 718), Blue(1278, 718)});
  }
  Finish();
  EXPECT_TRUE(Logged("movie_play  OP.wmv", 10));
  // Four seconds at 16 ms a frame.
  EXPECT_GE(movie_frames, 245);
  EXPECT_LE(movie_frames, 260);
  EXPECT_LT(dark, 16) << "the art rises from black";
  EXPECT_GT(lit, 40) << "the corners of the lit title art";
  ASSERT_GT(TitleFrame(), movie_frames) << "the title follows the clip";
  EXPECT_LE(TitleFrame(), movie_frames + 3);
}

TEST_F(DemoIntro, ShowOpeningOffLeavesTheClipOut) {
  bMovieSkip = 0;
  std::ofstream(dir_ + "/save/DEMO.INI", std::ios::binary) << "[Options]\r\nShowOpening=0\r\n";
  Start("intro");
  bool movie = false;
  while (frame_ < 60 && TitleFrame() == 0) {
    Steps(1);
    movie = movie || VelIsMovie();
  }
  Finish();
  EXPECT_FALSE(movie);
  EXPECT_FALSE(Logged("movie_play", 10));
  EXPECT_GT(TitleFrame(), 0);
  EXPECT_LE(TitleFrame(), 3);
}

}  // namespace
