// Opening a line's voice: the main thread's share of the asynchronous path (queueing, then
// the poll that fills and starts the channels) against starting the voice at once, and the
// job's own time against libvorbis decoding the same file alone. Files: a 10 s 48 kHz mono
// Ogg voice and a .mix of three such voices.
#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <time.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <vel/vel.h>
#include "audio/voice.h"
#include "audio/voice_worker.h"
#include "engine/engine_context.h"
#include "tests/support/engine_harness.h"
#include "tools/demo_assets/demo_sounds.h"
#include "vel/file/file_control.h"
#include "vel/headless/control.h"

namespace {

std::string g_dir;
std::vector<uint8_t> g_ogg;
sorvane_test::EngineHarness* g_harness = nullptr;

double Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Write(const std::string& name, const std::vector<uint8_t>& b) {
  FILE* f = std::fopen((g_dir + "/data/" + name).c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

EngineContext* Setup() {
  if (g_harness != nullptr) return g_harness->ctx();
  g_dir = (std::filesystem::temp_directory_path() / "sorvane_bench_voice").string();
  std::filesystem::create_directories(g_dir + "/data");
  std::vector<float> s(48000 * 10);
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.2f * static_cast<float>(std::sin(2 * M_PI * 210.0 * static_cast<double>(i) / 48000));
  DemoOggEncode(s, 1, 48000, &g_ogg);
  std::string mix;
  for (const char* n : {"VO_BENCH_A", "VO_BENCH_B", "VO_BENCH_C"}) {
    Write(std::string(n) + ".ogg", g_ogg);
    mix += std::string(n) + std::string(32 - std::strlen(n), '\0');
  }
  Write("VO_BENCH.ogg", g_ogg);
  Write("VO_TRIO.mix", std::vector<uint8_t>(mix.begin(), mix.end()));
  VelHeadlessEnable(1);
  VelHeadlessSetLogQuiet(1);
  VelInitParams p;
  VelDefaultCreate(&p);
  VelInit(&p);
  VelFileSetProgramFolder(g_dir.c_str());
  VelSystemPathSet("data");
  VelHeadlessStart();  // the work thread
  g_harness = new sorvane_test::EngineHarness();
  SoundState& st = g_harness->ctx()->soundState;
  for (int i = 0; i < kVolCount; ++i) {
    st.nVolume[i] = 10000;
    st.bSoundOn[i] = 1;
  }
  return g_harness->ctx();
}

int DoneIs(void*) { return VoiceLoader.IsDone(); }

// Main-thread time of starting the voice at once (the previous voice's release included).
void Direct(benchmark::State& state, const char* name) {
  EngineContext* ctx = Setup();
  for (auto _ : state) {
    const double t0 = Now();
    AdvVoiceChannelRelease(ctx, -1);
    benchmark::DoNotOptimize(AdvVoicePlay(ctx, 0, name, 0, 0, 0));
    state.SetIterationTime(Now() - t0);
  }
  AdvVoiceChannelRelease(ctx, -1);
}

// Main-thread time of the asynchronous path: queueing (with the release) and the poll that
// fills and starts; the wait for the work thread between them is not counted.
void Async(benchmark::State& state, const char* name) {
  EngineContext* ctx = Setup();
  for (auto _ : state) {
    const double t0 = Now();
    AdvVoiceLoadBegin(ctx, name, 0, 0, 0);
    const double t1 = Now();
    VelWorkWaitFor(DoneIs, nullptr);
    const double t2 = Now();
    benchmark::DoNotOptimize(AdvVoiceLoadPoll(ctx));
    state.SetIterationTime((t1 - t0) + (Now() - t2));
  }
  AdvVoiceChannelRelease(ctx, -1);
}

// The job alone, as the work thread runs it.
void Job(benchmark::State& state) {
  Setup();
  VoiceLoadParams p{};
  std::strcpy(p.szName, "VO_BENCH");
  for (auto _ : state) {
    benchmark::DoNotOptimize(AdvVoiceLoadJob(&p));
    state.PauseTiming();
    for (VelHandle& h : p.hSound) {
      VelSoundRelease(h);
      h = 0;
    }
    state.ResumeTiming();
  }
}

struct Mem {
  const std::vector<uint8_t>* b;
  size_t at;
};
size_t MemRead(void* out, size_t size, size_t n, void* src) {
  Mem* m = static_cast<Mem*>(src);
  size_t want = size * n, left = m->b->size() - m->at;
  if (want > left) want = left;
  std::memcpy(out, m->b->data() + m->at, want);
  m->at += want;
  return size ? want / size : 0;
}

// The floor: libvorbisfile decoding the same file from memory, start to end.
void FloorDecode(benchmark::State& state) {
  Setup();
  for (auto _ : state) {
    Mem m{&g_ogg, 0};
    OggVorbis_File vf;
    ov_callbacks cb{MemRead, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&m, &vf, nullptr, 0, cb) != 0) {
      state.SkipWithError("ov_open failed");
      break;
    }
    float** pcm;
    int section = 0;
    long total = 0;
    for (long n; (n = ov_read_float(&vf, &pcm, 4096, &section)) > 0;) total += n;
    benchmark::DoNotOptimize(total);
    ov_clear(&vf);
  }
}

BENCHMARK_CAPTURE(Direct, single, "VO_BENCH")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Async, single, "VO_BENCH")->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Direct, mix3, "VO_TRIO")->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Async, mix3, "VO_TRIO")->UseManualTime()->Iterations(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(Job)->Unit(benchmark::kMicrosecond);
BENCHMARK(FloorDecode)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> per_iter;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.iterations > 0) per_iter[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // Runs are named with their options ("Async/single/iterations:100/manual_time").
  auto find = [&](const std::string& prefix) -> double {
    for (const auto& [name, t] : rep.per_iter)
      if (name == prefix || name.rfind(prefix + "/", 0) == 0) return t;
    return 0;
  };
  auto ratio = [&](const char* a, const char* b) {
    const double x = find(a), y = find(b);
    if (x > 0 && y > 0) std::printf("%s / %s = %.4f\n", a, b, x / y);
  };
  ratio("Async/single", "Direct/single");
  ratio("Async/mix3", "Direct/mix3");
  ratio("Job", "FloorDecode");
  delete g_harness;
  VelHeadlessFinish();
  VelUninit();
  return 0;
}
