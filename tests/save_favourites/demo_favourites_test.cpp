// The demo played with examples/demo/input/favourites.txt: a heart in the backlog keeps Aki's
// voiced line in favorite.csv, and a click on the favourites page plays its voice again. No
// error is logged on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/startup/startup_globals.h"
#include "graphics/graphic_data.h"
#include "save/favourite_state.h"
#include "save/save_point.h"
#include "tests/frame/demo_replay_fixture.h"
#include "tests/save_favourites/favourite_fixture.h"
#include "text/button_state.h"
#include "text/select.h"
#include "tools/sasm/sasm.h"
#include "engine/data/data_lists.h"
#include "vel/file/file_control.h"

namespace favourite_test {
namespace {

class DemoFavourites : public frame_test::DemoReplay {
 protected:
  DemoFavourites() : DemoReplay("favourites.txt", true) {}
};

TEST_F(DemoFavourites, AHeartKeepsTheLineAndThePagePlaysItsVoice) {
  Assemble();
  const int32_t& page = ctx()->script.RegisterFile[80];
  bool pageOpened = false, pageClosed = false, voicePlayed = false;
  for (int frame = 1; frame <= 8000 && !pageClosed; ++frame) {
    Step();
    if (page == 1) pageOpened = true;
    if (pageOpened && page == 0) pageClosed = true;
    const VelHandle v = ctx()->soundState.voiceChannels[0].hSound;
    VelHeadlessSoundInfo info{};
    if (pageOpened && Logged("favget 0 voice [VO_MIO0001]", 10) && v != 0 && VelHeadlessSoundGetInfo(v, &info) &&
        info.qwPlayedFrames > 0)
      voicePlayed = true;
  }
  ASSERT_TRUE(Logged("btn_init 6,", 10)) << "the scene was not reached";
  EXPECT_TRUE(Logged("favinit [favorite.csv]", 10));
  EXPECT_TRUE(Logged("favadd [-1][Aki][VO_MIO0001][", 10));
  EXPECT_TRUE(pageOpened);
  EXPECT_TRUE(pageClosed);
  EXPECT_TRUE(voicePlayed);
  // 000000,0,"Aki","VO_MIO0001","この声、覚えていてね。" in Shift-JIS.
  EXPECT_EQ(FavouriteFileText(save_dir_ + "/favorite.csv"),
            "000000,0,\"Aki\",\"VO_MIO0001\",\"\x82\xb1\x82\xcc\x90\xba\x81\x41\x8a\x6f\x82\xa6\x82\xc4\x82\xa2"
            "\x82\xc4\x82\xcb\x81\x42\"\r\n");
  EXPECT_EQ(Favourites.nFavCount, 1);
}

}  // namespace
}  // namespace favourite_test
