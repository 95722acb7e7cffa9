// sp_set followed by sp_cls on one layer (each with the run that applies it): under a scene
// skip, where only size-only sprites are made, and in normal play with a 400x600 PNG decoded.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <vel/vel.h>
#include "engine/engine_context.h"
#include "engine/script/interpreter.h"
#include "graphics/display_queue.h"
#include "graphics/sprite_commands.h"
#include "tests/support/engine_harness.h"
#include "vel/file/file_control.h"
#include "vel/headless/control.h"
#include "vel/render/render_control.h"

namespace {

std::string g_dir;
std::unique_ptr<sorvane_test::EngineHarness> g_harness;

void Init() {
  if (g_harness) return;
  VelHeadlessEnable(1);
  VelInitParams p;
  VelDefaultCreate(&p);
  p.nScreenWidth = 1280;
  p.nScreenHeight = 720;
  VelInit(&p);
  char tmpl[] = "/tmp/bench_placement_XXXXXX";
  g_dir = mkdtemp(tmpl);
  std::filesystem::create_directories(g_dir + "/data");
  std::vector<uint32_t> px(400 * 600, 0xFF3060A0);
  std::vector<uint8_t> png(VelImageTestEncodePng(px.data(), 400, 600, nullptr, 0));
  VelImageTestEncodePng(px.data(), 400, 600, png.data(), png.size());
  FILE* f = std::fopen((g_dir + "/data/chara.png").c_str(), "wb");
  std::fwrite(png.data(), 1, png.size(), f);
  std::fclose(f);
  // A game's data folder is old: a folder changed within the last seconds is indexed again on
  // every miss, which would measure the file system instead.
  const auto old = std::filesystem::file_time_type::clock::now() - std::filesystem::file_time_type::duration(3600LL * 1000000000LL);
  std::filesystem::last_write_time(g_dir + "/data", old);
  std::filesystem::last_write_time(g_dir, old);
  VelFileSetProgramFolder(g_dir.c_str());
  VelSystemPathSet("data");
  g_harness = std::make_unique<sorvane_test::EngineHarness>();
  g_harness->Assemble(".file chara \"chara\"\n    nop\n");
}

void Pair(EngineContext* ctx, int32_t file) {
  // Pushed last argument first: the handlers pop in script order.
  AdvStackPush(ctx, 2);
  AdvStackPush(ctx, 10);
  AdvStackPush(ctx, 5);
  AdvStackPush(ctx, file);
  AdvCmdSpSet(ctx);
  AdvDisplayQueueRun(ctx);
  AdvStackPush(ctx, 5);
  AdvCmdSpCls(ctx);
  AdvDisplayQueueRun(ctx);
}

void BM_SetCls(benchmark::State& state) {
  Init();
  EngineContext* ctx = g_harness->ctx();
  const int32_t file = static_cast<int32_t>(g_harness->Symbol("chara"));
  ctx->words.dwSceneSkip = state.range(0) != 0 ? 1 : 0;
  for (auto _ : state) Pair(ctx, file);
  ctx->words.dwSceneSkip = 0;
  if (VelRenderTestSpriteCount() != 0) state.SkipWithError("a sprite was left behind");
}
BENCHMARK(BM_SetCls)->ArgName("skip")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_harness.reset();
  if (!g_dir.empty()) {
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    VelUninit();
    std::filesystem::remove_all(g_dir);
  }
  return 0;
}
