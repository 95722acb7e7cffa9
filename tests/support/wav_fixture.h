// A small WAV fixture for the sound tests: 16-bit mono at 48 kHz, every sample at a quarter of
// full scale (8192), so levels and lengths read back exactly.
#pragma once

#include <cstdint>
#include <vector>

namespace sorvane_test {

inline void PutLe(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The 44-byte header of a 16-bit mono 48 kHz WAV of that many frames; the samples follow.
inline std::vector<uint8_t> MonoWavHeader(uint32_t frames) {
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F'};
  PutLe(b, 36 + frames * 2, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  PutLe(b, 16, 4);     // fmt chunk size
  PutLe(b, 1, 2);      // PCM
  PutLe(b, 1, 2);      // mono
  PutLe(b, 48000, 4);  // rate
  PutLe(b, 96000, 4);  // bytes per second
  PutLe(b, 2, 2);      // block align
  PutLe(b, 16, 2);     // bits
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  PutLe(b, frames * 2, 4);
  return b;
}

inline std::vector<uint8_t> QuarterWav(uint32_t frames) {
  std::vector<uint8_t> b = MonoWavHeader(frames);
  for (uint32_t i = 0; i < frames; ++i) PutLe(b, 8192, 2);
  return b;
}

}  // namespace sorvane_test
