// Save files at 1280x720 with a typical held save point (filled memories and strings, a call
// stack of 8, the full history block, a 128 x 72 thumbnail): a save with the flushes to disk
// left out and with them, and the load of that slot to the restored, held-again state; the same
// for a history save and history_load.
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
#include "platform/native_path.h"
#include "save/history_save.h"
#include "save/save_commands.h"
#include "save/save_file.h"
#include "save/save_point.h"
#include "tests/support/engine_harness.h"
#include <vel/vel.h>
#include "vel/headless/control.h"
#include "bench/save_scene.h"

namespace {

// The save scene with a save folder of its own and a save point held.
struct Scene : SaveScene {
  std::string folder;
  Scene() {
    char tmpl[] = "/tmp/sorvane_bench_save_XXXXXX";
    folder = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    AdvStrCopy(SaveFolderPath, kAdvPathMax, folder.c_str());
    AdvSavePointTake(ctx(), 24);
  }
  ~Scene() {
    std::error_code ec;
    if (folder != "/tmp") std::filesystem::remove_all(folder, ec);
  }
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

// A history save of the held point: a new numbered file each time (removed untimed), with the
// flushes left out and with them.
void HistorySaves(benchmark::State& state, bool flush) {
  Scene& sc = TheScene();
  platform::FileIoSeam seam = platform::FileIoSystemSeam();
  seam.sync = NoSync;
  if (!flush) platform::FileIoSeamSet(&seam);
  sc.ctx()->words.bFaceBtnEnable = 1;
  for (auto _ : state) {
    AdvHistorySave(sc.ctx());
    state.PauseTiming();
    const uint32_t n = static_cast<uint32_t>(sc.ctx()->script.SystemMemory[kSystemWordHistoryCounter]);
    std::filesystem::remove(platform::NativePathFromCp932(AdvHistorySavePath(n)));
    state.ResumeTiming();
  }
  platform::FileIoSeamSet(nullptr);
  sc.ctx()->words.bFaceBtnEnable = 0;
}
void BM_HistorySaveWithoutFlush(benchmark::State& state) { HistorySaves(state, false); }
BENCHMARK(BM_HistorySaveWithoutFlush)->Unit(benchmark::kMicrosecond)->Iterations(300);
void BM_HistorySaveWithFlush(benchmark::State& state) { HistorySaves(state, true); }
BENCHMARK(BM_HistorySaveWithFlush)->Unit(benchmark::kMicrosecond)->Iterations(100);

// history_load: read, check, reset, restore, held again, input blocked.
void BM_HistoryLoad(benchmark::State& state) {
  Scene& sc = TheScene();
  sc.ctx()->words.bFaceBtnEnable = 1;
  AdvHistorySave(sc.ctx());
  sc.ctx()->words.bFaceBtnEnable = 0;
  const int32_t n = sc.ctx()->script.SystemMemory[kSystemWordHistoryCounter];
  for (auto _ : state) {
    state.PauseTiming();
    VelHeadlessStep(16);
    state.ResumeTiming();
    benchmark::DoNotOptimize(AdvHistoryLoad(sc.ctx(), n));
  }
}
BENCHMARK(BM_HistoryLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_scene.reset();
  return 0;
}
