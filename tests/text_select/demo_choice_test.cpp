// The demo's title buttons and choice, played with the demo's own input files: each file
// reaches its branch, and nothing logs an error.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "graphics/graphic_data.h"
#include "engine/startup/startup_globals.h"
#include "graphics/graph_object.h"
#include "tests/frame/frame_fixture.h"
#include "text/button_state.h"
#include "text/select.h"
#include "tools/sasm/sasm.h"
#include "vel/file/file_control.h"

namespace select_test {
namespace {

// A file that cannot be opened gives an empty string and no error. The test catches that by
// requiring at least one parsed input line.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct InputLine {
  int frame;
  std::string what;
  int a, b;
};

// "<frame> move x y | down KEY | up KEY | click x y | wheel n"; only what the demo files use.
std::vector<InputLine> ParseInput(const std::string& text) {
  std::vector<InputLine> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream l(line);
    // Zeroed first, because a line such as "down KEY" has no numbers to read; a and b are then 0
    // and not leftovers.
    InputLine e{};
    l >> e.frame >> e.what >> e.a >> e.b;
    out.push_back(e);
  }
  return out;
}

// The parameter pairs an input file with the answer its branch must leave in the script's first
// word of user memory.
class DemoChoice : public frame_test::FrameTest, public ::testing::WithParamInterface<std::pair<const char*, int>> {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    // The screen size is global and shared with other tests in the process, so the old values are
    // kept for TearDown.
    saved_w_ = ScreenWidth;
    saved_h_ = ScreenHeight;
    ScreenWidth = 1280;
    ScreenHeight = 720;
    VelHeadlessFontCellFace(1);
    VelFileSetProgramFolder(SORVANE_BUILD_DIR);
    VelSystemPathSet("data");
    // Comes after the program folder and the data path are set, since the load finds its file
    // through them.
    AdvGraphicDataLoad(ctx());  // the demo names its pictures through graphic.dat aliases
    bMovieSkip = 1;             // as /MOVIESKIP: the input files are timed without the intro
  }
  void TearDown() override {
    AdvGraphicDataFree(ctx());
    AdvButtonReleaseAll(ctx());
    AdvSelectReset(ctx());
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    VelHeadlessFontCellFace(0);
    bMovieSkip = 0;
    ScreenWidth = saved_w_;
    ScreenHeight = saved_h_;
    FrameTest::TearDown();
  }
  int saved_w_ = 0, saved_h_ = 0;
};

TEST_P(DemoChoice, InputFileReachesItsBranch) {
  const auto [file, answer] = GetParam();
  std::string source, why;
  std::vector<sasm::SourceLine> lines;
  ASSERT_TRUE(sasm::ReadSource(std::string(SORVANE_SOURCE_DIR) + "/examples/demo/demo.sasm", &source, &lines, &why))
      << why;
  h->Assemble(source);
  std::vector<InputLine> input = ParseInput(Read(std::string(SORVANE_SOURCE_DIR) + "/examples/demo/input/" + file));
  ASSERT_FALSE(input.empty());
  size_t next = 0;
  bool hovered_start = false, hovered_quit = false;
  for (int frame = 1; frame <= 260; ++frame) {
    // An event is taken only when its frame equals the current one. The file must therefore list
    // frames from 1 upwards in rising order; an entry that is already past would hold back
    // everything behind it.
    for (; next < input.size() && input[next].frame == frame; ++next) {
      const InputLine& e = input[next];
      if (e.what == "move") VelHeadlessMouseMove(e.a, e.b);
      if (e.what == "click") {
        // A click carries its own position, so the mouse moves there first. Press and release both
        // happen before the step and fall into the same frame.
        VelHeadlessMouseMove(e.a, e.b);
        VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
        VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
      }
    }
    Step();
    VelButtonReaction r{};
    ButtonGroup& g = ctx()->buttonManager.Group[0];
    // The title buttons exist for only part of the run, and a hover lasts a few frames. Both are
    // sampled every frame and latched in the two flags.
    if (g.bInit) {
      VelButtonGetReaction(g.hButtonSet, &r);
      // The hover handle is tested for 0 first, so that no hover cannot match a button whose
      // sprite handle is 0.
      if (r.hHover && g.Entry[0].lpObject && r.hHover == g.Entry[0].lpObject->hSprite) hovered_start = true;
      if (r.hHover && g.Entry[1].lpObject && r.hHover == g.Entry[1].lpObject->hSprite) hovered_quit = true;
    }
  }
  EXPECT_TRUE(hovered_start);
  EXPECT_TRUE(hovered_quit);
  EXPECT_EQ(ctx()->script.UserMemory[0], answer) << file;
  EXPECT_TRUE(Logged(answer == 1 ? "SELECT[Tea, please.]" : "SELECT[Coffee, please.]", 16));
}

INSTANTIATE_TEST_SUITE_P(Files, DemoChoice,
                         ::testing::Values(std::make_pair("choice_a.txt", 1), std::make_pair("choice_b.txt", 2)));

}  // namespace
}  // namespace select_test
