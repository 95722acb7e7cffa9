// The mixer under a full scene's load: 35 sources mixed into 1 s of 48 kHz stereo. The mix
// has 2 streamed 44.1 kHz stereo Ogg BGMs, 16 WAV sound effects (panned or fading), 9 mono Ogg
// voices at speed 1.1 and 8 background voices at 22.05 kHz. The floor is the same mix from
// 48 kHz PCM (no decoding, no resampling). core_pct is the share of one core the mix takes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <time.h>
#include <vector>

#include <vel/vel.h>
#include "tools/demo_assets/demo_sounds.h"
#include "vel/headless/control.h"

namespace {

std::string g_dir;

void Le(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> Wav16(const std::vector<float>& s, int channels, int rate) {
  std::vector<uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  Le(b, static_cast<uint32_t>(36 + s.size() * 2), 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Le(b, 16, 4);
  Le(b, 1, 2);
  Le(b, static_cast<uint32_t>(channels), 2);
  Le(b, static_cast<uint32_t>(rate), 4);
  Le(b, static_cast<uint32_t>(rate * channels * 2), 4);
  Le(b, static_cast<uint32_t>(channels * 2), 2);
  Le(b, 16, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Le(b, static_cast<uint32_t>(s.size() * 2), 4);
  for (float v : s) Le(b, static_cast<uint32_t>(static_cast<int16_t>(std::lround(v * 32767.0f))), 2);
  return b;
}

std::vector<float> Tone(double hz, int rate, double seconds, int channels) {
  size_t n = static_cast<size_t>(rate * seconds);
  std::vector<float> s(n * channels);
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < channels; ++c)
      s[i * channels + c] = 0.2f * static_cast<float>(std::sin(2 * M_PI * (hz + 3 * c) * static_cast<double>(i) / rate));
  return s;
}

std::string Write(const std::string& name, const std::vector<uint8_t>& b) {
  std::string path = g_dir + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
  return path;
}

std::string Ogg(const std::string& name, const std::vector<float>& s, int channels, int rate) {
  std::vector<uint8_t> b;
  DemoOggEncode(s, channels, rate, &b);
  return Write(name, b);
}

struct Mix {
  std::string bgm[2], se, voice, bgv;
};

const Mix& Files(bool floor) {
  static Mix real, pcm;
  if (g_dir.empty()) {
    g_dir = (std::filesystem::temp_directory_path() / "sorvane_bench_sound").string();
    std::filesystem::create_directories(g_dir);
    real.bgm[0] = Ogg("bgm1.ogg", Tone(220, 44100, 12, 2), 2, 44100);
    real.bgm[1] = Ogg("bgm2.ogg", Tone(330, 44100, 12, 2), 2, 44100);
    real.se = Write("se.wav", Wav16(Tone(880, 44100, 0.5, 1), 1, 44100));
    real.voice = Ogg("voice.ogg", Tone(200, 22050, 3, 1), 1, 22050);
    real.bgv = Ogg("bgv.ogg", Tone(180, 22050, 3, 1), 1, 22050);
    pcm.bgm[0] = Write("bgm1.wav", Wav16(Tone(220, 48000, 12, 2), 2, 48000));
    pcm.bgm[1] = Write("bgm2.wav", Wav16(Tone(330, 48000, 12, 2), 2, 48000));
    pcm.se = Write("se48.wav", Wav16(Tone(880, 48000, 0.5, 1), 1, 48000));
    pcm.voice = Write("voice48.wav", Wav16(Tone(200, 48000, 3, 1), 1, 48000));
    pcm.bgv = Write("bgv48.wav", Wav16(Tone(180, 48000, 3, 1), 1, 48000));
  }
  return floor ? pcm : real;
}

void MixBench(benchmark::State& state, bool floor) {
  const Mix& m = Files(floor);
  VelHeadlessEnable(1);
  VelHeadlessSoundRecord(0);
  VelInitParams p;
  VelDefaultCreate(&p);
  VelInit(&p);
  std::vector<VelHandle> all;
  for (const std::string& b : m.bgm) all.push_back(VelSoundLoad(b.c_str(), 3, nullptr));
  for (int i = 0; i < 16; ++i) {
    VelHandle h = VelSoundLoad(m.se.c_str(), 4 + i % 3, nullptr);
    if (i % 2) VelSoundSetPanChannel(h, -8000 + i * 1000);
    all.push_back(h);
  }
  for (int i = 0; i < 9; ++i) all.push_back(VelSoundLoad(m.voice.c_str(), 1, nullptr));
  for (int i = 0; i < 8; ++i) all.push_back(VelSoundLoad(m.bgv.c_str(), 2, nullptr));
  int loaded = 0;
  for (size_t i = 0; i < all.size(); ++i) {
    loaded += all[i] != 0;
    bool fading_se = i >= 2 && i < 18 && i % 2 == 0;
    if (fading_se)
      VelSoundPlayFade(all[i], 1, 60000);  // fades all second long
    else
      VelSoundPlay(all[i], 1);
  }
  VelSetVoiceSpeed(floor ? 0.0f : 10.0f);
  timespec t0{}, t1{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
  for (auto _ : state) VelHeadlessSoundRender(1000);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
  double cpu = static_cast<double>(t1.tv_sec - t0.tv_sec) + static_cast<double>(t1.tv_nsec - t0.tv_nsec) * 1e-9;
  state.counters["sources"] = loaded;
  // CPU seconds per second of audio, as a percentage of one core (budget: 10).
  state.counters["core_pct"] = 100.0 * cpu / static_cast<double>(state.iterations());
  VelSetVoiceSpeed(0.0f);
  VelUninit();
}

void BM_Mix35Sources(benchmark::State& state) { MixBench(state, false); }
void BM_Mix35SourcesFloorPcm48k(benchmark::State& state) { MixBench(state, true); }

BENCHMARK(BM_Mix35Sources)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix35SourcesFloorPcm48k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
