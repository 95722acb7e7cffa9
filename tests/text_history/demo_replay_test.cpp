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
#include "tests/frame/demo_replay_fixture.h"
#include "tools/sasm/sasm.h"
#include "text/button_state.h"
#include "engine/data/data_lists.h"
#include "text/select.h"
#include "vel/file/file_control.h"

namespace history_test {
namespace {

using frame_test::DemoReplay;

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
