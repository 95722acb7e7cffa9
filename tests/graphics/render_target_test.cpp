// The engine's render target: made and made active at engine init, released at uninit.
#include <cstring>

#include "engine/engine_context.h"
#include "engine/root_task.h"
#include "engine/startup/startup_globals.h"
#include "tests/support/game_folder.h"
#include "vel/render/render_control.h"

namespace {

class RenderTargetTest : public sorvane_test::GameFolderFixture {
 protected:
  void SetUp() override {
    AdvStartupGlobalsReset();
    GameFolderFixture::SetUp();
    Assemble(sorvane_test::kMinimalGame);
    ExpectError("[file open error]");  // the first start has no system.dat
  }
};

TEST_F(RenderTargetTest, EngineInitMakesTheTargetActiveAndUninitReleasesIt) {
  InitVel(1280, 720, StartFunc);
  ASSERT_EQ(VelHeadlessStart(), 1);
  ASSERT_EQ(bEngineReady, 1);
  auto* d = static_cast<RootTaskData*>(VelTaskGetTaskData(0));
  ASSERT_NE(d, nullptr);
  const VelHandle target = d->ctx.hRenderTarget;
  EXPECT_NE(target, 0u);
  EXPECT_EQ(VelRenderGetActive(), target);
  EXPECT_EQ(b3DRender, Vel3DIs()) << "the float rotations are pushed when VEL renders in 3D";
  EXPECT_NE(VelSpriteCreate(target, 4, 4, 0), 0u);
  EXPECT_EQ(VelHeadlessStep(16), 1);
  VelHeadlessFinish();
  EXPECT_EQ(VelRenderGetActive(), 0u);
  EXPECT_EQ(VelRenderTestSpriteCount(), 0) << "the target takes its sprites with it";
}

TEST_F(RenderTargetTest, AFailedTargetEndsTheStartWithRenderInitError) {
  // Fail each allocation of the start in turn until the render target's is reached.
  bool reached = false;
  char save[kAdvPathMax];
  std::memcpy(save, SaveFolderPath, sizeof save);
  for (int n = 1; n < 400 && !reached; ++n) {
    AdvStartupGlobalsReset();
    std::memcpy(SaveFolderPath, save, sizeof save);  // the reset clears it: system files would go to "/"
    InitVel(1280, 720, StartFunc);
    VelHeadlessFailAllocAt(n);
    VelHeadlessStart();
    VelHeadlessFailAllocAt(0);
    reached = Logged("render init error", 0);
    if (reached) {
      EXPECT_EQ(bEngineReady, 0);
      EXPECT_EQ(VelHeadlessStep(16), 0) << "the loop ends";
    }
    VelHeadlessFinish();
    VelUninit();
    vel_initialised_ = false;
    if (!reached) ClearLogs();  // earlier allocations fail with texts of their own
  }
  ExpectError("render init error");
  EXPECT_TRUE(reached);
}

}  // namespace
