// The demo played by its own input files through the whole program: back_to_choice.txt goes
// back to the question from the game menu and takes the other answer; history_jump.txt jumps from
// the backlog to an earlier line and reads on from there. No error is logged on the way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/engine_context.h"
#include "engine/root_task.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "platform/native_path.h"
#include "engine/data/data_lists.h"
#include "tests/support/game_folder.h"

namespace {

namespace fs = std::filesystem;

// Texts as the window holds them (this file is compiled to CP932 like the engine).
const char* const kJumpedLine = "ねえ、さっきの話、覚えてる？";
const char* const kNextLine = "もちろん。もう一度聞きたい？";

class DemoHistory : public sorvane_test::GameFolderFixture {
 protected:
  void Play(const char* input) {
    // The reset empties the save folder too; without it every save and history save would land
    // in the file system's root, shared by every test running at the time.
    char save[kAdvPathMax];
    AdvStrCopy(save, kAdvPathMax, SaveFolderPath);
    AdvStartupGlobalsReset();
    AdvStrCopy(SaveFolderPath, kAdvPathMax, save);
    bMovieSkip = 1;  // the input files count their frames from the title, not the intro
    for (const auto& e : fs::directory_iterator(std::string(SORVANE_BUILD_DIR) + "/data"))
      fs::copy_file(e.path(), dir_ + "/data/" + e.path().filename().string(), fs::copy_options::overwrite_existing);
    fs::copy_file(std::string(SORVANE_BUILD_DIR) + "/voice.pac", dir_ + "/voice.pac", fs::copy_options::overwrite_existing);
    setenv("VEL_INPUT", (std::string(SORVANE_SOURCE_DIR) + "/examples/demo/input/" + input).c_str(), 1);
    ExpectError("[file open error]");  // the first start has no system.dat
    // Frames run on the manual clock: only the instruction count may stop a run, not the wall
    // time a loaded test machine takes for a scene's first frame.
    ScriptRunTimeLimitMs = 600000;
    InitVel(1280, 720, StartFunc);
    ASSERT_EQ(AdvArchiveDataLoad(0), 1);  // the voices are in voice.pac
    ASSERT_EQ(VelHeadlessStart(), 1);
    root_ = static_cast<RootTaskData*>(VelTaskGetTaskData(0));
    ASSERT_NE(root_, nullptr);
  }
  void TearDown() override {
    if (root_) VelHeadlessFinish();
    ScriptRunTimeLimitMs = kScriptRunTimeLimitMs;
    unsetenv("VEL_INPUT");
    bMovieSkip = 0;
    GameFolderFixture::TearDown();
  }
  bool Step() { return VelHeadlessStep(16) == 1; }
  RootTaskData* root_ = nullptr;
};

TEST_F(DemoHistory, BackToTheChoiceOffersTheQuestionAgainAndTheOtherAnswerIsTaken) {
  Play("back_to_choice.txt");
  const EngineContext& ctx = root_->ctx;
  bool back = false, droppedAfterBack = true, coffee = false, noneBeforeChoice = true;
  for (int frame = 0; frame < 4000 && !coffee; ++frame) {
    ASSERT_TRUE(Step()) << "the game ended at frame " << frame;
    if (!Logged("SELECT[駅前の喫茶店", 16) && ctx.saveContext.dwPrevRawSize != 0) noneBeforeChoice = false;
    if (!back && Logged("load prev", 10)) back = true;
    coffee = Logged("SELECT[丘の上で夜を待とう]", 16);
    if (back && !coffee && ctx.saveContext.dwPrevRawSize != 0) droppedAfterBack = false;
  }
  EXPECT_TRUE(noneBeforeChoice) << "no previous snapshot before the first choice";
  EXPECT_TRUE(Logged("SELECT[駅前の喫茶店に行こう]", 16)) << "the first answer";
  EXPECT_TRUE(Logged("[1] is_prev_data", 10)) << "the menu asked, and the button was there";
  ASSERT_TRUE(back) << "\"Back to the choice\" was not clicked";
  EXPECT_TRUE(droppedAfterBack) << "the previous snapshot is gone until the next choice";
  ASSERT_TRUE(coffee) << "branch B was not reached";
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(ctx.script.UserMemory[0], 2) << "branch B's answer";
  EXPECT_NE(ctx.saveContext.dwPrevRawSize, 0u) << "the new choice keeps its own";
}

TEST_F(DemoHistory, TheBacklogsJumpButtonGoesBackToTheLineAndReadingGoesOn) {
  Play("history_jump.txt");
  const EngineContext& ctx = root_->ctx;
  int jumped = 0, black = 0, atLine = 0, readOn = 0;
  for (int frame = 0; frame < 6000 && !readOn; ++frame) {
    ASSERT_TRUE(Step()) << "the game ended at frame " << frame;
    if (!jumped && Logged("history_load ok [", 10)) jumped = frame;
    if (jumped && !black && Logged("force run_no_wait", 10)) black = frame;
    if (black && !atLine && std::strcmp(ctx.messageWindow.szText, kJumpedLine) == 0) atLine = frame;
    if (atLine && std::strcmp(ctx.messageWindow.szText, kNextLine) == 0) readOn = frame;
  }
  ASSERT_GT(jumped, 0) << "the jump button did not load its history save";
  EXPECT_TRUE(Logged("history_skip end", 10));
  EXPECT_GT(black, 0) << "the screen was not covered";
  ASSERT_GT(atLine, 0) << "the jumped-to line was not shown";
  EXPECT_GT(readOn, atLine) << "reading on after the jump";
  // The loaded file: in this run's own save folder, named with 8 lowercase hex digits.
  std::string loaded;
  for (const auto& l : Logs())
    if (l.text.rfind("history_load ok [", 0) == 0) loaded = l.text.substr(17, l.text.size() - 18);
  const size_t slash = loaded.rfind('\\');
  ASSERT_NE(slash, std::string::npos) << loaded;
  EXPECT_EQ(loaded.substr(0, slash), std::string(SaveFolderPath)) << loaded;
  const std::string name = loaded.substr(slash + 1);
  EXPECT_EQ(name.size(), 16u) << name;
  EXPECT_EQ(name.rfind("hist", 0), 0u) << name;
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 4), 12u) << name;
  EXPECT_TRUE(fs::exists(dir_ + "/save/" + name)) << loaded;
  EXPECT_EQ(ctx.historyLog.Entry[0].dwHistNo, static_cast<uint32_t>(ctx.script.SystemMemory[509]));
}

}  // namespace
