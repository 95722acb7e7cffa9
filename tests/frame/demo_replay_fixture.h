// The demo game on the frame harness, played by one of its input files (examples/demo/input,
// replayed by VEL_INPUT): the built game's data and archives, a temporary save folder, the
// 1280 x 720 screen and the cell font face.
#pragma once

#include <cstdlib>
#include <string>

#include "engine/data/data_lists.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "graphics/graphic_data.h"
#include "save/save_point.h"
#include "audio/sound_settings.h"
#include "tests/frame/frame_fixture.h"
#include "text/button_state.h"
#include "text/select.h"
#include "vel/file/file_control.h"

namespace frame_test {

class DemoReplay : public FrameTest {
 protected:
  explicit DemoReplay(const char* input, bool record_sound = false) : input_(input), record_(record_sound) {}
  void SetUp() override {
    // The input files count their frames from the title: the intro is left out, as /MOVIESKIP
    // does.
    saved_movie_skip_ = bMovieSkip;
    bMovieSkip = 1;
    setenv("VEL_INPUT", (std::string(SORVANE_SOURCE_DIR) + "/examples/demo/input/" + input_).c_str(), 1);
    if (record_) VelHeadlessSoundRecord(1);
    FrameTest::SetUp();
    save_dir_ = sorvane_test::MakeTempDir("demo_saves");
    ASSERT_TRUE(AdvStrCopy(SaveFolderPath, kAdvPathMax, save_dir_.c_str()));
    saved_w_ = ScreenWidth;
    saved_h_ = ScreenHeight;
    ScreenWidth = 1280;
    ScreenHeight = 720;
    ASSERT_EQ(AdvSaveContextInit(ctx()), 1);  // the text lines' save points
    AdvSoundSettingsDefaults(&ctx()->soundState);  // the volumes of a first start, as the program has them
    VelHeadlessFontCellFace(1);
    VelFileSetProgramFolder(SORVANE_BUILD_DIR);
    VelSystemPathSet("data");
    ASSERT_EQ(AdvArchiveDataLoad(0), 1);  // the voices are in voice.pac
    AdvGraphicDataLoad(ctx());
    // Frames run on the manual clock: only the instruction count may stop a run, not the wall
    // time a loaded test machine takes for a scene's first frame.
    ScriptRunTimeLimitMs = 600000;
  }
  void TearDown() override {
    ScriptRunTimeLimitMs = kScriptRunTimeLimitMs;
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
    if (record_) VelHeadlessSoundRecord(0);
    unsetenv("VEL_INPUT");
    bMovieSkip = saved_movie_skip_;
  }
  // The whole demo, its scenes pulled in by .include.
  void Assemble() { h->AssembleFile(std::string(SORVANE_SOURCE_DIR) + "/examples/demo/demo.sasm"); }

  const char* input_;
  bool record_;
  uint8_t saved_movie_skip_ = 0;
  std::string save_dir_;
  int saved_w_ = 0, saved_h_ = 0;
};

}  // namespace frame_test
