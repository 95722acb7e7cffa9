/*
 * Builds WAV files in memory, writes them to the test's temporary folder and hands mixed frames
 * back for comparison. PutFloat passes samples through WavBytes and Put, and the path it returns
 * is what a test gives to the loader. SetUp must come first: it sets the 48 kHz rate and turns
 * recording on before VEL starts, and makes the folder that Put writes to.
 */
#include "tests/vel_sound/sound_fixture.h"

#include <cstdio>
#include <cstring>

namespace sorvane_test {

namespace {

void Le(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Tag(std::vector<uint8_t>& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}

}  // namespace

std::vector<uint8_t> WavBytes(const WavSpec& w, const std::vector<float>& samples) {
  std::vector<uint8_t> data;
  for (float v : samples) {
    int fmt = w.format == 0xFFFE ? w.sub_format : w.format;
    if (fmt == 3) {
      uint32_t u;
      std::memcpy(&u, &v, 4);
      Le(data, u, 4);
    } else if (w.bits == 8) {
      // 8-bit samples are unsigned around 128: 0.5 becomes 192 and -1.0 becomes 0. Input must stay
      // below 1.0, which would need 256.
      data.push_back(static_cast<uint8_t>(std::lround(v * 128.0) + 128));
    } else {
      double scale = std::ldexp(1.0, w.bits - 1);
      // At 16 bits the scale is 32768, so -0.5 becomes -16384; going through int64_t keeps its
      // two's complement low bytes, written as 00 C0.
      Le(data, static_cast<uint32_t>(static_cast<int64_t>(std::llround(v * scale))), w.bits / 8);
    }
  }
  std::vector<uint8_t> b;
  Tag(b, "RIFF");
  // Holds the place of the RIFF size, which is known only once everything is appended.
  Le(b, 0, 4);
  Tag(b, "WAVE");
  Tag(b, "fmt ");
  bool ext = w.format == 0xFFFE;
  Le(b, ext ? 40 : 16, 4);
  Le(b, static_cast<uint32_t>(w.format), 2);
  Le(b, static_cast<uint32_t>(w.channels), 2);
  Le(b, static_cast<uint32_t>(w.rate), 4);
  Le(b, static_cast<uint32_t>(w.rate * w.channels * w.bits / 8), 4);
  Le(b, static_cast<uint32_t>(w.channels * w.bits / 8), 2);
  Le(b, static_cast<uint32_t>(w.bits), 2);
  if (ext) {
    // The 22 extension bytes are 2 of valid bits, 4 of channel mask, 2 of sub-format and the
    // 14-byte tail.
    Le(b, 22, 2);
    Le(b, static_cast<uint32_t>(w.bits), 2);
    Le(b, w.channels == 1 ? 4 : 3, 4);
    Le(b, static_cast<uint32_t>(w.sub_format), 2);
    static const uint8_t kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), kGuidTail, kGuidTail + 14);
  }
  Tag(b, "data");
  Le(b, static_cast<uint32_t>(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  // RIFF chunks are padded to an even length; the data size above leaves the pad out, while the
  // RIFF size below counts it.
  if (data.size() & 1) b.push_back(0);
  uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  std::memcpy(b.data() + 4, &riff, 4);
  return b;
}

std::vector<float> Dc(float value, size_t frames, int channels) { return std::vector<float>(frames * channels, value); }

std::vector<float> Sine(double hz, int rate, size_t frames, float amplitude, int channels) {
  std::vector<float> s(frames * channels);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      s[i * channels + c] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
  return s;
}

void SoundTest::SetUp() {
  VelFixture::SetUp();
  VelHeadlessSoundSetRate(48000);
  VelHeadlessSoundRecord(1);
  dir_ = MakeTempDir("sound");
  InitVel();
}

void SoundTest::TearDown() {
  VelFixture::TearDown();
  VelHeadlessSoundRecord(0);
}

std::string SoundTest::Put(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = dir_ + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

std::string SoundTest::PutFloat(const std::string& name, const std::vector<float>& samples, int channels, int rate) {
  WavSpec w;
  w.channels = channels;
  w.rate = rate;
  return Put(name, WavBytes(w, samples));
}

// Switching recording on empties the buffer, so the result holds only the frames of this call,
// copied out as 2 * n floats.
std::vector<float> SoundTest::Mix(uint32_t frames) {
  VelHeadlessSoundRecord(1);
  VelHeadlessSoundRenderFrames(frames);
  uint32_t n = 0;
  const float* p = VelHeadlessSoundFrames(&n);
  return std::vector<float>(p, p + 2 * n);
}

}  // namespace sorvane_test
