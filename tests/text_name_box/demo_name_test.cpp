// The demo game as its scripted player types the hero's name (examples/demo/input/name.txt):
// the default is erased, ゆう composed, ユウ committed and OK clicked; the lines after it show
// the name as the speaker and in the text, and the name survives a save point and its load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <vel/ui.h>
#include "engine/engine_context.h"
#include "engine/root_task.h"
#include "engine/startup/startup_globals.h"
#include "save/save_point.h"
#include "tests/support/game_folder.h"
#include "text/name_box_state.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrameLimit = 6000;
// This file is compiled to CP932, like the engine's texts.
const char* const kName = "ユウ";
const char* const kLastLine = "ユウ、行こう！";

class DemoName : public sorvane_test::GameFolderFixture {
 protected:
  void SetUp() override {
    AdvStartupGlobalsReset();
    bMovieSkip = 1;  // the input files count their frames from the title, not the intro
    GameFolderFixture::SetUp();
    for (const auto& e : fs::directory_iterator(std::string(SORVANE_BUILD_DIR) + "/data"))
      fs::copy_file(e.path(), dir_ + "/data/" + e.path().filename().string(), fs::copy_options::overwrite_existing);
    const std::string input = std::string(SORVANE_SOURCE_DIR) + "/examples/demo/input/name.txt";
    setenv("VEL_INPUT", input.c_str(), 1);
    ExpectError("[file open error]");  // the first start has no system.dat
  }
  void TearDown() override {
    unsetenv("VEL_INPUT");
    bMovieSkip = 0;
    GameFolderFixture::TearDown();
  }
};

TEST_F(DemoName, TheTypedNameIsUsedAndKept) {
  InitVel(1280, 720, StartFunc);
  ASSERT_EQ(VelHeadlessStart(), 1);
  auto* root = static_cast<RootTaskData*>(VelTaskGetTaskData(0));
  ASSERT_NE(root, nullptr);
  EngineContext* ctx = &root->ctx;
  const MessageWindow& window = ctx->messageWindow;

  bool box_seen = false, speaker_seen = false;
  uint32_t frame = 0;
  for (; frame < kFrameLimit; ++frame) {
    ASSERT_EQ(VelHeadlessStep(16), 1) << "the game ended at frame " << frame;
    if (ctx->playerName.lpNameBox != nullptr) box_seen = true;
    if (std::strcmp(window.szName, kName) == 0 && std::strstr(window.szText, kName) != nullptr) speaker_seen = true;
    if (std::strcmp(window.szText, kLastLine) == 0) break;
  }
  ASSERT_LT(frame, static_cast<uint32_t>(kFrameLimit)) << "the line after the name box never came";
  EXPECT_TRUE(box_seen);
  EXPECT_TRUE(speaker_seen) << "the name as the speaker and in the text";
  EXPECT_EQ(std::string(AdvPlayerNameGet(ctx)), kName);
  EXPECT_EQ(ctx->playerName.nNameLength, 4);
  EXPECT_EQ(ctx->playerName.bNameChanged, 1u) << "is_playername";
  EXPECT_TRUE(Logged("[1]player_name_set_check", 10));
  EXPECT_EQ(ctx->playerName.lpNameBox, nullptr);
  EXPECT_EQ(VelHeadlessTextFieldCount(), 0);

  // A save point and its load (the reset first clears the name) bring the name back.
  ASSERT_EQ(AdvSavePointTake(ctx, ctx->script.runner.dwPc), 1);
  ctx->saveContext.dwLoadedSize = ctx->saveContext.dwCursor;
  ASSERT_EQ(AdvSavePointLoad(ctx), 1);
  EXPECT_EQ(std::string(AdvPlayerNameGet(ctx)), kName);
  EXPECT_EQ(ctx->playerName.bNameChanged, 1u);
  VelHeadlessFinish();
}

}  // namespace
