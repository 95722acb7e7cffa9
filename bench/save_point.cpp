// Save points at 1280x720 with a typical state (filled memories and strings, a call stack of
// 8, a picture on screen): the take with a fresh screen capture, with the capture cached
// (several save points in one frame, as in a skip) and without one; the check; the restore.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/engine_context.h"
#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "save/save_point.h"
#include "tests/support/engine_harness.h"
#include <vel/vel.h>
#include "vel/headless/control.h"
#include "bench/save_scene.h"
#include "engine/script/script_state.h"
#include "graphics/layer.h"
#include "graphics/layer_snapshot.h"
#include "graphics/sprite_load.h"
#include "platform/byte_io.h"
#include "vel/file/file_control.h"
#include "vel/render/render_control.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using Scene = SaveScene;

std::unique_ptr<Scene> g_scene;

Scene& TheScene() {
  if (!g_scene) g_scene = std::make_unique<Scene>();
  return *g_scene;
}

void BM_TakeFreshCapture(benchmark::State& state) {
  Scene& sc = TheScene();
  for (auto _ : state) {
    state.PauseTiming();
    VelHeadlessMarkScreenDirty();
    VelHeadlessStep(16);  // a new presented frame: the capture cannot come from the cache
    state.ResumeTiming();
    benchmark::DoNotOptimize(AdvSavePointTake(sc.ctx(), 24));
  }
}
BENCHMARK(BM_TakeFreshCapture)->Unit(benchmark::kMicrosecond);

void BM_TakeCachedCapture(benchmark::State& state) {
  Scene& sc = TheScene();
  for (auto _ : state) benchmark::DoNotOptimize(AdvSavePointTake(sc.ctx(), 24));
}
BENCHMARK(BM_TakeCachedCapture)->Unit(benchmark::kMicrosecond);

void BM_TakeNoCapture(benchmark::State& state) {
  Scene& sc = TheScene();
  sc.ctx()->saveContext.bScreenCapture = 0;
  for (auto _ : state) benchmark::DoNotOptimize(AdvSavePointTake(sc.ctx(), 24));
  sc.ctx()->saveContext.bScreenCapture = 1;
}
BENCHMARK(BM_TakeNoCapture)->Unit(benchmark::kMicrosecond);

void BM_Check(benchmark::State& state) {
  Scene& sc = TheScene();
  AdvSavePointTake(sc.ctx(), 24);
  const SaveContext& s = sc.ctx()->saveContext;
  SnapshotError why{};
  for (auto _ : state) benchmark::DoNotOptimize(AdvSnapshotCheck(sc.ctx(), s.lpSnapshot, s.dwCursor, &why));
}
BENCHMARK(BM_Check)->Unit(benchmark::kMicrosecond);

// Check, engine reset and restore, as every load runs them.
void BM_Restore(benchmark::State& state) {
  Scene& sc = TheScene();
  AdvSavePointTake(sc.ctx(), 24);
  SaveContext& s = sc.ctx()->saveContext;
  for (auto _ : state) {
    s.dwLoadedSize = s.dwCursor;
    benchmark::DoNotOptimize(AdvSavePointLoad(sc.ctx()));
  }
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMicrosecond);

// ---- the layer block -------------------------------------------------------------------------
// The layer tests' scene: a 1280x720 PNG background with a text, a 200x300 character with alpha
// moved, scaled, turned and filtered, a child, a clipped colour picture, a text picture, a
// hidden picture, and a graphic.dat-free third PNG. Or 64 colour pictures with a text each.

const char* const kLayerScene = R"(
.file reserved_id0 "!"
.file bg "bg"
.file chara "chara"
.file child "#FFFFFF00"
.file tile "#FF336699"
.file red "#FFFF0000"
.file pict "pict"
    call sp_set_ex(bg, 0, 0, 0, 0)
    call sp_text(0, "BG", 40, 30, 0)
    call sp_set_ex(chara, 5, 300, 100, 0)
    call sp_set_scale(5, 125)
    call sp_set_rotate(5, 0, 0, 30)
    call sp_set_alpha(5, 0x80)
    call set_filter(5, 3)
    call set_filter(5, 6)
    call sp_create(6, child, 0, 0, 40, 40)
    call sp_set_child(5, 6, 10, 10, 0)
    call sp_create(10, tile, 700, 400, 200, 100)
    call sp_set_rect(10, 10, 10, 150, 80)
    call sp_text(20, "Caption", 100, 600, 0)
    call sp_create(12, red, 100, 100, 50, 50)
    call sp_hide(12)
    call sp_set_ex(pict, 15, 500, 200, 0)
    call run_no_wait
)";

void WritePng(const std::string& path, int w, int h, uint8_t alpha) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(alpha) << 24 | (x * 3 & 0xFF) << 16 | (y * 5 & 0xFF) << 8;
  std::vector<uint8_t> out(VelImageTestEncodePng(px.data(), w, h, nullptr, 0));
  VelImageTestEncodePng(px.data(), w, h, out.data(), out.size());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

// Puts the scene (0) or the 64 filled layers (1) on the shared engine.
std::string g_layer_dir;  // the pictures' folder, removed at the end

void LayerSceneSet(Scene& sc, int kind) {
  std::string& dir = g_layer_dir;
  if (dir.empty()) {
    char tmpl[] = "/tmp/bench_layers_XXXXXX";
    dir = mkdtemp(tmpl);
    std::string data = dir + "/data";
    std::filesystem::create_directories(data);
    WritePng(data + "/bg.png", 1280, 720, 0xFF);
    WritePng(data + "/chara.png", 200, 300, 0xC0);
    WritePng(data + "/pict.png", 120, 80, 0xFF);
    VelFileSetProgramFolder(dir.c_str());
    VelSystemPathSet("data");
    AdvCommandRegisterAll();
  }
  AdvScriptReset(sc.ctx());
  std::string src = kLayerScene;
  if (kind == 1) {
    src = ".file reserved_id0 \"!\"\n";
    for (int n = 0; n < 64; ++n) {
      char line[160];
      std::snprintf(line, sizeof line,
                    "    call sp_create(%d, f\"#FF%02X%02X80\", %d, %d, 96, 64)\n"
                    "    call sp_text(%d, \"layer %d\", 4, 4, 0)\n",
                    n, n * 4, 255 - n * 4, (n % 8) * 150, (n / 8) * 80, n, n);
      src += line;
    }
    src += "    call run_no_wait\n";
  }
  sc.h->Assemble(src);
  sc.h->Run();
  VelHeadlessStep(16);
}

void LayerBlockWrite(benchmark::State& state) {
  Scene& sc = TheScene();
  LayerSceneSet(sc, static_cast<int>(state.range(0)));
  std::vector<uint8_t> buf(kSnapshotBufferBytes);
  size_t bytes = 0;
  for (auto _ : state) {
    platform::ByteWriter w(buf.data(), buf.size());
    AdvGraphicSave(sc.ctx(), w);
    bytes = w.Pos();
    benchmark::DoNotOptimize(buf.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(LayerBlockWrite)->Arg(0)->Arg(1)->ArgName("scene0_filled64_1")->Unit(benchmark::kMicrosecond);

// The block alone, restored into emptied layers (every picture decoded again), and its check.
void LayerBlockRestore(benchmark::State& state) {
  Scene& sc = TheScene();
  LayerSceneSet(sc, static_cast<int>(state.range(0)));
  platform::ByteWriter w;
  AdvGraphicSave(sc.ctx(), w);
  const std::vector<uint8_t> block = w.Take();
  const bool apply = state.range(1) != 0;
  LayerSnapshotRefusal why{};
  for (auto _ : state) {
    if (apply) {
      state.PauseTiming();
      AdvLayerReleaseAll(sc.ctx());
      state.ResumeTiming();
    }
    platform::ByteReader r(block.data(), block.size());
    benchmark::DoNotOptimize(AdvGraphicLoad(r, sc.ctx(), apply, &why));
  }
}
BENCHMARK(LayerBlockRestore)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->ArgNames({"scene0_filled64_1", "apply"})
    ->Unit(benchmark::kMicrosecond);

// What dominates the restore: decoding the scene's pictures again (the background, the
// character, the third PNG).
void LayerPictureDecode(benchmark::State& state) {
  Scene& sc = TheScene();
  LayerSceneSet(sc, 0);
  const char* names[] = {"BG", "CHARA", "PICT"};
  const char* name = names[state.range(0)];
  for (auto _ : state) {
    const VelHandle h = AdvSpriteLoad(name, 0, 0, 0, 0);
    benchmark::DoNotOptimize(h);
    VelSpriteRelease(sc.ctx()->hRenderTarget, h);
  }
}
BENCHMARK(LayerPictureDecode)->Arg(0)->Arg(1)->Arg(2)->ArgName("bg0_chara1_pict2")->Unit(benchmark::kMicrosecond);

// The whole load of the scene's snapshot: check, engine reset, restore of every block.
void LayerSceneLoad(benchmark::State& state) {
  Scene& sc = TheScene();
  LayerSceneSet(sc, 0);
  AdvSavePointTake(sc.ctx(), sc.ctx()->script.runner.dwPc);
  SaveContext& s = sc.ctx()->saveContext;
  for (auto _ : state) {
    s.dwLoadedSize = s.dwCursor;
    benchmark::DoNotOptimize(AdvSavePointLoad(sc.ctx()));
  }
}
BENCHMARK(LayerSceneLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_scene.reset();
  if (!g_layer_dir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(g_layer_dir, ec);
  }
  return 0;
}
