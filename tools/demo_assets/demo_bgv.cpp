// The demo's background voice (see demo_bgv.h).
#include "tools/demo_assets/demo_bgv.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <vector>

#include "tools/demo_assets/demo_sounds.h"

namespace demo_assets {

bool WriteBgvMurmur(const std::string& dir, std::string* error) {
  constexpr int kRate = 22050;
  constexpr int kFrames = kRate * 4;
  constexpr double kPi = 3.14159265358979323846;
  std::mt19937 rng(20261219);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  std::vector<float> white(kFrames);
  for (float& v : white) v = noise(rng);
  // A band-pass around the voice band (500 Hz, Q 1.2). Filtered twice around the loop, keeping
  // the second pass, so the filter's state at the end meets its start: the loop has no seam.
  const double w0 = 2 * kPi * 500.0 / kRate, alpha = std::sin(w0) / (2 * 1.2);
  const double a0 = 1 + alpha, b0 = alpha / a0, b2 = -alpha / a0, a1 = -2 * std::cos(w0) / a0, a2 = (1 - alpha) / a0;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  std::vector<float> out(kFrames);
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < kFrames; ++i) {
      const double x = white[i];
      const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = x, y2 = y1, y1 = y;
      // The swell: one slow rise and fall per loop.
      const double swell = 0.65 + 0.35 * std::sin(2 * kPi * i / kFrames);
      out[i] = static_cast<float>(y * swell * 0.9);
    }
  }
  std::vector<uint8_t> ogg;
  if (!DemoOggEncode(out, 1, kRate, &ogg)) {
    *error = "cannot encode BGV_MURMUR";
    return false;
  }
  const std::string path = dir + "/BGV_MURMUR.ogg";
  std::ofstream o(path, std::ios::binary);
  o.write(reinterpret_cast<const char*>(ogg.data()), static_cast<std::streamsize>(ogg.size()));
  if (!o.flush()) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace demo_assets
