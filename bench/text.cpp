// A text line as the message window draws it: three lines of 30 full-width characters at 24 px
// with a thin edge, a ruby group and a colour tag, laid out and drawn into a 1024 x 256 sprite.
// Warm: the glyph cache holds every glyph; cold: the cache is emptied before each layout.
#include <benchmark/benchmark.h>

#include <time.h>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <string>

#include <vel/vel.h>
#include "engine/engine_context.h"
#include "text/message_window_state.h"
#include "text/text_layout.h"
#include "text/text_reveal.h"
#include "vel/headless/control.h"

namespace {

struct Scene {
  EngineContext* ctx = nullptr;
  VelHandle render = 0, sprite = 0;
  TextRevealMask mask{};
  std::string text;
  int glyphs = 0;
};

Scene Init() {
  Scene s;
  VelHeadlessEnable(1);
  VelInitParams p;
  VelDefaultCreate(&p);
  p.nScreenWidth = p.nWindowWidth = 1280;
  p.nScreenHeight = p.nWindowHeight = 720;
  VelInit(&p);
  s.render = VelRenderInit();
  s.sprite = VelSpriteCreate(s.render, 1024, 256, 10);
  s.ctx = static_cast<EngineContext*>(std::calloc(1, sizeof(EngineContext)));
  s.mask.nStride = 1032;
  VelFontSetFontSize(24);
  VelFontSetEffect(2);
  const std::string row = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。";  // 30
  s.text = "<rわがはい>吾輩</r>" + row.substr(4) + "<br>" + "<c#FF4040>何でも</c>" + row.substr(6) + "<br>" + row;
  s.glyphs = 90 + 4;  // and the ruby reading
  return s;
}

void Done(Scene& s) {
  std::free(s.ctx);
  VelRenderUninit(s.render);
  VelUninit();
}

void Layout(Scene& s) {
  uint32_t pair[2] = {0xFFFFFFFF, 0xFF000000};
  VelSpritePaint(s.sprite, nullptr, 0);
  int32_t x = 0, y = 0;
  int32_t r = AdvTextLayout(s.ctx, s.sprite, s.text.c_str(), &x, &y, 1000, 256, 24, 12, pair, &s.mask);
  benchmark::DoNotOptimize(r);
}

void BM_TextLinesWarm(benchmark::State& state) {
  Scene s = Init();
  Layout(s);  // fills the cache
  for (auto _ : state) Layout(s);
  state.counters["ns_per_glyph"] =
      benchmark::Counter(static_cast<double>(s.glyphs), benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
  state.counters["glyphs"] = s.glyphs;
  Done(s);
}
BENCHMARK(BM_TextLinesWarm)->Unit(benchmark::kMicrosecond);

void BM_TextLinesCold(benchmark::State& state) {
  Scene s = Init();
  Layout(s);  // the faces are resolved once, as after start-up
  for (auto _ : state) {
    VelFontUnload();  // empties the glyph cache
    Layout(s);
  }
  state.counters["ns_per_glyph"] =
      benchmark::Counter(static_cast<double>(s.glyphs), benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
  Done(s);
}
BENCHMARK(BM_TextLinesCold)->Unit(benchmark::kMicrosecond);

// A whole line as the text command draws it (warm cache): the name into the 64-row name
// sprite, the three-line text into the text sprite with its reveal record, then the prepare
// that hides it. Budget: 1 ms.
void BM_TextLineWhole(benchmark::State& state) {
  Scene s = Init();
  TextRevealBufferFree(&s.mask);
  TextRevealBufferAlloc(1024, 256, 24, 12, &s.mask);
  const VelHandle name = VelSpriteCreate(s.render, 1024, 64, 10);
  uint32_t pair[2] = {0xFFFFFFFF, 0xFF000000};
  Layout(s);
  for (auto _ : state) {
    VelSpritePaint(name, nullptr, 0);
    int32_t nx = 0, ny = 2;
    AdvTextLayout(s.ctx, name, "Aki", &nx, &ny, 1024, 64, 24, 0, pair, nullptr);
    VelSpritePaint(s.sprite, nullptr, 0);
    GlyphRectListClear(&LineGlyphRects);
    int32_t x = 0, y = 0;
    benchmark::DoNotOptimize(AdvTextLayout(s.ctx, s.sprite, s.text.c_str(), &x, &y, 1000, 256, 24, 12, pair, &s.mask));
    TextRevealPrepare(s.ctx, s.sprite, &s.mask);
  }
  VelSpriteRelease(s.render, name);
  TextRevealBufferFree(&s.mask);
  Done(s);
}
BENCHMARK(BM_TextLineWhole)->Unit(benchmark::kMicrosecond);

// One frame of the reveal on the window's 1024 x 256 planes, the threshold mid-page; reported
// with the time of a memcpy of the sprite's pixels as the ratio "x_memcpy". Budget: 0.25 ms.
void BM_TextRevealApply(benchmark::State& state) {
  Scene s = Init();
  TextRevealBufferFree(&s.mask);
  TextRevealBufferAlloc(1016, 256, 24, 12, &s.mask);
  Layout(s);
  TextRevealPrepare(s.ctx, s.sprite, &s.mask);
  const int32_t t = state.range(0) ? s.mask.nStride + 500 : 0;
  std::vector<uint32_t> copy(1024 * 256);
  const uint32_t* px = VelSpriteLock(s.sprite, nullptr, nullptr);
  VelSpriteUnlock(s.sprite);
  timespec a{}, b{};
  clock_gettime(CLOCK_MONOTONIC, &a);
  for (int i = 0; i < 200; ++i) {
    std::memcpy(copy.data(), px, copy.size() * 4);
    benchmark::ClobberMemory();
  }
  clock_gettime(CLOCK_MONOTONIC, &b);
  const double memcpyNs = ((b.tv_sec - a.tv_sec) * 1e9 + static_cast<double>(b.tv_nsec - a.tv_nsec)) / 200.0;
  for (auto _ : state) TextRevealApply(s.sprite, &s.mask, t);
  state.counters["memcpy_ns"] = memcpyNs;
  state.counters["x_memcpy"] = benchmark::Counter(memcpyNs * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                      benchmark::Counter::kInvert);
  TextRevealBufferFree(&s.mask);
  Done(s);
}
BENCHMARK(BM_TextRevealApply)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The glyph modes: 1 = type 1 (each glyph whole), 2 = the column fill (type 0, fade off).
void ModeSet(int64_t mode) { TextRevealMode = mode == 1 ? TextRevealModeState{1, 1, 0} : TextRevealModeState{0, 0, 0}; }

// The prepare alone for a full three-line page in a glyph mode.
void BM_TextRevealPrepareMode(benchmark::State& state) {
  Scene s = Init();
  ModeSet(state.range(0));
  TextRevealBufferFree(&s.mask);
  TextRevealBufferAlloc(1024, 256, 24, 12, &s.mask);
  Layout(s);
  for (auto _ : state) TextRevealPrepare(s.ctx, s.sprite, &s.mask);
  TextRevealMode = {0, 1, 0};
  TextRevealBufferFree(&s.mask);
  Done(s);
}
BENCHMARK(BM_TextRevealPrepareMode)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Layout plus prepare of the page in a glyph mode (warm cache). Budget: 1 ms.
void BM_TextLineMode(benchmark::State& state) {
  Scene s = Init();
  ModeSet(state.range(0));
  TextRevealBufferFree(&s.mask);
  TextRevealBufferAlloc(1024, 256, 24, 12, &s.mask);
  Layout(s);
  for (auto _ : state) {
    Layout(s);
    TextRevealPrepare(s.ctx, s.sprite, &s.mask);
  }
  TextRevealMode = {0, 1, 0};
  TextRevealBufferFree(&s.mask);
  Done(s);
}
BENCHMARK(BM_TextLineMode)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One reveal frame in a glyph mode, the threshold half through the page's glyphs.
void BM_TextRevealApplyMode(benchmark::State& state) {
  Scene s = Init();
  ModeSet(state.range(0));
  TextRevealBufferFree(&s.mask);
  TextRevealBufferAlloc(1016, 256, 24, 12, &s.mask);
  uint32_t pair[2] = {0xFFFFFFFF, 0xFF000000};
  VelSpritePaint(s.sprite, nullptr, 0);
  int32_t x = 0, y = 0;
  const int32_t len = AdvTextLayout(s.ctx, s.sprite, s.text.c_str(), &x, &y, 1000, 256, 24, 12, pair, &s.mask);
  TextRevealPrepare(s.ctx, s.sprite, &s.mask);
  for (auto _ : state) TextRevealApply(s.sprite, &s.mask, len / 2);
  TextRevealMode = {0, 1, 0};
  TextRevealBufferFree(&s.mask);
  Done(s);
}
BENCHMARK(BM_TextRevealApplyMode)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
