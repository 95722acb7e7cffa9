// The demo played with examples/demo/input/favourites.txt: the backlog gives Ren's and Aki's
// voiced lines each their speaker's heart, a heart keeps Aki's line in favorite.csv, and a
// click on the favourites page, after the line and again from the title's Favourites button,
// plays its voice again. No error is logged on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "engine/startup/startup_globals.h"
#include "graphics/graph_object.h"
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
  // The page is opened twice: after the line, then from the title's Favourites button. Each
  // time a click on the kept line plays its voice.
  int opened = 0, closed = 0;
  bool voicePlayed[2] = {false, false};
  bool wasOpen = false;
  size_t pageLogsFrom = 0;
  VelHandle voiceBefore = 0;  // the voice when the page opened: the click starts a new one
  // The hearts' centre colours while the backlog shows both lines: Aki's IC01 pink, the hero
  // Ren's IC99 blue.
  std::set<uint32_t> hearts;
  for (int frame = 1; frame <= 9000 && closed < 2; ++frame) {
    Step();
    const ButtonGroup& g = ctx()->buttonManager.Group[6];
    for (int i = 0; g.bInit && i < 4 && opened == 0; ++i) {
      if (g.Entry[i].lpObject == nullptr || g.Entry[i].lpObject->hSprite == 0) continue;
      int w = 0, h = 0;
      if (const uint32_t* p = VelSpriteLock(g.Entry[i].lpObject->hSprite, &w, &h)) {
        if (w == 24 && h >= 24) hearts.insert(p[12 * w + 12]);
        VelSpriteUnlock(g.Entry[i].lpObject->hSprite);
      }
    }
    const bool open = page == 1;
    if (open && !wasOpen) {
      ++opened;
      pageLogsFrom = Logs().size();
      voiceBefore = ctx()->soundState.voiceChannels[0].hSound;
    }
    if (!open && wasOpen) ++closed;
    wasOpen = open;
    if (!open || opened > 2) continue;
    const VelHandle v = ctx()->soundState.voiceChannels[0].hSound;
    VelHeadlessSoundInfo info{};
    if (voicePlayed[opened - 1] || v == 0 || v == voiceBefore || !VelHeadlessSoundGetInfo(v, &info) || info.qwPlayedFrames == 0) continue;
    const std::vector<sorvane_test::LogLine> logs = Logs();
    for (size_t i = pageLogsFrom; i < logs.size(); ++i)
      if (logs[i].level == 10 && logs[i].text.find("favget 0 voice [VO01_MIO0001]") != std::string::npos)
        voicePlayed[opened - 1] = true;
  }
  ASSERT_TRUE(Logged("btn_init 6,", 10)) << "the scene was not reached";
  EXPECT_TRUE(Logged("favinit [favorite.csv]", 10));
  EXPECT_TRUE(Logged("favadd [-1][アキ][VO01_MIO0001][", 10));
  EXPECT_EQ(hearts, (std::set<uint32_t>{0xFFFF7090u, 0xFF70B0FFu})) << "one heart per speaker";
  EXPECT_EQ(opened, 2) << "after the line, then from the title";
  EXPECT_EQ(closed, 2);
  EXPECT_TRUE(voicePlayed[0]);
  EXPECT_TRUE(voicePlayed[1]) << "the title's page";
  // 000000,0,"アキ","VO01_MIO0001","この声、覚えていてね。" in Shift-JIS.
  EXPECT_EQ(FavouriteFileText(save_dir_ + "/favorite.csv"),
            "000000,0,\"\x83\x41\x83\x4c\",\"VO01_MIO0001\",\"\x82\xb1\x82\xcc\x90\xba\x81\x41\x8a\x6f\x82\xa6\x82\xc4\x82\xa2"
            "\x82\xc4\x82\xcb\x81\x42\"\r\n");
  EXPECT_EQ(Favourites.nFavCount, 1);
}

}  // namespace
}  // namespace favourite_test
