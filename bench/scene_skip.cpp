// Scene skip through 2,000 read lines in one frame on a headless 1280x720 engine: every line
// takes its save point and nothing is drawn (the run never yields until the last line). Lines
// per second, and the save points' share: the same 2,000 save points taken on their own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "engine/system/system_data.h"
#include "save/save_point.h"
#include "tests/support/engine_harness.h"
#include <vel/vel.h>
#include "vel/headless/control.h"

namespace {

constexpr int kLines = 2000;

struct SkipScene {
  std::unique_ptr<sorvane_test::EngineHarness> h;
  std::vector<uint8_t> marks = std::vector<uint8_t>(kLines / 8 + 64, 0xFF);  // every line read
  SystemFileRecords files{};
  SkipScene() {
    VelHeadlessEnable(1);
    VelInitParams p;
    VelDefaultCreate(&p);
    p.nScreenWidth = p.nWindowWidth = 1280;
    p.nScreenHeight = p.nWindowHeight = 720;
    VelInit(&p);
    AdvCommandRegisterAll();
    files.lpReadFlagBitmap = marks.data();
    files.dwReadFlagBitmapSize = static_cast<uint32_t>(marks.size());
    AdvSystemFilesBind(&files);
    h = std::make_unique<sorvane_test::EngineHarness>();
    // sasm reads UTF-8; this file's plain literals are CP932.
    const std::string body = reinterpret_cast<const char*>(u8"吾輩は猫である。名前はまだ無い。その");
    std::string src;
    for (int i = 0; i < kLines; ++i)
      src += ".text line" + std::to_string(i) + " \"" + body + std::to_string(i) + "\"\n";
    src += "    call text_init(24, 176, 574, 940, 100, 172, 524, 12)\n    call _text_show(0)\n";
    src += "    call scene_skip(1)\n";
    for (int i = 0; i < kLines; ++i) {
      if (i == kLines - 1) src += "last_line:\n";
      src += "    call text(0x0FFFFFFF, 0x0FFFFFFF, line" + std::to_string(i) + ", 0)\n";
    }
    // The end: a wait loop here would spin under the skip until the watchdog stops it.
    src += "    mov r1, 1\n    end\n";
    h->Assemble(src);
    AdvSaveContextInit(ctx());
    lastLinePc = ctx()->script.runner.dwCodeBase +
                 AdvLabelOffsetGet(ctx(), static_cast<int32_t>(h->Symbol("last_line")));
  }
  uint32_t lastLinePc = 0;
  ~SkipScene() {
    AdvScriptReset(ctx());
    AdvSaveContextUninit(ctx());
    h.reset();
    AdvSystemFilesBind(nullptr);
    VelUninit();
  }
  EngineContext* ctx() { return h->ctx(); }
  // From the start: the whole skip runs inside this one run.
  void Restart() {
    AdvScriptReset(ctx());
    ctx()->script.runner.dwPc = ctx()->script.runner.dwCodeBase;
    ctx()->script.RegisterFile[1] = 0;
  }
};

std::unique_ptr<SkipScene> g_scene;
SkipScene& TheScene() {
  if (!g_scene) g_scene = std::make_unique<SkipScene>();
  return *g_scene;
}

void BM_SceneSkip2000ReadLines(benchmark::State& state) {
  SkipScene& sc = TheScene();
  for (auto _ : state) {
    state.PauseTiming();
    sc.Restart();
    state.ResumeTiming();
    sc.h->Run();
  }
  if (sc.ctx()->script.RegisterFile[1] != 1) state.SkipWithError("the skip did not reach the end in one run");
  // The last line's save point is held: the skip took one at each line to the end.
  if (sc.ctx()->saveContext.dwSavePointPc < sc.lastLinePc) state.SkipWithError("the last line took no save point");
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(kLines) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneSkip2000ReadLines)->Unit(benchmark::kMillisecond);

// The save points alone, as many as the skip takes: their share of the skip's time.
void BM_SavePoints2000(benchmark::State& state) {
  SkipScene& sc = TheScene();
  for (auto _ : state)
    for (int i = 0; i < kLines; ++i) benchmark::DoNotOptimize(AdvSavePointTake(sc.ctx(), 24));
}
BENCHMARK(BM_SavePoints2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  g_scene.reset();
  return 0;
}
