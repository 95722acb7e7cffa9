// The root task: its block, the engine init, and what a failed init leaves undone.
#include <gtest/gtest.h>

#include "engine/engine_context.h"
#include "engine/root_task.h"
#include "engine/startup/startup_globals.h"
#include "tests/support/game_folder.h"

#include <filesystem>

namespace {

class RootTask : public sorvane_test::GameFolderFixture {
 protected:
  void SetUp() override {
    AdvStartupGlobalsReset();
    GameFolderFixture::SetUp();
    Assemble(sorvane_test::kMinimalGame);
    ExpectError("[file open error]");  // the first start has no system.dat
  }
};

TEST_F(RootTask, StartsAndRunsFramesOnTheEngineContext) {
  InitVel(1280, 720, StartFunc);
  ASSERT_EQ(VelHeadlessStart(), 1);
  EXPECT_EQ(bEngineReady, 1);
  auto* d = static_cast<RootTaskData*>(VelTaskGetTaskData(0));
  ASSERT_NE(d, nullptr);
  EXPECT_NE(d->ctx.hEngineList, 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(VelHeadlessStep(16), 1);
  VelHeadlessFinish();
}

TEST_F(RootTask, FailedEngineInitEndsTheLoopAndIsNotReady) {
  InitVel(1280, 720, StartFunc);
  ExpectError("pointlist load error");
  std::filesystem::remove(dir_ + "/data/Point.dat");
  VelHeadlessStart();
  EXPECT_EQ(bEngineReady, 0);
  EXPECT_TRUE(Logged("pointlist load error", 0));
  EXPECT_EQ(VelHeadlessStep(16), 0);
  VelHeadlessFinish();
}

TEST_F(RootTask, NoBlockMeansNoStart) {
  InitVel(1280, 720, nullptr);
  VelHeadlessFailAllocAt(1);
  EXPECT_EQ(StartFunc(), 0);
  EXPECT_EQ(bEngineReady, 0);
}

}  // namespace
