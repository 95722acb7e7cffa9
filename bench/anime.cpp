// The .ani frame step with all 128 programs busy: each runs four parallel ops (move, scale,
// alpha, rotate) and waits in a loop, on objects with sprites. Ops are allocated when they
// start, never per tick: the heap is checked across the timed frames, which start none.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>
#include <vector>

#include <vel/vel.h>
#include "graphics/anime.h"
#include "graphics/graph_object.h"
#include "graphics/graph_object_update.h"
#include "tests/support/engine_harness.h"
#include "tools/ani/ani_asm.h"
#include "vel/headless/control.h"
#include "bench/bench_util.h"

namespace {

using bench_util::HeapInUse;
void Init() { bench_util::HeadlessInit(); }

void BM_AnimeFrame(benchmark::State& state) {
  sorvane_test::EngineHarness h;
  std::vector<uint8_t> code;
  std::string error;
  ani::Assemble("loop: move 300 -40 0 3600000\nscale 50 3600000\nalpha -100 3600000\nrotate 0 0 90 3600000\n"
                "wait 3600000\njump loop\n",
                &code, &error);
  VelHeadlessSetTime(1000);
  VelUpdateTime();
  for (int i = 0; i < kAniProgramCount; ++i) {
    GraphObject* o = AdvGraphObjectAlloc(2, i);
    o->hSprite = VelSpriteCreate(h.ctx()->hRenderTarget, 8, 8, 0);
    AdvAnimeLoadImage(code.data(), code.size(), "bench", o, 0);
    AdvAnimeStart(o->hAnime);
  }
  uint32_t now = 1000;
  const size_t heap_before = HeapInUse();
  for (auto _ : state) {
    now += 16;
    VelHeadlessSetTime(now);
    VelUpdateTime();
    AdvGraphObjectFrameClear();
    AdvAnimeFrameStep(0);
  }
  state.counters["heap_growth"] = static_cast<double>(HeapInUse() - heap_before);
  AdvAnimeReleaseAll();
}
BENCHMARK(BM_AnimeFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  VelUninit();
  return 0;
}
