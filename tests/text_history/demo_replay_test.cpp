// The demo played with its own input files through VEL's replay. backlog.txt: wheel-up opens the
// backlog over the lines read so far, wheel-up scrolls one line back, the hovered voiced line
// lights up and replays its voice on a click, a right-click closes it and the window comes back.
// save_load.txt: the menu saves slot 1 at Aki's line, the reading goes on two lines, the menu
// loads slot 1 and Aki's line is back. No error is logged on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/startup/startup_globals.h"
#include "graphics/graphic_data.h"
#include "save/save_point.h"
#include "tests/frame/frame_fixture.h"
#include "tools/sasm/sasm.h"
#include "text/button_state.h"
#include "engine/data/data_lists.h"
#include "text/select.h"
#include "vel/file/file_control.h"

namespace history_test {
namespace {

class DemoReplay : public frame_test::FrameTest {
 protected:
  explicit DemoReplay(const char* input) : input_(input) {}
  void SetUp() override {
    setenv("VEL_INPUT", (std::string(SORVANE_SOURCE_DIR) + "/examples/demo/input/" + input_).c_str(), 1);
    FrameTest::SetUp();
    save_dir_ = sorvane_test::MakeTempDir("demo_saves");
    ASSERT_TRUE(AdvStrCopy(SaveFolderPath, kAdvPathMax, save_dir_.c_str()));
    saved_w_ = ScreenWidth;
    saved_h_ = ScreenHeight;
    ScreenWidth = 1280;
    ScreenHeight = 720;
    ASSERT_EQ(AdvSaveContextInit(ctx()), 1);  // the text lines' save points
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
    unsetenv("VEL_INPUT");
  }
  void Assemble() {
    // demo.sasm pulls in its scenes with .include.
    std::string source, error;
    std::vector<sasm::SourceLine> lines;
    ASSERT_TRUE(
        sasm::ReadSource(std::string(SORVANE_SOURCE_DIR) + "/examples/demo/demo.sasm", &source, &lines, &error))
        << error;
    h->Assemble(source);
  }
  const char* input_;
  std::string save_dir_;
  int saved_w_ = 0, saved_h_ = 0;
};

class DemoBacklog : public DemoReplay {
 protected:
  DemoBacklog() : DemoReplay("backlog.txt") {}
};
class DemoSaveLoad : public DemoReplay {
 protected:
  DemoSaveLoad() : DemoReplay("save_load.txt") {}
};

TEST_F(DemoBacklog, InputFileOpensScrollsReplaysAndCloses) {
  Assemble();
  const HistoryLog& log = ctx()->historyLog;
  int opened = 0, closed = 0, countAtOpen = -1, maxTop = -1;
  bool highlighted = false, replayed = false, shownAfter = false;
  VelHandle voiceAtHover = 0;
  for (int frame = 1; frame <= 2100 && !shownAfter; ++frame) {
    Step();
    if (log.bViewOpen && !opened) {
      opened = frame;
      countAtOpen = log.nHistCount;
      EXPECT_FALSE(ctx()->messageWindow.bVisible);  // text_hide
    }
    if (!opened) continue;
    if (log.bViewOpen) {
      maxTop = std::max(maxTop, log.view.nTop);
      VelSpriteInfo info{};
      if (VelSpriteGetInfo(log.view.hHighlight, &info) && info.dwWord[0] != 0 && !highlighted) {
        highlighted = true;
        voiceAtHover = ctx()->soundState.voiceChannels[0].hSound;
      }
      const VelHandle v = ctx()->soundState.voiceChannels[0].hSound;
      if (highlighted && v != 0 && v != voiceAtHover) replayed = true;
    } else if (!closed) {
      closed = frame;
    }
    if (closed && ctx()->messageWindow.bVisible) shownAfter = true;
  }
  ASSERT_GT(opened, 0) << "wheel-up did not open the backlog";
  EXPECT_EQ(countAtOpen, 4);  // narration, Aki, Ren, Aki (the three voiced)
  EXPECT_EQ(maxTop, 1);      // one line back: the scroll limit of this view
  EXPECT_TRUE(highlighted);
  EXPECT_TRUE(replayed);
  EXPECT_GT(closed, opened);
  EXPECT_TRUE(shownAfter);
  EXPECT_EQ(log.view.hHighlight, 0u);
  EXPECT_TRUE(Logged("history_begin", 10));
  EXPECT_TRUE(Logged("history_end", 10));
}

TEST_F(DemoSaveLoad, InputFileSavesReadsOnAndLoadsTheLineBack) {
  Assemble();
  const MessageWindow& w = ctx()->messageWindow;
  const ButtonGroup& menu = ctx()->buttonManager.Group[5];
  int menus = 0, loads = 0, savedAt = 0, readOn = 0;
  bool menuOpen = false;
  uint32_t savedText = 0;
  std::string savedName;
  for (int frame = 1; frame <= 1800; ++frame) {
    Step();
    if (menu.bInit && !menuOpen) {
      ++menus;
      menuOpen = true;
      if (menus == 1) {
        savedText = w.dwTextId;  // the line the menu opened at
        savedName = w.szName;
      }
    }
    if (!menu.bInit) menuOpen = false;
    if (!savedAt && Logged("save001")) savedAt = frame;  // the start saved slot 0 already
    if (savedAt && !menuOpen && w.dwTextId != savedText && w.dwTextId != 0 && !loads) readOn = frame;
    if (!loads && Logged("load " + save_dir_)) loads = frame;
  }
  EXPECT_EQ(menus, 2);
  EXPECT_GT(savedAt, 0);
  EXPECT_TRUE(std::filesystem::exists(save_dir_ + "/save001.dat"));
  EXPECT_GT(readOn, savedAt);  // the reading went on after the save
  ASSERT_GT(loads, readOn);
  // After the load: the saved line with its speaker, the window shown, the menu gone.
  EXPECT_EQ(w.dwTextId, savedText);
  EXPECT_EQ(savedName, "レン");
  EXPECT_STREQ(w.szName, "レン");
  EXPECT_TRUE(w.bVisible);
  EXPECT_FALSE(menu.bInit);
}

}  // namespace
}  // namespace history_test
