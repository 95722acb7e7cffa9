// movie_gen: writes short movies from frames we draw and tones we synthesise, through
// libavcodec/libavformat's own encoders (test fixtures, benchmarks, the demo's movies).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace movie_gen {

enum class Format {
  kMpeg1,  // mpeg1video + mp2 in an MPEG program stream (.mpg)
  kMpeg2,  // mpeg2video + mp2 in an MPEG program stream (.mpg)
  kWmv2,   // wmv2 + wmav2 in ASF (.wmv)
  kWmv1,   // wmv1 + wmav2 in ASF (.wmv)
};

struct Spec {
  Format format = Format::kMpeg1;
  int width = 64;
  int height = 48;
  int fps = 25;           // frames per second (mpeg1 takes 24, 25, 30, 50, 60)
  int frames = 10;
  int64_t bit_rate = 0;   // 0: a fixed high quality (colours stay close)
  int gop = 12;
  // Frame n's colour, ARGB (alpha ignored); used when draw is empty.
  std::vector<uint32_t> colors;
  // Draws frame n as B,G,R,A bytes, pitch = width.
  std::function<void(int n, uint32_t* bgra, int w, int h)> draw;
  // Hostile fixtures: from frame jump_at on, timestamps jump jump_frames frames ahead.
  int jump_at = -1;
  int64_t jump_frames = 0;
  // Audio: none unless sound is set. sound(first, n, out) writes n stereo frames (interleaved
  // L, R floats in -1..1) starting at sample index first.
  int sample_rate = 44100;
  double audio_seconds = -1;  // -1: as long as the video
  std::function<void(int64_t first, int n, float* lr)> sound;
};

// Writes the movie to path. False with *error set when an encoder or the muxer refused.
bool Write(const Spec& spec, const std::string& path, std::string* error);

// A tone helper for sound callbacks: sin at hz, amplitude amp, sample i of rate.
float Tone(double hz, double amp, int64_t i, int rate);

}  // namespace movie_gen
