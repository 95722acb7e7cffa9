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
#include "bench/save_scene.h"

namespace {

using Scene = SaveScene;

std::unique_ptr<Scene> g_scene;

Scene& TheScene() {
  if (!g_scene) g_scene = std::make_unique<Scene>();
  return *g_scene;
}

void BM_TakeFreshCapture(benchmark::State& state) {
  Scene& sc = TheScene();
  for (auto _ : state) {
    state.PauseTiming();
    VelHeadlessMarkScreenDirty();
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
