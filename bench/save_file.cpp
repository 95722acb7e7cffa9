// Save files at 1280x720 with a typical held save point (filled memories and strings, a call
// stack of 8, the full history block, a 128 x 72 thumbnail): a save with the flushes to disk
// left out and with them, and the load of that slot to the restored, held-again state.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "platform/file_io.h"
#include "save/save_commands.h"
#include "save/save_file.h"
#include "save/save_point.h"
#include "tests/support/engine_harness.h"
#include <vel/vel.h>
#include "vel/headless/control.h"

namespace {

struct Scene {
  std::unique_ptr<sorvane_test::EngineHarness> h;
  Scene() {
    VelHeadlessEnable(1);
    VelInitParams p;
    VelDefaultCreate(&p);
    p.nScreenWidth = p.nWindowWidth = 1280;
    p.nScreenHeight = p.nWindowHeight = 720;
    VelInit(&p);
    h = std::make_unique<sorvane_test::EngineHarness>();
    EngineContext* ctx = h->ctx();
    h->LoadCode(std::vector<uint32_t>(256, 0x00010000u | kOpNop));
    AdvSaveContextInit(ctx);
    AdvScriptReset(ctx);
    VelHandle bg = VelSpriteCreate(ctx->hRenderTarget, 1280, 720, 9000);
    uint32_t* px = VelSpriteLock(bg, nullptr, nullptr);
    for (int i = 0; i < 1280 * 720; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    VelSpriteUnlock(bg);
    VelSpriteViewCtrl(bg, 1);
    VelHeadlessStep(16);
    ScriptState& s = ctx->script;
    for (int i = 0; i < kUserMemoryWords; ++i) s.UserMemory[i] = i * 3;
    ctx->callStack.nMemoryStackDepth = 4;
    for (auto& slot : ctx->stringVariables.szSlots) std::memset(slot, 'a', 200);
    s.nIntStackCount = 12;
    s.T = 20;
    for (int i = 0; i < 8; ++i) AdvDataEntryPush(ctx, 12 + 16 * i, kDataEntryGosub);
    char tmpl[] = "/tmp/sorvane_bench_save_XXXXXX";
    folder = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    AdvStrCopy(SaveFolderPath, kAdvPathMax, folder.c_str());
    AdvSavePointTake(ctx, 24);
  }
  std::string folder;
  ~Scene() {
    std::error_code ec;
    if (folder != "/tmp") std::filesystem::remove_all(folder, ec);
    AdvScriptReset(h->ctx());
    AdvSaveContextUninit(h->ctx());
    h.reset();
    VelUninit();  // joins VEL's work thread before the program ends
  }
  EngineContext* ctx() { return h->ctx(); }
};

std::unique_ptr<Scene> g_scene;

Scene& TheScene() {
  if (!g_scene) g_scene = std::make_unique<Scene>();
  return *g_scene;
}

int NoSync(int) { return 0; }

void BM_SaveWithoutFlush(benchmark::State& state) {
  Scene& sc = TheScene();
  platform::FileIoSeam seam = platform::FileIoSystemSeam();
  seam.sync = NoSync;
  platform::FileIoSeamSet(&seam);
  const std::string path = AdvSaveSlotPath(3, false);
  for (auto _ : state) benchmark::DoNotOptimize(AdvSaveFileWrite(sc.ctx(), path.c_str()));
  platform::FileIoSeamSet(nullptr);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * sc.ctx()->saveContext.dwCursor);
}
BENCHMARK(BM_SaveWithoutFlush)->Unit(benchmark::kMicrosecond);

void BM_SaveWithFlush(benchmark::State& state) {
  Scene& sc = TheScene();
  const std::string path = AdvSaveSlotPath(4, false);
  for (auto _ : state) benchmark::DoNotOptimize(AdvSaveFileWrite(sc.ctx(), path.c_str()));
}
BENCHMARK(BM_SaveWithFlush)->Unit(benchmark::kMicrosecond);

// Read, check, reset, restore, held again (a new take with its capture), input blocked.
void BM_Load(benchmark::State& state) {
  Scene& sc = TheScene();
  AdvSaveFileWrite(sc.ctx(), AdvSaveSlotPath(3, false).c_str());
  for (auto _ : state) {
    state.PauseTiming();
    VelHeadlessStep(16);
    state.ResumeTiming();
    benchmark::DoNotOptimize(AdvSaveLoad(sc.ctx(), 3));
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_scene.reset();
  return 0;
}
