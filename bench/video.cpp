// Movie decoding on one core (run under `taskset -c 0`): a 720p 30 fps movie_gen clip of
// scrolling noise over gradients at about 5 Mbit/s, in mpeg1 and wmv2.
//   DecodeOnly       FFmpeg's decode alone (the floor), pictures per second
//   DecodeConvert    our decoder through a movie sprite: decode, convert to BGRA, show
//   FitTo1080p       a full-screen movie fitted to a 1920 x 1080 screen
//   VideoStep        the main thread's share of a frame that takes a new picture
// Each reports fps and its ratio to the clip's 30 fps (budget: >= 8x).
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>

#include <vel/vel.h>
#include "tools/movie_gen/movie_gen.h"
#include "vel/headless/control.h"
#include "vel/video/video_control.h"

namespace {

constexpr int kFrames = 90;

uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

const std::string& Clip(movie_gen::Format f) {
  static std::string paths[4];
  std::string& p = paths[static_cast<int>(f)];
  if (!p.empty()) return p;
  p = (std::filesystem::temp_directory_path() / (std::string("sorvane_bench_video") +
                                                (f == movie_gen::Format::kWmv2 ? ".wmv" : ".mpg")))
          .string();
  movie_gen::Spec s;
  s.format = f;
  s.width = 1280;
  s.height = 720;
  s.fps = 30;
  s.frames = kFrames;
  s.bit_rate = 5000000;
  s.draw = [](int n, uint32_t* px, int w, int h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t noise = Hash(static_cast<uint32_t>((x + n * 4) + y * 4096)) & 0x3F;
        uint32_t r = (x * 255 / w + noise) & 0xFF, g = (y * 255 / h + noise) & 0xFF, b = (128 + noise) & 0xFF;
        px[static_cast<size_t>(y) * w + x] = 0xFF000000u | r << 16 | g << 8 | b;
      }
  };
  std::string err;
  if (!movie_gen::Write(s, p, &err)) std::fprintf(stderr, "bench_video: %s\n", err.c_str());
  return p;
}

void Report(benchmark::State& state, int64_t pictures) {
  state.counters["fps"] = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
  state.counters["x30fps"] = benchmark::Counter(static_cast<double>(pictures) / 30.0, benchmark::Counter::kIsRate);
}

void DecodeOnly(benchmark::State& state, movie_gen::Format f) {
  const std::string& path = Clip(f);
  int64_t pictures = 0;
  for (auto _ : state) {
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) {
      state.SkipWithError("open");
      return;
    }
    avformat_find_stream_info(fmt, nullptr);
    const AVCodec* vc = nullptr;
    int vi = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &vc, 0);
    AVCodecContext* dec = avcodec_alloc_context3(vc);
    avcodec_parameters_to_context(dec, fmt->streams[vi]->codecpar);
    dec->thread_count = 1;
    avcodec_open2(dec, vc, nullptr);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    while (av_read_frame(fmt, pkt) >= 0) {
      if (pkt->stream_index == vi && avcodec_send_packet(dec, pkt) >= 0)
        while (avcodec_receive_frame(dec, frame) >= 0) ++pictures;
      av_packet_unref(pkt);
    }
    avcodec_send_packet(dec, nullptr);
    while (avcodec_receive_frame(dec, frame) >= 0) ++pictures;
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
  }
  Report(state, pictures);
}

void Init(int w, int h) {
  VelHeadlessEnable(1);
  VelHeadlessVideoStrict(1);
  VelInitParams p;
  VelDefaultCreate(&p);
  p.nScreenWidth = p.nWindowWidth = w;
  p.nScreenHeight = p.nWindowHeight = h;
  VelInit(&p);
  VelHeadlessStart();
}

// Strict stepping at the frame rate: each step waits for its picture, so the time per step is
// what decoding and converting one picture costs.
void DecodeConvert(benchmark::State& state, movie_gen::Format f) {
  const std::string& path = Clip(f);
  Init(64, 36);
  VelHandle render = VelRenderInit();
  int64_t pictures = 0;
  for (auto _ : state) {
    VelHandle h = VelMSpriteLoad(render, path.c_str(), 0);
    VelMSpritePlay(h, 0);
    for (int i = 0; i < kFrames - 1; ++i) VelHeadlessStep(1000 / 30 + (i % 3 == 0 ? 1 : 0));
    pictures += kFrames;
    VelSpriteRelease(render, h);
  }
  Report(state, pictures);
  VelUninit();
}

void FitTo1080p(benchmark::State& state, movie_gen::Format f) {
  const std::string& path = Clip(f);
  Init(1920, 1080);
  VelRenderInit();
  int64_t pictures = 0;
  for (auto _ : state) {
    VelVideoPlay(path.c_str(), 1);
    for (int i = 0; i < kFrames - 1; ++i) VelHeadlessStep(1000 / 30 + (i % 3 == 0 ? 1 : 0));
    pictures += kFrames;
    state.PauseTiming();
    while (VelIsMovie()) VelHeadlessStep(100);
    state.ResumeTiming();
  }
  Report(state, pictures);
  VelUninit();
}

// The decoder is given time to fill its queue outside the timing, so what is timed is the
// main thread: the swap of a ready picture into the sprite and the step around it (the sprite
// is hidden on a tiny screen, so composing costs next to nothing).
void VideoStep(benchmark::State& state) {
  const std::string& path = Clip(movie_gen::Format::kMpeg1);
  Init(64, 36);
  VelHandle render = VelRenderInit();
  VelHandle h = VelMSpriteLoad(render, path.c_str(), 0);
  VelMSpritePlay(h, 1);
  for (auto _ : state) {
    state.PauseTiming();
    usleep(8000);
    state.ResumeTiming();
    VelHeadlessStep(34);
  }
  VelSpriteRelease(render, h);
  VelUninit();
}

BENCHMARK_CAPTURE(DecodeOnly, mpeg1, movie_gen::Format::kMpeg1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DecodeOnly, wmv2, movie_gen::Format::kWmv2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DecodeConvert, mpeg1, movie_gen::Format::kMpeg1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(DecodeConvert, wmv2, movie_gen::Format::kWmv2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(FitTo1080p, mpeg1, movie_gen::Format::kMpeg1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VideoStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
