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
#include "tests/frame/frame_fixture.h"
#include "tests/save_favourites/favourite_fixture.h"
#include "text/button_state.h"
#include "text/select.h"
#include "tools/sasm/sasm.h"
#include "engine/data/data_lists.h"
#include "vel/file/file_control.h"

namespace favourite_test {
namespace {

class DemoFavourites : public frame_test::FrameTest {
 protected:
  void SetUp() override {
    setenv("VEL_INPUT", (std::string(SORVANE_SOURCE_DIR) + "/examples/demo/input/favourites.txt").c_str(), 1);
    VelHeadlessSoundRecord(1);
    FrameTest::SetUp();
    save_dir_ = sorvane_test::MakeTempDir("demo_favs");
    ASSERT_TRUE(AdvStrCopy(SaveFolderPath, kAdvPathMax, save_dir_.c_str()));
    saved_w_ = ScreenWidth;
    saved_h_ = ScreenHeight;
    ScreenWidth = 1280;
    ScreenHeight = 720;
    ASSERT_EQ(AdvSaveContextInit(ctx()), 1);
    VelHeadlessFontCellFace(1);
    VelFileSetProgramFolder(SORVANE_BUILD_DIR);
    VelSystemPathSet("data");
    ASSERT_EQ(AdvArchiveDataLoad(0), 1);  // the voices are in voice.pac
    AdvGraphicDataLoad(ctx());
  }
  void TearDown() override {
    AdvGraphicDataFree(ctx());
    AdvButtonReleaseAll(ctx());
    AdvSelectReset(ctx());
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    VelHeadlessFontCellFace(0);
    ScreenWidth = saved_w_;
    ScreenHeight = saved_h_;
    SaveFolderPath[0] = 0;
    AdvScriptReset(ctx());
    AdvSaveContextUninit(ctx());
    FrameTest::TearDown();
    VelHeadlessSoundRecord(0);
    unsetenv("VEL_INPUT");
  }
  std::string save_dir_;
  int saved_w_ = 0, saved_h_ = 0;
};

TEST_F(DemoFavourites, AHeartKeepsTheLineAndThePagePlaysItsVoice) {
  std::string source, error;
  std::vector<sasm::SourceLine> lines;
  ASSERT_TRUE(sasm::ReadSource(std::string(SORVANE_SOURCE_DIR) + "/examples/demo/demo.sasm", &source, &lines, &error))
      << error;
  h->Assemble(source);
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
