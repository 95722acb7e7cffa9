// The window and display commands run by sasm scripts on the real root task over the headless
// drivers: a game folder, system.dat's settings words beside the engine context, VEL's state
// read back through its own calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "engine/engine_context.h"
#include "engine/root_task.h"
#include "engine/startup/startup_globals.h"
#include "tests/support/game_folder.h"

namespace syswin_test {

class SystemWindow : public sorvane_test::GameFolderFixture {
 protected:
  void SetUp() override {
    AdvStartupGlobalsReset();
    GameFolderFixture::SetUp();
    ExpectError("[file open error]");  // the first start has no system.dat
  }
  void TearDown() override {
    if (started_) VelHeadlessFinish();
    started_ = false;
    VelHeadlessSetMonitors(nullptr, 0);
    VelDisableChangeWindowMode(0);
    VelWindowChangeEnable(1);
    VelWindowChangeMode(0);
    VelEffectEnable(1);
    VelCursorSetAutoHideTime(0);
    GameFolderFixture::TearDown();
  }

  // Assembles `decls` and a script that runs `body` once, then waits a frame at a time for
  // ever; starts the root task on VEL initialised with the 1280 x 720 defaults (adjusted by
  // `params`) and runs `frames` frames.
  void Play(const std::string& decls, const std::string& body, int frames = 2,
            const std::function<void(VelInitParams*)>& params = nullptr) {
    Assemble(".stamp 0x5EED\n.text t \"x\"\n" + decls + "\n" + body + "\nsyswin_idle:\n    call wait_frame\n    goto syswin_idle\n");
    VelInitParams p;
    VelDefaultCreate(&p);
    p.lpStartFunc = StartFunc;
    if (params) params(&p);
    ASSERT_EQ(VelInit(&p), 1);
    vel_initialised_ = true;
    ASSERT_EQ(VelHeadlessStart(), 1);
    started_ = true;
    ASSERT_NE(Root(), nullptr);
    Steps(frames);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) VelHeadlessStep(16);
  }
  RootTaskData* Root() { return static_cast<RootTaskData*>(VelTaskGetTaskData(0)); }
  int32_t R(int n) { return Root()->ctx.script.RegisterFile[n]; }
  int32_t T(int n) { return Root()->ctx.script.TempMemory[n]; }
  SystemSettings& S() { return Root()->settings; }

  bool started_ = false;
};

}  // namespace syswin_test
