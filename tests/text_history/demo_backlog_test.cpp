// The demo's backlog played with its own input file through VEL's replay: wheel-up opens it
// over the lines read so far, wheel-up scrolls one line back, the hovered voiced line lights
// up and replays its voice on a click, a right-click closes it and the window comes back; no
// error is logged on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/startup/startup_globals.h"
#include "graphics/graphic_data.h"
#include "tests/frame/frame_fixture.h"
#include "tools/sasm/sasm.h"
#include "text/button_state.h"
#include "text/select.h"
#include "vel/file/file_control.h"

namespace history_test {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DemoBacklog : public frame_test::FrameTest {
 protected:
  void SetUp() override {
    setenv("VEL_INPUT", (std::string(SORVANE_SOURCE_DIR) + "/examples/demo/input/backlog.txt").c_str(), 1);
    FrameTest::SetUp();
    saved_w_ = ScreenWidth;
    saved_h_ = ScreenHeight;
    ScreenWidth = 1280;
    ScreenHeight = 720;
    VelHeadlessFontCellFace(1);
    VelFileSetProgramFolder(SORVANE_BUILD_DIR);
    VelSystemPathSet("data");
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
    FrameTest::TearDown();
    unsetenv("VEL_INPUT");
  }
  int saved_w_ = 0, saved_h_ = 0;
};

TEST_F(DemoBacklog, InputFileOpensScrollsReplaysAndCloses) {
  // demo.sasm pulls in its scenes with .include.
  std::string source, error;
  std::vector<sasm::SourceLine> lines;
  ASSERT_TRUE(sasm::ReadSource(std::string(SORVANE_SOURCE_DIR) + "/examples/demo/demo.sasm", &source, &lines, &error))
      << error;
  h->Assemble(source);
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
  EXPECT_EQ(countAtOpen, 4);  // narration, Aki (voiced), Ren, narration
  EXPECT_EQ(maxTop, 1);      // one line back: the scroll limit of this view
  EXPECT_TRUE(highlighted);
  EXPECT_TRUE(replayed);
  EXPECT_GT(closed, opened);
  EXPECT_TRUE(shownAfter);
  EXPECT_EQ(log.view.hHighlight, 0u);
  EXPECT_TRUE(Logged("history_begin", 10));
  EXPECT_TRUE(Logged("history_end", 10));
}

}  // namespace
}  // namespace history_test
