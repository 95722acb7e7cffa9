/*
 * Supplies picture and sound callbacks for two short clips and hands them to movie_gen, which
 * calls them back and writes the files. The draw callbacks paint a whole frame from its number
 * alone, while the sound callbacks fill interleaved left and right samples for a run starting at a
 * given position. RainSound carries its filter from one run to the next, so its runs must come in
 * order from sample 0. WriteMovies stops at the first clip that fails.
 */
#include "tools/demo_assets/demo_movie.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/movie_gen/movie_gen.h"

namespace demo_assets {

namespace {

// Glows add up past 255 in the drawing code; clamping makes them saturate instead of spilling into
// the next channel.
uint32_t Rgb(double r, double g, double b) {
  auto c = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)); };
  return 0xFF000000u | c(r) << 16 | c(g) << 8 | c(b);
}

// The title art: a night-blue to violet sky with a glowing ring and four soft lights, lit from
// black and rising 60 px into place.
void DrawIntro(int n, uint32_t* px, int w, int h) {
  // 119 is the last of the intro's 120 frames, so t runs from 0 to 1; it must change along with
  // op.frames.
  const double t = n / 119.0;
  const double light = std::min(1.0, t * 1.4);
  // The art has settled by frame 100, as 100 / 119 * 1.2 is just over 1; full light comes earlier,
  // at frame 85.
  const double lift = 60.0 * (1.0 - std::min(1.0, t * 1.2));
  const double cx = w / 2.0, cy = h * 0.42 + lift;
  for (int y = 0; y < h; ++y) {
    const double v = static_cast<double>(y) / h;
    for (int x = 0; x < w; ++x) {
      double r = 20 + 60 * v, g = 24 + 20 * v, b = 70 + 80 * v;
      const double dx = x - cx, dy = y - cy;
      const double d = std::sqrt(dx * dx + dy * dy);
      // Brightest 150 px from the centre and down to about 0.37 of that 10 px to either side.
      const double ring = std::exp(-std::pow((d - 150.0) / 10.0, 2));
      const double glow = std::exp(-d / 220.0) * 0.6;
      r += 230 * ring + 120 * glow;
      g += 200 * ring + 90 * glow;
      b += 160 * ring + 140 * glow;
      for (int k = 0; k < 4; ++k) {
        const double lx = w * (0.2 + 0.2 * k), ly = h * 0.78 + lift * 0.5 + 20 * std::sin(k * 1.7 + t * 3);
        const double e = std::exp(-((x - lx) * (x - lx) + (y - ly) * (y - ly)) / 900.0);
        r += 200 * e;
        g += 180 * e;
        b += 120 * e;
      }
      px[static_cast<size_t>(y) * w + x] = Rgb(r * light, g * light, b * light);
    }
  }
}

// A major chord swelling in over the four seconds and fading in its last 300 ms.
void IntroSound(int64_t first, int n, float* lr) {
  const int rate = 44100;
  const double total = 4.0 * rate;
  for (int i = 0; i < n; ++i) {
    // Counting from the start of the clip keeps the tones and the swell continuous however the
    // sound is cut into runs.
    const int64_t k = first + i;
    const double t = k / total;
    const double swell = 0.05 + 0.4 * t * t;
    // Full until 13230 samples before the end; the clamp also silences samples asked for past the
    // four seconds.
    const double fade = std::clamp((total - k) / (0.3 * rate), 0.0, 1.0);
    double v = 0;
    for (double hz : {220.0, 277.18, 329.63, 440.0}) v += movie_gen::Tone(hz, 1.0, k, rate);
    const float s = static_cast<float>(v / 4 * swell * fade);
    lr[2 * i] = s;
    lr[2 * i + 1] = s;
  }
}

// Scrambles a number into a repeatable pseudo-random one, so streaks and noise come out the same
// on each run. It relies on unsigned wrap-around.
uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7FEB352Du;
  x ^= x >> 15;
  x *= 0x846CA68Bu;
  x ^= x >> 16;
  return x;
}

// Streaks falling on a dark window; each streak's path repeats every 50 frames, so the clip
// loops without a seam.
void DrawRain(int n, uint32_t* px, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = Rgb(18 + y * 0.1, 26 + y * 0.12, 44 + y * 0.2);
  for (uint32_t s = 0; s < 90; ++s) {
    const int x0 = static_cast<int>(Hash(s * 3 + 1) % static_cast<uint32_t>(w));
    const int speed = 1 + static_cast<int>(Hash(s * 3 + 2) % 3);  // laps of the height per 50 frames
    const int len = 8 + static_cast<int>(Hash(s * 3 + 3) % 14);
    const int span = h + len;
    // Whole laps per 50 frames bring each streak back to its start: with span 200 and speed 2 it
    // moves 8 rows a frame, 400 in all, which the remainder cancels. Taking off len lets a streak
    // enter from above the top edge instead of popping in.
    const int y0 = static_cast<int>((Hash(s) % static_cast<uint32_t>(span) + n * speed * span / 50) % span) - len;
    for (int k = 0; k < len; ++k) {
      const int y = y0 + k, x = x0 - k / 6;
      if (y < 0 || y >= h || x < 0 || x >= w) continue;
      // Faint at the upper end (0.25) and strongest at the falling tip, just under 0.85.
      const double a = 0.25 + 0.6 * k / len;
      uint32_t& d = px[static_cast<size_t>(y) * w + x];
      const double r = ((d >> 16) & 0xFF) * (1 - a) + 190 * a, g = ((d >> 8) & 0xFF) * (1 - a) + 210 * a,
                   b = (d & 0xFF) * (1 - a) + 235 * a;
      d = Rgb(r, g, b);
    }
  }
}

// A soft hiss: filtered noise at a low level.
void RainSound(int64_t first, int n, float* lr) {
  // The filter state outlives the call so that no click is heard between runs; it is cleared only
  // by a run starting at 0, and two tracks cannot be made at once.
  static double l = 0, r = 0;
  if (first == 0) l = r = 0;
  for (int i = 0; i < n; ++i) {
    const uint32_t k = static_cast<uint32_t>(first + i);
    // Even inputs feed the left channel and odd ones the right, which makes the two noises differ.
    const double nl = (Hash(k * 2) / 4294967296.0) * 2 - 1, nr = (Hash(k * 2 + 1) / 4294967296.0) * 2 - 1;
    // Moves a fifth of the way to the new noise value, which dulls the high frequencies.
    l += 0.2 * (nl - l);
    r += 0.2 * (nr - r);
    lr[2 * i] = static_cast<float>(l * 0.12);
    lr[2 * i + 1] = static_cast<float>(r * 0.12);
  }
}

}  // namespace

bool WriteMovies(const std::string& dir, std::string* error) {
  movie_gen::Spec op;
  op.format = movie_gen::Format::kWmv2;
  op.width = 1280;
  op.height = 720;
  op.fps = 30;
  op.frames = 120;
  op.bit_rate = 4000000;
  op.draw = DrawIntro;
  op.sound = IntroSound;
  if (!movie_gen::Write(op, dir + "/OP.wmv", error)) {
    *error = "OP.wmv: " + *error;
    return false;
  }
  movie_gen::Spec rain;
  rain.format = movie_gen::Format::kMpeg1;
  rain.width = 320;
  rain.height = 180;
  rain.fps = 25;
  // Must match the 50 frames after which DrawRain repeats, or the loop would jump.
  rain.frames = 50;
  rain.bit_rate = 1500000;
  rain.draw = DrawRain;
  rain.sound = RainSound;
  if (!movie_gen::Write(rain, dir + "/RAIN.mpg", error)) {
    *error = "RAIN.mpg: " + *error;
    return false;
  }
  return true;
}

}  // namespace demo_assets
