// The action runner with every line of every context busy (16 x 60 straight moves on 960
// objects with sprites), and the snapshot block of one full context (60 lines of 120 sections)
// written into and read from a save-point-sized buffer. Also the mask transition's pixel step
// at 1280 x 720 against a plain copy of its three images.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstring>
#include <memory>
#include <vector>

#include <vel/vel.h>
#include "engine/engine_context.h"
#include "graphics/action.h"
#include "graphics/action_frame.h"
#include "graphics/action_mask.h"
#include "graphics/graph_object.h"
#include "platform/byte_io.h"
#include "tests/support/engine_harness.h"
#include "vel/headless/control.h"
#include "bench/bench_util.h"

namespace {

// Times the action runner, the save and load of its state, and the mask pixel step, with the input
// built before each timed loop so that only the work itself is measured. The runner works on a
// live engine harness, while save and load use a bare manager filled by hand and pass its bytes
// through a buffer of this size. The mask benchmarks need neither and run on plain pixel vectors.
// main brings VEL up once before the benchmarks and takes it down after them.
constexpr size_t kSnapshotBytes = 2 * 1024 * 1024;

using bench_util::HeapInUse;
void Init() { bench_util::HeadlessInit(); }

void BM_ActionFrame(benchmark::State& state) {
  sorvane_test::EngineHarness h;
  EngineContext* ctx = h.ctx();
  ActionManager& m = ctx->actions;
  for (int c = 0; c < kActionContextCount; ++c) {
    // The append below is given a line but no context, so the context it fills has to be selected
    // here first.
    m.nActive = static_cast<uint32_t>(c);
    for (int l = 0; l < kActionLineCount; ++l) {
      const int n = c * kActionLineCount + l;  // objects 144.. (group images)
      GraphObject* o = AdvGraphObjectAlloc(2, n);
      o->hSprite = VelSpriteCreate(ctx->hRenderTarget, 8, 8, 0);
      ActionSection s{};
      s.nType = kActionStraight;
      // Splits n into a group and an image within it, 128 to a group: the last object, 959,
      // becomes group 7, image 63.
      s.dwParam[0] = static_cast<uint32_t>(AdvImageNoMake(n / 128, n % 128));
      s.dwParam[1] = 300;
      s.dwParam[2] = static_cast<uint32_t>(-40);
      s.dwParam[3] = 1;
      // Long enough that no section ends during the run, so every timed frame carries the same
      // load.
      s.dwTime = 0x40000000;
      AdvActionSectionAppend(ctx, static_cast<uint32_t>(l), s);
    }
    m.contexts[c].dwTime = 0x7FFFFFFF;
    m.contexts[c].nMode = kActionRun;
    ActionContextStart(&m.contexts[c]);
  }
  m.nActive = 0;
  AdvActionFrame(ctx);  // every section created
  // Read after the first frame, so what that frame allocates for new sections does not count as
  // growth.
  const size_t heap_before = HeapInUse();
  for (auto _ : state) {
    VelHeadlessAdvanceTime(16);
    VelUpdateTime();
    AdvActionFrame(ctx);  // the frame clear is not the runner's: its values simply add up here
  }
  const size_t heap_after = HeapInUse();
  state.counters["heap_bytes_grown"] = static_cast<double>(heap_after - heap_before);
  state.counters["lines"] = kActionContextCount * kActionLineCount;
  benchmark::DoNotOptimize(GraphObjectPool[144].b.nActPos[0]);
  AdvActionReleaseAll(ctx);
}
BENCHMARK(BM_ActionFrame)->Unit(benchmark::kMicrosecond);

// One context with every line full.
std::unique_ptr<ActionManager, void (*)(void*)> FullContext() {
  // calloc runs no constructor and leaves the other contexts zeroed, so only context 0 is busy.
  // Its memory must go back through free, hence the deleter.
  std::unique_ptr<ActionManager, void (*)(void*)> m(static_cast<ActionManager*>(std::calloc(1, sizeof(ActionManager))),
                                                    std::free);
  ActionContext& c = m->contexts[0];
  c.bRun = 1;
  c.nMode = kActionRun;
  c.dwTime = 5000;
  for (ActionLine& line : c.lines) {
    line.nCount = kActionSectionCount;
    for (int k = 0; k < kActionSectionCount; ++k) {
      line.sections[k].nType = kActionStraight;
      line.sections[k].dwParam[0] = 16;
      line.sections[k].dwParam[1] = static_cast<uint32_t>(k);
      line.sections[k].dwTime = 10;
    }
  }
  return m;
}

void BM_BlockSave(benchmark::State& state) {
  auto m = FullContext();
  std::vector<uint8_t> buf(kSnapshotBytes);
  size_t bytes = 0;
  for (auto _ : state) {
    // A new writer each pass starts again at the front of the same buffer, so bytes ends as the
    // size of one snapshot.
    platform::ByteWriter w(buf.data(), buf.size());
    AdvActionStateSave(w, *m);
    bytes = w.Pos();
    benchmark::DoNotOptimize(buf.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BlockSave)->Unit(benchmark::kMicrosecond);

void BM_BlockLoad(benchmark::State& state) {
  auto m = FullContext();
  std::vector<uint8_t> buf(kSnapshotBytes);
  platform::ByteWriter w(buf.data(), buf.size());
  AdvActionStateSave(w, *m);
  const size_t bytes = w.Pos();
  // The target is already full, so each load writes over existing sections instead of filling an
  // empty manager.
  auto into = FullContext();
  for (auto _ : state) {
    platform::ByteReader r(buf.data(), bytes);
    AdvActionStateLoad(r, *into);
    benchmark::DoNotOptimize(into->contexts[0].lines[59].nCount);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BlockLoad)->Unit(benchmark::kMicrosecond);

constexpr int kMaskW = 1280, kMaskH = 720;

struct MaskImages {
  std::vector<uint32_t> src, mask, dst;
  MaskImages() : src(kMaskW * kMaskH), mask(kMaskW * kMaskH), dst(kMaskW * kMaskH) {
    uint32_t r = 1;
    for (size_t i = 0; i < src.size(); ++i) {
      r = r * 1664525u + 1013904223u;
      // The top bit is forced on, so alpha lies between 128 and 255 and no source pixel is fully
      // transparent.
      src[i] = r | 0x80000000u;
      // A grey ramp along each row, with the level copied into all three colour bytes: x = 640
      // gives 640 * 255 / 1280 = 127, and the last column gives 254.
      mask[i] = 0xFF000000u | ((i % kMaskW) * 255 / kMaskW) * 0x010101u;
    }
  }
};

// One frame of the mask: the factor table at this frame's threshold, then the alpha walk.
void BM_MaskFrame(benchmark::State& state) {
  MaskImages im;
  uint32_t frame = 0;
  for (auto _ : state) {
    uint8_t weights[256];
    // The threshold goes back to 0 after 255, so a long run averages over all thresholds. The
    // table depends on it and is therefore rebuilt inside the timing.
    ActionMaskWeights(static_cast<uint8_t>(frame++ % 256), weights);
    ActionMaskApply(im.src.data(), kMaskW, im.mask.data(), kMaskW, im.dst.data(), kMaskW, kMaskW, kMaskH, weights,
                    false);
    benchmark::DoNotOptimize(im.dst.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MaskFrame)->Unit(benchmark::kMillisecond);

// The yardstick: copying the three images once.
void BM_MaskMemcpy(benchmark::State& state) {
  MaskImages im;
  std::vector<uint32_t> a(im.src.size()), b(im.src.size()), c(im.src.size());
  const size_t bytes = im.src.size() * sizeof(uint32_t);
  for (auto _ : state) {
    std::memcpy(a.data(), im.src.data(), bytes);
    std::memcpy(b.data(), im.mask.data(), bytes);
    std::memcpy(c.data(), im.dst.data(), bytes);
    benchmark::DoNotOptimize(c.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MaskMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  VelUninit();
  return 0;
}
