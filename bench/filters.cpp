// The pixel operations on a 1280x720 picture with alpha, beside a memcpy of the same bytes:
// box blurs, Gaussian blurs and a full-screen mix, on one core and with the row bands.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include <vel/vel.h>
#include "vel/headless/control.h"
#include "vel/render/render_control.h"

namespace {

constexpr int W = 1280, H = 720;
VelHandle g_render = 0;

void Init() {
  VelHeadlessEnable(1);
  VelInitParams p;
  VelDefaultCreate(&p);
  p.nScreenWidth = p.nWindowWidth = W;
  p.nScreenHeight = p.nWindowHeight = H;
  VelInit(&p);
  g_render = VelRenderInit();
  VelRenderSetActive(g_render);
}

void Done() {
  VelRenderUninit(g_render);
  VelUninit();
}

// Random colours; a third of the pixels opaque, a third clear, the rest in between.
VelHandle Picture(uint32_t seed) {
  VelHandle s = VelSpriteCreate(g_render, W, H, 0);
  uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
  std::mt19937 rng(seed);
  for (int i = 0; i < W * H; ++i) {
    const uint32_t r = rng();
    const uint32_t a = (r >> 24) % 3 == 0 ? 255 : (r >> 24) % 3 == 1 ? 0 : r >> 24;
    px[i] = a << 24 | (r & 0xFFFFFF);
  }
  VelSpriteUnlock(s);
  return s;
}

// range(0): threads (1 = one core, 0 = the machine's).
template <class Op>
void RunFilter(benchmark::State& state, Op op) {
  Init();
  VelRenderSetThreads(static_cast<int>(state.range(0)));
  VelHandle src = Picture(1), dst = Picture(2);
  for (auto _ : state) {
    op(dst, src);
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = VelRenderGetThreads();
  VelRenderSetThreads(0);
  Done();
}

void BM_BoxBlur8x8x1(benchmark::State& s) { RunFilter(s, [](VelHandle d, VelHandle src) { VelBoxBlurFilter(d, src, 8, 8, 1); }); }
void BM_BoxBlur8x8x3(benchmark::State& s) { RunFilter(s, [](VelHandle d, VelHandle src) { VelBoxBlurFilter(d, src, 8, 8, 3); }); }
void BM_Gaussian4(benchmark::State& s) { RunFilter(s, [](VelHandle d, VelHandle src) { VelGaussianBlurFilter(d, src, 4); }); }
void BM_Gaussian8(benchmark::State& s) { RunFilter(s, [](VelHandle d, VelHandle src) { VelGaussianBlurFilter(d, src, 8); }); }
void BM_Gaussian16(benchmark::State& s) { RunFilter(s, [](VelHandle d, VelHandle src) { VelGaussianBlurFilter(d, src, 16); }); }
void BM_MixFullScreen(benchmark::State& s) {
  RunFilter(s, [](VelHandle d, VelHandle src) { VelMixSpriteToSprite(d, 0, 0, W, H, src, 0, 0); });
}
BENCHMARK(BM_BoxBlur8x8x1)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxBlur8x8x3)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gaussian4)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gaussian8)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gaussian16)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixFullScreen)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor: copying the picture's 3.7 MB.
void BM_Memcpy720p(benchmark::State& state) {
  const size_t n = size_t(W) * H;
  std::vector<uint32_t> a(n, 0x12345678), b(n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy720p)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
