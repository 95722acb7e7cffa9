// The root task: its block, the engine init, the system files it reads and applies at the
// start and saves at the end, and what a failed init leaves undone.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/root_task.h"
#include "engine/script/data_scramble.h"
#include "engine/startup/startup_globals.h"
#include "platform/file_io.h"
#include "tests/support/game_folder.h"

namespace {
int g_cursor_hide_ms = -1;
}  // namespace

// VEL keeps the cursor hide time to itself; this stand-in, which the engine's calls reach
// first, notes the value and passes it on.
void VelCursorSetAutoHideTime(int ms) {
  g_cursor_hide_ms = ms;
  using Real = void (*)(int);
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "_Z24VelCursorSetAutoHideTimei"));
  if (real) real(ms);
}

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::vector<uint8_t> v;
  platform::FileReadAll(path, &v);
  return v;
}

int32_t WordAt(const std::vector<uint8_t>& v, size_t offset) {
  int32_t w = 0;
  if (offset + 4 <= v.size()) std::memcpy(&w, v.data() + offset, 4);
  return w;
}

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
  // The debug views look at the variable memories themselves.
  const ScriptState& s = d->ctx.script;
  EXPECT_EQ(d->ctx.debugViews.lpUserMemory, s.UserMemory);
  EXPECT_EQ(d->ctx.debugViews.lpTempMemory, s.TempMemory);
  EXPECT_EQ(d->ctx.debugViews.lpSystemMemory, s.SystemMemory);
  EXPECT_EQ(d->ctx.debugViews.lpX, &s.X);
  EXPECT_EQ(d->ctx.debugViews.lpT, &s.T);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(VelHeadlessStep(16), 1);
  VelHeadlessFinish();
}

// What the game changed in SystemMemory and the access names reach system.dat and access.dat
// when the root task ends.
TEST_F(RootTask, UninitSavesSystemAndAccessData) {
  InitVel(1280, 720, StartFunc);
  ASSERT_EQ(VelHeadlessStart(), 1);
  auto* d = static_cast<RootTaskData*>(VelTaskGetTaskData(0));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(VelHeadlessStep(16), 1);
  d->ctx.script.SystemMemory[5] = 1234;
  AdvAccessNameEntry("EXTRA.PNG");
  EXPECT_FALSE(fs::exists(dir_ + "/save/access.dat"));
  VelHeadlessFinish();
  std::vector<uint8_t> system = ReadFile(dir_ + "/save/system.dat");
  EXPECT_EQ(WordAt(system, 3762 + 5 * 4), 1234);
  std::vector<uint8_t> access = ReadFile(dir_ + "/save/access.dat");
  ASSERT_EQ(access.size(), 33u);
  AdvDataDescramble(access.data(), access.size());
  EXPECT_STREQ(reinterpret_cast<const char*>(access.data()), "EXTRA.PNG");
  EXPECT_EQ(access[32], 3);
}

// The effects switch, the window mode and the cursor hide time stored in system.dat are handed
// to VEL when the root task starts.
TEST_F(RootTask, SystemDatSettingsAreApplied) {
  InitVel(1280, 720, StartFunc);
  ASSERT_EQ(VelHeadlessStart(), 1);
  VelHeadlessFinish();  // leaves a system.dat with the defaults
  std::vector<uint8_t> system = ReadFile(dir_ + "/save/system.dat");
  ASSERT_GT(system.size(), 42u);
  auto put = [&](size_t word, int32_t v) { std::memcpy(system.data() + 2 + 4 * word, &v, 4); };
  put(2, 1);     // window mode: full screen
  put(4, 0);     // effects off
  put(9, 2500);  // cursor hides after 2.5 s
  ASSERT_TRUE(platform::AtomicFileWrite(dir_ + "/save/system.dat", system.data(), system.size()));
  VelEffectEnable(1);
  VelWindowChangeMode(0);
  g_cursor_hide_ms = -1;
  ClearLogs();
  ASSERT_EQ(VelHeadlessStart(), 1);
  EXPECT_EQ(VelEffectEnableIs(), 0);
  EXPECT_EQ(VelCheckWindowMode(), 1);
  EXPECT_EQ(g_cursor_hide_ms, 2500);
  EXPECT_FALSE(Logged("[file open error]"));  // read, not made afresh
  VelHeadlessFinish();
  VelWindowChangeMode(0);
  VelEffectEnable(1);
  VelCursorSetAutoHideTime(0);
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
  EXPECT_FALSE(fs::exists(dir_ + "/save/access.dat"));  // a partial state is not saved
}

TEST_F(RootTask, NoBlockMeansNoStart) {
  InitVel(1280, 720, nullptr);
  VelHeadlessFailAllocAt(1);
  EXPECT_EQ(StartFunc(), 0);
  EXPECT_EQ(bEngineReady, 0);
}

}  // namespace
