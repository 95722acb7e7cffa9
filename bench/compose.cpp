// Composition of typical scenes: 1280x720 (one core) and 1920x1080 with a full-screen rotated
// sprite (threads), against a plain copy of the frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include <vel/vel.h>
#include "vel/headless/control.h"
#include "vel/render/render_control.h"

namespace {

VelHandle g_render = 0;

void Init(int w, int h) {
  VelHeadlessEnable(1);
  VelInitParams p;
  VelDefaultCreate(&p);
  p.nScreenWidth = p.nWindowWidth = w;
  p.nScreenHeight = p.nWindowHeight = h;
  VelInit(&p);
  g_render = VelRenderInit();
  VelRenderSetActive(g_render);
}

void Done() {
  VelRenderUninit(g_render);
  VelUninit();
}

VelHandle Make(int w, int h, int priority, float x, float y, int kind, uint32_t seed) {
  VelHandle s = VelSpriteCreate(g_render, w, h, priority);
  uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
  std::mt19937 rng(seed);
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx) {
      uint32_t rgb = rng() & 0xFFFFFF, a = 255;
      if (kind == 1) {
        // A character: transparent outside an ellipse, a soft rim, opaque inside.
        double dx = (xx - w / 2.0) / (w / 2.0), dy = (yy - h / 2.0) / (h / 2.0), d = dx * dx + dy * dy;
        a = d > 1.0 ? 0 : d > 0.9 ? static_cast<uint32_t>((1.0 - d) * 2550) : 255;
      } else if (kind == 2) {
        a = (xx / 3 + yy / 5) % 3 == 0 ? 255 : 0;  // glyph-like coverage
      }
      px[static_cast<size_t>(yy) * w + xx] = a << 24 | rgb;
    }
  VelSpriteUnlock(s);
  VelSpriteSetPos(s, x, y, 0);
  VelSpriteViewCtrl(s, 1);
  return s;
}

// Background, three characters, the message window at 80 %, ten buttons, a few text sprites.
void BuildScene(int W, int H) {
  Make(W, H, 9000, 0, 0, 0, 1);
  for (int i = 0; i < 3; ++i) Make(600, 700, 5000 - i, static_cast<float>(i * (W - 600) / 2), static_cast<float>(H - 700), 1, 10 + i);
  VelHandle win = Make(1280, 240, 3000, static_cast<float>((W - 1280) / 2), static_cast<float>(H - 240), 0, 20);
  VelSpriteSetColor(win, 0xCCFFFFFF);
  for (int i = 0; i < 10; ++i) Make(200, 50, 2000, static_cast<float>(40 + (i % 5) * 240), static_cast<float>(20 + (i / 5) * 60), 1, 30 + i);
  for (int i = 0; i < 3; ++i) Make(1024, 32, 1000, static_cast<float>((W - 1280) / 2 + 100), static_cast<float>(H - 200 + i * 40), 2, 40 + i);
  Make(1024, 64, 1000, 100, static_cast<float>(H - 280), 2, 50);  // name box text
}

void BM_Compose720p(benchmark::State& state) {
  Init(1280, 720);
  VelRenderSetThreads(1);
  BuildScene(1280, 720);
  VelHeadlessCompose();  // builds the caches once
  for (auto _ : state) {
    VelHeadlessMarkScreenDirty();  // all of it, as after a screen effect
    VelHeadlessCompose();
    benchmark::ClobberMemory();
  }
  VelRenderSetThreads(0);
  Done();
}
BENCHMARK(BM_Compose720p)->Unit(benchmark::kMillisecond);

// The same scene with only a 48 x 48 click-wait icon moving a pixel a frame: its old and new
// boxes are recomposed, the rest of the frame stays.
void BM_Compose720pIconMoving(benchmark::State& state) {
  Init(1280, 720);
  VelRenderSetThreads(1);
  BuildScene(1280, 720);
  VelHandle icon = Make(48, 48, 900, 1180, 660, 1, 60);
  VelHeadlessCompose();
  float y = 660;
  for (auto _ : state) {
    y = y > 664 ? 660 : y + 1;
    VelSpriteSetPos(icon, 1180, y, 0);
    VelHeadlessCompose();
    benchmark::ClobberMemory();
  }
  VelRenderSetThreads(0);
  Done();
}
BENCHMARK(BM_Compose720pIconMoving)->Unit(benchmark::kMicrosecond);

void BM_Compose1080pRotated(benchmark::State& state) {
  Init(1920, 1080);
  VelRenderSetThreads(static_cast<int>(state.range(0)));
  BuildScene(1920, 1080);
  VelHandle rot = Make(1920, 1080, 500, 0, 0, 0, 99);
  VelSpriteSetRotateExFloat(rot, 0, 0, 7.5f);
  VelSpriteSetColor(rot, 0xB0FFFFFF);
  VelHeadlessCompose();
  for (auto _ : state) {
    VelHeadlessMarkScreenDirty();
    VelHeadlessCompose();
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = VelRenderGetThreads();
  VelRenderSetThreads(0);
  Done();
}
BENCHMARK(BM_Compose1080pRotated)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The floor: copying one frame's worth of pixels.
void BM_FrameMemcpy(benchmark::State& state) {
  size_t n = static_cast<size_t>(state.range(0)) * state.range(1);
  std::vector<uint32_t> a(n, 0x12345678), b(n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameMemcpy)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
