// Screen effects at 1280x720: a background, 255 flakes (32 x 32 cells), 127 petals and a screen
// raster at layer 10. The compose per frame, the effect step (which must allocate nothing), and
// the raster's row shift against a plain frame copy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_util.h"
#include "engine/engine_context.h"
#include "engine/startup/startup_globals.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include "graphics/screen_effect.h"
#include "graphics/screen_effect_update.h"
#include "tests/graphics/image_files.h"
#include "tests/support/engine_harness.h"
#include "vel/effect/raster_control.h"
#include "vel/file/file_control.h"

namespace {

// Times screen effects on one shared scene, and the raster's row shift and a frame copy on buffers
// of their own. The scene is built when a benchmark first asks for it and then kept, so the
// effects run on from one benchmark to the next instead of starting over. Its constructor also
// brings VEL up, which is why main has no setup of its own and only takes things down at the end.
constexpr int kW = 1280, kH = 720;

// Builds an image file in memory: a header describing the grid of square cells, followed directly
// by a PNG of one colour. The cell count is columns times rows, so 256 x 64 with cells of 32 gives
// 8 * 2 = 16.
std::vector<uint8_t> CellKrx(int w, int h, int cell, uint32_t argb) {
  vel::krx::Header hd = vel::krx::DefaultHeader();
  hd.width = static_cast<uint16_t>(w);
  hd.height = static_cast<uint16_t>(h);
  hd.cell_w = hd.cell_h = static_cast<uint16_t>(cell);
  hd.cell_count = static_cast<uint16_t>((w / cell) * (h / cell));
  platform::ByteWriter o;
  vel::krx::HeaderLayout(o, hd);
  std::vector<uint8_t> png = graphics_test::Png(w, h, argb);
  o.Bytes(png.data(), png.size());
  return o.Take();
}

struct Scene {
  sorvane_test::EngineHarness* h = nullptr;
  EngineContext* ctx = nullptr;
  std::string dir;

  // The order matters: VEL and its render target come before any sprite, and the image files are
  // written and their folder set before the effects that use them start. The harness supplies the
  // context and the symbols the effects are started with.
  Scene() {
    VelHeadlessEnable(1);
    VelInitParams p;
    VelDefaultCreate(&p);
    p.nScreenWidth = p.nWindowWidth = kW;
    p.nScreenHeight = p.nWindowHeight = kH;
    VelInit(&p);
    VelRenderSetActive(VelRenderInit());
    ScreenWidth = kW;
    ScreenHeight = kH;
    dir = (std::filesystem::temp_directory_path() / "sorvane_bench_effects").string();
    // Has to come before Write, since fopen does not create missing folders.
    std::filesystem::create_directories(dir + "/data");
    Write("snow.krx", CellKrx(96, 32, 32, 0xE0FFFFFF));
    Write("petals.krx", CellKrx(256, 64, 32, 0xD0FFB0C0));
    VelFileSetProgramFolder(dir.c_str());
    VelSystemPathSet("data");
    h = new sorvane_test::EngineHarness();
    h->Assemble(".file snow \"snow\"\n.file petals \"petals\"\nstart:\n    end\n");
    ctx = h->ctx();
    GraphObject* bg = AdvGraphObjectAlloc(1, 0);
    bg->hSprite = VelSpriteCreate(VelRenderGetActive(), kW, kH, AdvLayerPriorityGet(ctx, 0));
    uint32_t* px = VelSpriteLock(bg->hSprite, nullptr, nullptr);
    // Multiplying wraps in 32 bits and scatters the index; the shift binds tighter than the or, so
    // the top 24 bits become the colour under full alpha. For i = 1 the pixel is 0xFF9E3779.
    for (int i = 0; i < kW * kH; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u) >> 8;
    VelSpriteUnlock(bg->hSprite);
    VelSpriteViewCtrl(bg->hSprite, 1);
    ctx->layers[0].lpImage = bg;
    AdvSnowStart(ctx, h->Symbol("snow"), 0, 80, 255);
    AdvSakuraStart(ctx, h->Symbol("petals"), 0, 40, 127);
    AdvRasterStart(ctx, RasterArgs{10, 800, 4, 1200});
  }
  void Write(const std::string& name, const std::vector<uint8_t>& b) {
    FILE* f = std::fopen((dir + "/data/" + name).c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
  }
};

// A static local is built once, on the first call, so repeated calls of a benchmark function do
// not set the scene up again.
Scene& S() {
  static Scene s;
  return s;
}

void BM_ComposeFrame(benchmark::State& state) {
  Scene& s = S();
  for (auto _ : state) {
    VelHeadlessAdvanceTime(16);
    VelUpdateTime();
    AdvEffectUpdate(s.ctx);
    VelHeadlessCompose();
  }
  state.SetLabel("background, 255 flakes, 127 petals, screen raster at layer 10 (step + compose)");
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond);

// The same step as in BM_ComposeFrame without the compose, so the two times show what each part
// costs.
void BM_EffectStep(benchmark::State& state) {
  Scene& s = S();
  const size_t before = bench_util::HeapInUse();
  for (auto _ : state) {
    VelHeadlessAdvanceTime(16);
    VelUpdateTime();
    benchmark::DoNotOptimize(AdvEffectUpdate(s.ctx));
  }
  const size_t after = bench_util::HeapInUse();
  // The sizes are unsigned, so a heap that shrank is reported as 0 instead of wrapping to a huge
  // number.
  state.counters["heap_growth_bytes"] = static_cast<double>(after > before ? after - before : 0);
}
BENCHMARK(BM_EffectStep)->Unit(benchmark::kMicrosecond);

void BM_RasterRowShift(benchmark::State& state) {
  std::vector<uint32_t> px(static_cast<size_t>(kW) * kH, 0xFF336699u);
  double phase = 0;
  for (auto _ : state) {
    VelRasterTestShiftRows(px.data(), kW, kH, 8.0f, 0.04f, phase);
    // Moves the wave on, so successive passes do not all shift the rows by the same amounts.
    phase += 0.1;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RasterRowShift)->Unit(benchmark::kMicrosecond);

void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<uint32_t> a(static_cast<size_t>(kW) * kH, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // If a filter skipped both scene benchmarks, this call builds the scene, so the teardown below
  // always has one to work on.
  Scene& s = S();
  // Effects and background go first because they are reached through the context, which belongs to
  // the harness deleted after them.
  AdvEffectClear(s.ctx);
  AdvGraphObjectRelease(s.ctx->layers[0].lpImage);
  s.ctx->layers[0].lpImage = nullptr;
  delete s.h;
  VelSystemPathClear();
  VelFileSetProgramFolder(nullptr);
  VelUninit();  // joins VEL's threads before the program ends
  return 0;
}
