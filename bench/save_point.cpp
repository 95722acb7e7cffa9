// Save points at 1280x720 with a typical state (filled memories and strings, a call stack of
// 8, a picture on screen): the take with a fresh screen capture, with the capture cached
// (several save points in one frame, as in a skip) and without one; the check; the restore.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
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
  }
  ~Scene() {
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

void BM_TakeFreshCapture(benchmark::State& state) {
  Scene& sc = TheScene();
  for (auto _ : state) {
    state.PauseTiming();
    VelHeadlessStep(16);  // a new presented frame: the capture cannot come from the cache
    state.ResumeTiming();
    benchmark::DoNotOptimize(AdvSavePointTake(sc.ctx(), 24));
  }
}
BENCHMARK(BM_TakeFreshCapture)->Unit(benchmark::kMicrosecond);

void BM_TakeCachedCapture(benchmark::State& state) {
  Scene& sc = TheScene();
  for (auto _ : state) benchmark::DoNotOptimize(AdvSavePointTake(sc.ctx(), 24));
}
BENCHMARK(BM_TakeCachedCapture)->Unit(benchmark::kMicrosecond);

void BM_TakeNoCapture(benchmark::State& state) {
  Scene& sc = TheScene();
  sc.ctx()->saveContext.bScreenCapture = 0;
  for (auto _ : state) benchmark::DoNotOptimize(AdvSavePointTake(sc.ctx(), 24));
  sc.ctx()->saveContext.bScreenCapture = 1;
}
BENCHMARK(BM_TakeNoCapture)->Unit(benchmark::kMicrosecond);

void BM_Check(benchmark::State& state) {
  Scene& sc = TheScene();
  AdvSavePointTake(sc.ctx(), 24);
  const SaveContext& s = sc.ctx()->saveContext;
  SnapshotError why{};
  for (auto _ : state) benchmark::DoNotOptimize(AdvSnapshotCheck(sc.ctx(), s.lpSnapshot, s.dwCursor, &why));
}
BENCHMARK(BM_Check)->Unit(benchmark::kMicrosecond);

// Check, engine reset and restore, as every load runs them.
void BM_Restore(benchmark::State& state) {
  Scene& sc = TheScene();
  AdvSavePointTake(sc.ctx(), 24);
  SaveContext& s = sc.ctx()->saveContext;
  for (auto _ : state) {
    s.dwLoadedSize = s.dwCursor;
    benchmark::DoNotOptimize(AdvSavePointLoad(sc.ctx()));
  }
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_scene.reset();
  return 0;
}
