// The root task: its block, the engine init, and what a failed init leaves undone.
#include <gtest/gtest.h>

#include "engine/engine_context.h"
#include "engine/root_task.h"
#include "engine/startup/startup_globals.h"
#include "tests/support/vel_fixture.h"

namespace {

class RootTask : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    AdvStartupGlobalsReset();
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
  ExpectError("list create error");
  VelHeadlessFailAllocAt(2);  // 1: the root task's block, 2: the engine list
  VelHeadlessStart();
  EXPECT_EQ(bEngineReady, 0);
  EXPECT_TRUE(Logged("list create error", 0));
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
