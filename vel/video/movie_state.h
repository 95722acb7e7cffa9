// The video family's table of movies, keyed by their sprite handles, shared by the public
// calls, the video step (main thread) and the movie sound (mixer).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "vel/video/movie_decoder.h"

namespace vel::video {

struct Movie {
  uint32_t sprite = 0;
  bool info = false;        // a size-only sprite: nothing decodes
  bool fullscreen = false;
  int flags = 0;
  std::string path;
  std::shared_ptr<Decoder> dec;
  // Main thread (under the table mutex when the mixer reads them).
  bool played = false;
  bool playing = false;
  bool ended = false;
  bool locked = false;
  bool loop = false;
  uint32_t loop_start = 0, loop_end = 0;
  uint32_t start = 0;      // clock at Play
  uint32_t locked_ms = 0;  // locked time so far
  uint32_t lock_at = 0;
  int volume = 100;
  // Mixer side (table mutex).
  bool a_restart = false;
  bool a_active = false;
  bool a_locked = false;
  int64_t a_pos = 0;       // next movie sample the mixer reads
  double a_frac = 0.0;     // and the fraction past it, while the rate is corrected
  double a_rate = 1.0;     // movie samples per output sample (drift correction, set by the step)
  float a_hist[4] = {};    // the two stereo samples before a_pos, for the interpolation
  float env = 0.0f;
  // Main thread: the smoothed lead of the sound over the picture, in ms.
  double drift_ms = 0.0;
  bool drift_known = false;
};

std::mutex& TableMutex();
std::unordered_map<uint32_t, std::shared_ptr<Movie>>& Table();
// The movie behind a sprite handle, or nullptr (takes the mutex).
std::shared_ptr<Movie> Find(uint32_t sprite);
int& VolumeType();  // table mutex
uint32_t& FullScreenSprite();  // main thread

// Counters for the headless control.
struct Counts {
  uint32_t shown = 0, dropped = 0, decoded_closed = 0;
};
Counts& Counters();

}  // namespace vel::video
