// The last step of every engine frame: pushing the sums of every live graph object to its
// sprite. 200 objects with sprites (a busy scene) and the whole pool (2,183).
#include <benchmark/benchmark.h>

#include <vel/vel.h>
#include "graphics/graph_object.h"
#include "graphics/graph_object_update.h"
#include "vel/headless/control.h"

namespace {

VelHandle g_render = 0;

void Init() {
  VelHeadlessEnable(1);
  VelInitParams p;
  VelDefaultCreate(&p);
  VelInit(&p);
  g_render = VelRenderInit();
  VelRenderSetActive(g_render);
}

// Fills the pool from index 0 with objects whose every component moves a little, as actions,
// animations and shakes do.
void Fill(int count) {
  for (int i = 0; i < count; ++i) {
    const int range = i < 16 ? 0 : i < 144 ? 1 : 2;
    GraphObject* o = AdvGraphObjectAlloc(range, i - ImageKindBaseTable[range]);
    o->hSprite = VelSpriteCreate(g_render, 64, 64, i);
    o->a.nBasePos[0] = i;
    o->a.nLinkPos[1] = i / 2;
    o->b.nActPos[0] = 3;
    o->b.nShakeY = 1;
    o->a.nLinkColor[kColorA] = -16;
    o->b.nAniColor[kColorR] = 40;
    o->AniAccum.fScale = 0.25f;
    o->a.bClip = i & 1;
    o->a.rcBaseClip[2] = o->a.rcBaseClip[3] = 32;
  }
}

void Empty() {
  while (GraphObject* o = AdvGraphObjectFirst()) AdvGraphObjectRelease(o);
}

void BM_UpdateAll(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  Fill(count);
  for (auto _ : state) {
    AdvGraphObjectFrameClear();
    AdvGraphObjectUpdateAll();
  }
  // Seconds per object, shown in ns by the reporter's own scaling: rate inverted.
  state.counters["per_object"] = benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Empty();
}
BENCHMARK(BM_UpdateAll)->Arg(200)->Arg(2183)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  Init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  VelRenderUninit(g_render);
  VelUninit();
  return 0;
}
