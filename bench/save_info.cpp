// A load page of ten slots at 1280x720 with 128 x 72 thumbnails, the files in the page cache:
// each slot's thumbnail, title, date, time and save text, timed up to the queued commands (the
// run that shows them is the frame's). Per command and per page.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/save_scene.h"
#include "engine/startup/startup_globals.h"
#include "graphics/display_queue.h"
#include "graphics/graph_object.h"
#include "graphics/layer.h"
#include "save/save_commands.h"
#include "save/save_file.h"
#include "engine/strings/string_variable_state.h"

namespace {

constexpr int kSlots = 10;

struct Page : SaveScene {
  std::string folder;
  Page() {
    char tmpl[] = "/tmp/sorvane_bench_info_XXXXXX";
    folder = ::mkdtemp(tmpl) ? tmpl : "/tmp";
    AdvStrCopy(SaveFolderPath, kAdvPathMax, folder.c_str());
    SaveContext& s = ctx()->saveContext;
    std::strcpy(s.szSaveText, "Aki: good morning. The sky is clear today; it looks like a special day.");
    s.wFontSize = 20;
    s.nTextBoxWidth = 300;
    s.nTextBoxHeight = 60;
    // The title from a string slot (the scene's slots hold 200 letters; this one a short title).
    std::strcpy(ctx()->stringVariables.szSlots[0], "Chapter 1: Morning");
    s.dwTitleTextId = kStringRefBit | 0;
    AdvSavePointTake(ctx(), 24);
    for (int i = 0; i < kSlots; ++i) AdvSaveFileWrite(ctx(), AdvSaveSlotPath(i, false).c_str());
  }
  ~Page() {
    std::error_code ec;
    if (folder != "/tmp") std::filesystem::remove_all(folder, ec);
  }
  // Layers 10.. hold the page's pictures; each command draws into a fresh layer.
  void Clear() {
    for (int l = 10; l < 10 + kSlots * 5; ++l) {
      LayerRecord& rec = ctx()->layers[l];
      if (rec.lpImage == nullptr) continue;
      VelSpriteRelease(VelRenderGetActive(), rec.lpImage->hSprite);
      rec.lpImage->hSprite = 0;
      AdvGraphObjectRelease(rec.lpImage);
      rec.lpImage = nullptr;
    }
    AdvDisplayQueueDiscard(ctx());
  }
  void Run(int (*cmd)(EngineContext*), int layer, int slot, bool format) {
    if (format) AdvStackPush(ctx(), 1);
    AdvStackPush(ctx(), 40);
    AdvStackPush(ctx(), 20);
    AdvStackPush(ctx(), slot);
    AdvStackPush(ctx(), layer);
    cmd(ctx());
  }
};

std::unique_ptr<Page> g_page;
Page& ThePage() {
  if (!g_page) g_page = std::make_unique<Page>();
  return *g_page;
}

struct Command {
  int (*fn)(EngineContext*);
  bool format;
};
const Command kCommands[5] = {{AdvCmdThumbnailSet, false},
                              {AdvCmdSaveGetTitle, false},
                              {AdvCmdSaveGetDateText, true},
                              {AdvCmdSaveGetTimeText, true},
                              {AdvCmdGetSaveText, false}};

void BM_SaveInfoCommand(benchmark::State& state) {
  Page& p = ThePage();
  const Command& c = kCommands[state.range(0)];
  for (auto _ : state) {
    p.Run(c.fn, 10, 3, c.format);
    state.PauseTiming();
    p.Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SaveInfoCommand)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_SaveInfoPage(benchmark::State& state) {
  Page& p = ThePage();
  for (auto _ : state) {
    for (int slot = 0; slot < kSlots; ++slot)
      for (int k = 0; k < 5; ++k) p.Run(kCommands[k].fn, 10 + slot * 5 + k, slot, kCommands[k].format);
    state.PauseTiming();
    p.Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SaveInfoPage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  g_page.reset();
  return 0;
}
