// The demo's glossary, played with its own input file: the link opens its tip panel, the term
// is marked seen in the save folder's access file, the page lists it without "NEW", and
// nothing logs an error.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/frame/demo_replay_fixture.h"
#include "text/tips_csv.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The extras played as the program plays them: its own replay of extras.txt, with the save
// context the lines' save points need (the load extras before the glossary load their saves
// back; without it their lines ran short and the input's clicks fell on the glossary's line).
class DemoTips : public frame_test::DemoReplay {
 protected:
  DemoTips() : DemoReplay("extras.txt") {}
  void SetUp() override {
    DemoReplay::SetUp();
    TipsCsvTableRelease();
  }
  void TearDown() override {
    TipsCsvTableRelease();
    DemoReplay::TearDown();
  }
};

TEST_F(DemoTips, TheLinkOpensItsTipAndTheTermIsSeen) {
  Assemble();
  bool coloured = false, lit = false, page = false;
  for (int frame = 1; frame <= 6000; ++frame) {
    Step();
    if (!Logged("save_point 10", 10)) continue;  // the extras before the glossary
    if (ctx()->tips.nTipsCount > 0 && ctx()->tips.bTipsColour) coloured = true;
    if (ctx()->layers[41].lpImage != nullptr) lit = true;  // the light under the mouse
    // The scene ends with the page taken away; the extras then go on.
    if (ctx()->layers[43].lpImage != nullptr) page = true;
    else if (page) break;
  }
  EXPECT_TRUE(page);
  EXPECT_TRUE(coloured);
  EXPECT_TRUE(lit);
  EXPECT_TRUE(Logged("tips_csv_read [TIPS.CSV] 6", 10));
  EXPECT_TRUE(Logged("draw_text  42, 星祭り,", 10));
  EXPECT_TRUE(Logged("draw_text  42, 夏の終わりに開かれる町の祭り。夜空に灯籠を流す。", 10));
  EXPECT_TRUE(Logged("draw_text  43, 星祭り,", 10)) << "seen: no NEW on the page";
  EXPECT_TRUE(Logged("draw_text  43, 夜市  NEW", 10));
  EXPECT_EQ(Read(save_dir_ + "/tips.dat"), "100000000000");
}

}  // namespace
