// The demo game as its scripted player reads it (examples/demo/input/extras.txt): at a line it
// saves in slot 1, changes the stage, reads on and loads slot 1. The frame a few frames after
// the saved line began is the same before the save and after the load, pixel for pixel.
// With SORVANE_TEST_SHOTS=dir both frames are written there as PNGs (to compare with cmp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/root_task.h"
#include "engine/startup/startup_globals.h"
#include "tests/support/game_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFramesAfterLine = 40;  // the line is revealing; the click icon is not up yet
constexpr int kFrameLimit = 6000;
// The saved line, as the window holds it (this file is compiled to CP932 like the engine).
const char* const kSavedLine = "この景色を、覚えておこう。";

class DemoLoad : public sorvane_test::GameFolderFixture {
 protected:
  void SetUp() override {
    AdvStartupGlobalsReset();
    bMovieSkip = 1;  // the input files count their frames from the title, not the intro
    GameFolderFixture::SetUp();
    for (const auto& e : fs::directory_iterator(std::string(SORVANE_BUILD_DIR) + "/data"))
      fs::copy_file(e.path(), dir_ + "/data/" + e.path().filename().string(), fs::copy_options::overwrite_existing);
    const std::string input = std::string(SORVANE_SOURCE_DIR) + "/examples/demo/input/extras.txt";
    setenv("VEL_INPUT", input.c_str(), 1);
    ExpectError("[file open error]");  // the first start has no system.dat
  }
  void TearDown() override {
    unsetenv("VEL_INPUT");
    bMovieSkip = 0;
    GameFolderFixture::TearDown();
  }
  static std::vector<uint32_t> Screen() {
    int w = 0, h = 0;
    const uint32_t* f = VelHeadlessFrame(&w, &h);
    return std::vector<uint32_t>(f, f + static_cast<size_t>(w) * h);
  }
  static void Shot(const char* name) {
    const char* dir = std::getenv("SORVANE_TEST_SHOTS");
    if (dir == nullptr || *dir == 0) return;
    fs::create_directories(dir);
    EXPECT_EQ(VelHeadlessSavePng((std::string(dir) + "/" + name).c_str()), 1);
  }
};

TEST_F(DemoLoad, TheSavedLineLooksTheSameAfterTheLoad) {
  InitVel(1280, 720, StartFunc);
  ASSERT_EQ(VelHeadlessStart(), 1);
  auto* root = static_cast<RootTaskData*>(VelTaskGetTaskData(0));
  ASSERT_NE(root, nullptr);
  const MessageWindow& window = root->ctx.messageWindow;

  std::vector<uint32_t> frames[2];
  int seen = 0, since = -1;
  bool showing = false;
  uint32_t frame = 0;
  for (; frame < kFrameLimit && seen < 2; ++frame) {
    ASSERT_EQ(VelHeadlessStep(16), 1) << "the game ended at frame " << frame;
    const bool now = std::strcmp(window.szText, kSavedLine) == 0;
    if (now && !showing) since = 0;  // the line (re)started this frame
    showing = now;
    if (since < 0) continue;
    if (++since == kFramesAfterLine + 1) {
      frames[seen] = Screen();
      Shot(seen == 0 ? "lsnap_saved.png" : "lsnap_loaded.png");
      ++seen;
      since = -1;
    }
  }
  ASSERT_EQ(seen, 2) << "the saved line was shown " << seen << " times by frame " << frame;
  EXPECT_TRUE(Logged("save  ", 10)) << "slot 1 was written";
  EXPECT_TRUE(fs::exists(dir_ + "/save/save002.dat"));
  size_t differ = 0;
  for (size_t i = 0; i < frames[0].size(); ++i) differ += frames[0][i] != frames[1][i];
  EXPECT_EQ(differ, 0u) << "pixels that differ between the saved line and the loaded one";
  VelHeadlessFinish();
}

}  // namespace
