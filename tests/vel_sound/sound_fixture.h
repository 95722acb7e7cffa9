// Sound tests: fixtures written as WAV/Ogg files into a temporary folder, VEL on the headless
// recording output at 48 kHz, and helpers that mix a number of frames and hand them back.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/vel_fixture.h"

namespace sorvane_test {

// Bytes of a WAV file. format 1 integer PCM, 3 float, 0xFFFE extensible (sub-format pcm_sub).
struct WavSpec {
  int format = 3;
  int bits = 32;
  int channels = 1;
  int rate = 48000;
  int sub_format = 1;  // for 0xFFFE
};
std::vector<uint8_t> WavBytes(const WavSpec& spec, const std::vector<float>& samples);

class SoundTest : public VelFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes bytes as dir_/name and returns its absolute path.
  std::string Put(const std::string& name, const std::vector<uint8_t>& bytes);
  // A float WAV at 48 kHz of the samples (interleaved).
  std::string PutFloat(const std::string& name, const std::vector<float>& samples, int channels = 1, int rate = 48000);
  // Mixes frames now and returns them (stereo interleaved).
  std::vector<float> Mix(uint32_t frames);
  std::string dir_;
};

std::vector<float> Dc(float value, size_t frames, int channels = 1);
std::vector<float> Sine(double hz, int rate, size_t frames, float amplitude = 0.5f, int channels = 1);

}  // namespace sorvane_test
