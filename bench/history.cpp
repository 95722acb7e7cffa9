// The backlog: history_begin on a full log of 128 entries of three 30-character lines each (it
// measures every entry through the text layout, then builds the lines that fit a 1280 x 720
// view), and one history_set_top step (the view rebuilt one entry further back).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <vel/vel.h>
#include "engine/engine_context.h"
#include "text/history_view.h"
#include "text/history_write.h"
#include "vel/headless/control.h"

namespace {

struct Scene {
  EngineContext* ctx = nullptr;
  VelHandle render = 0;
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
  VelRenderSetActive(s.render);
  s.ctx = static_cast<EngineContext*>(std::calloc(1, sizeof(EngineContext)));
  MessageWindow& w = s.ctx->messageWindow;
  w.bInit = 1;
  w.nFontSize = 24;
  w.nRubySize = 12;
  w.nWidth = 960;
  w.nHeight = 150;
  w.dwColour = 0xFFFFFFFF;
  w.dwEdgeColour = 0xFF000000;
  VelFontSetFontSize(24);
  VelFontSetEffect(2);
  HistoryView& v = s.ctx->historyLog.view;
  v.rcView[2] = 1280;
  v.rcView[3] = 720;
  v.nLineGap = 16;
  v.nTextY = 30;
  v.dwLineColor = 0xFFFFFFFF;
  const std::string row = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。";  // 30
  const std::string text = row + "<br>" + row + "<br>" + row;
  for (int i = 0; i < kHistoryEntryCount; ++i) {
    AdvHistoryWrite(s.ctx, nullptr, kHistoryOpen);
    AdvHistoryWrite(s.ctx, i % 2 ? "Aki" : "Ren", kHistoryName);
    AdvHistoryWrite(s.ctx, text.c_str(), kHistoryText);
    AdvHistoryWrite(s.ctx, nullptr, kHistoryCommit);
  }
  // Warm the glyph cache as a game would have by the time its backlog opens.
  AdvHistoryViewOpen(s.ctx);
  AdvHistoryViewClose(s.ctx);
  return s;
}

void Done(Scene& s) {
  std::free(s.ctx);
  VelRenderUninit(s.render);
  VelUninit();
}

void BM_HistoryBegin(benchmark::State& state) {
  Scene s = Init();
  for (auto _ : state) {
    AdvHistoryViewOpen(s.ctx);
    state.PauseTiming();
    AdvHistoryViewClose(s.ctx);
    state.ResumeTiming();
  }
  state.counters["lines_built"] = s.ctx->historyLog.view.nLineCount;
  state.counters["per_entry"] =
      benchmark::Counter(kHistoryEntryCount, benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
  Done(s);
}
BENCHMARK(BM_HistoryBegin)->Unit(benchmark::kMillisecond);

void BM_HistorySetTopStep(benchmark::State& state) {
  Scene s = Init();
  AdvHistoryViewOpen(s.ctx);
  int top = 0;
  for (auto _ : state) {
    top = top == 0 ? 1 : 0;
    AdvHistoryViewBuild(s.ctx, top);
  }
  state.counters["lines_built"] = s.ctx->historyLog.view.nLineCount;
  AdvHistoryViewClose(s.ctx);
  Done(s);
}
BENCHMARK(BM_HistorySetTopStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
