// Per-frame cost of the button sets (16 groups of 128 registered buttons, the mouse over one)
// and of the foreground query over 2,000 sprites.
#include <benchmark/benchmark.h>

#include <vector>

#include <vel/vel.h>
#include "vel/headless/control.h"

namespace {

// Times the button update and the foreground query on scenes of overlapping sprites. Each
// benchmark brings VEL and this shared render target up, builds its sprites on it, runs the timed
// loop and takes both down again, because the library may call a benchmark function several times.
// Sprites can only be made between Init and Done.
VelHandle g_render = 0;

void Init() {
  VelHeadlessEnable(1);
  VelInitParams p;
  VelDefaultCreate(&p);
  p.nScreenWidth = p.nWindowWidth = 1280;
  p.nScreenHeight = p.nWindowHeight = 720;
  VelInit(&p);
  g_render = VelRenderInit();
  VelRenderSetActive(g_render);
}

void Done() {
  VelRenderUninit(g_render);
  VelUninit();
}

// The bitmap is three cells high and the rectangle shows the top one. Place, priority, scale and
// rotation follow from i alone, so every run gets the same scene: i = 77 lands at (449, 1) with
// priority 1027, both scaled and rotated.
VelHandle Sprite(int i, int w, int h) {
  VelHandle s = VelSpriteCreate(g_render, w, h * 3, 1000 + i % 50);
  VelSpritePaint(s, nullptr, 0xFF808080);
  VelRect r{0, 0, w, h};
  VelSpriteSetRect(s, &r);
  VelSpriteSetPos(s, static_cast<float>((i * 37) % 1200), static_cast<float>((i * 53) % 680), 0);
  if (i % 7 == 0) VelSpriteSetScale(s, 1.25f);
  if (i % 11 == 0) VelSpriteSetRotateEx(s, 0, 0, 15);
  VelSpriteViewCtrl(s, 1);
  return s;
}

void BM_ButtonSetsFrame(benchmark::State& state) {
  Init();
  std::vector<VelHandle> sets;
  for (int g = 0; g < 16; ++g) {
    VelHandle set = VelButtonCreateEx(0, 0, 0);
    for (int i = 0; i < 128; ++i) VelButtonEntry(set, Sprite(g * 128 + i, 80, 24));
    sets.push_back(set);
  }
  VelHeadlessMouseMove(640, 360);
  VelHeadlessStep(16);
  int x = 0;
  for (auto _ : state) {
    // Alternate the mouse so hovers and rows change as in play.
    VelCursorSetPos(600 + (x++ & 63), 360);
    VelHeadlessButtonSetsUpdate();
  }
  for (VelHandle s : sets) VelButtonRelease(s);
  Done();
}
BENCHMARK(BM_ButtonSetsFrame)->Unit(benchmark::kMicrosecond);

void BM_Foreground2000(benchmark::State& state) {
  Init();
  for (int i = 0; i < 2000; ++i) Sprite(i, 64, 48);
  int x = 0;
  for (auto _ : state) {
    // The query point sweeps x from 300 to 555, so the answer is not taken from one spot.
    benchmark::DoNotOptimize(VelSpriteGetForeground(300 + (x++ & 255), 300, 0));
  }
  Done();
}
BENCHMARK(BM_Foreground2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
