// The WAV reader and the Ogg decoder, and the resampler between file and output rates.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/vel_sound/sound_fixture.h"
#include "tools/demo_assets/demo_sounds.h"

namespace sorvane_test {
namespace {

// Writes small sound files, loads them with VelSoundLoad and judges the decoders by what the mixer
// gives out. Mixed output is interleaved stereo at 48000 frames a second, so frame i sits at out[2
// * i] and out[2 * i + 1], and Rms takes its range in such samples, not in frames; the range must
// not be empty. Constant levels allow close checks of formats and resampling, while Ogg, being
// lossy, is checked by length and energy. ExpectError comes before the calls that log the error.
double Rms(const std::vector<float>& v, size_t from, size_t to) {
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(v[i]) * v[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

TEST_F(SoundTest, WavFormatsDecodeToTheSameLevel) {
  struct Case {
    const char* what;
    WavSpec spec;
    float tolerance;
  } cases[] = {
      {"u8", {1, 8, 1, 48000, 1}, 1.0f / 128},     {"s16", {1, 16, 1, 48000, 1}, 1.0f / 32768},
      {"s24", {1, 24, 1, 48000, 1}, 1e-6f},        {"s32", {1, 32, 1, 48000, 1}, 1e-6f},
      {"f32", {3, 32, 1, 48000, 1}, 0.0f},          {"ext s16", {0xFFFE, 16, 1, 48000, 1}, 1.0f / 32768},
      {"ext f32", {0xFFFE, 32, 2, 48000, 3}, 0.0f}, {"s16 stereo", {1, 16, 2, 48000, 1}, 1.0f / 32768},
  };
  for (const Case& c : cases) {
    // The tolerance of the 8 and 16-bit cases is one step of the format. 101 frames make the mono
    // u8 data an odd number of bytes.
    std::vector<float> s(101 * c.spec.channels, 0.5f);
    if (c.spec.channels == 2)
      for (size_t i = 1; i < s.size(); i += 2) s[i] = -0.25f;
    VelHandle h = VelSoundLoad(Put("f.wav", WavBytes(c.spec, s)).c_str(), 5, nullptr);
    ASSERT_NE(h, 0u) << c.what;
    VelHeadlessSoundInfo info{};
    ASSERT_EQ(VelHeadlessSoundGetInfo(h, &info), 1);
    EXPECT_EQ(info.qwFrames, 101u) << c.what;
    EXPECT_EQ(info.nChannels, c.spec.channels) << c.what;
    VelSoundPlay(h, 0);
    // One frame more than the sound has. out[100] and out[101] are the two sides of frame 50, and
    // out[202] is the left side of frame 101, the first after the end. A mono sound must reach
    // both sides at full level.
    std::vector<float> out = Mix(102);
    EXPECT_NEAR(out[100], 0.5f, c.tolerance) << c.what;
    EXPECT_NEAR(out[101], c.spec.channels == 2 ? -0.25f : 0.5f, c.tolerance) << c.what;
    EXPECT_EQ(out[2 * 101], 0.0f) << c.what;
    VelSoundRelease(h);
  }
}

std::vector<uint8_t> Chunk(const char* tag, std::vector<uint8_t> body) {
  std::vector<uint8_t> b(tag, tag + 4);
  uint32_t n = static_cast<uint32_t>(body.size());
  // The size is little-endian and leaves out the pad byte: a 3-byte body is stored as size 3 but
  // takes 4 + 4 + 3 + 1 = 12 bytes.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(n >> (8 * i)));
  b.insert(b.end(), body.begin(), body.end());
  if (n & 1) b.push_back(0);
  return b;
}

TEST_F(SoundTest, WavChunksAndDamage) {
  WavSpec spec{1, 16, 1, 48000, 1};
  std::vector<uint8_t> good = WavBytes(spec, Dc(0.5f, 100));
  // RIFF header, chunk header and fmt body: 36 bytes, the place where the data chunk starts.
  const size_t fmt_end = 12 + 8 + 16;
  // An unknown chunk of odd size before the data is skipped with its pad byte.
  std::vector<uint8_t> odd(good.begin(), good.begin() + fmt_end);
  std::vector<uint8_t> junk = Chunk("LIST", {1, 2, 3});
  odd.insert(odd.end(), junk.begin(), junk.end());
  odd.insert(odd.end(), good.begin() + fmt_end, good.end());
  VelHandle h = VelSoundLoad(Put("odd.wav", odd).c_str(), 5, nullptr);
  EXPECT_NE(h, 0u);

  // A data size past the end is cut to what is there, with a note.
  std::vector<uint8_t> cut = good;
  // 100 frames of 2 bytes are 200 bytes; 150 remain, which makes 75 whole frames.
  cut.resize(cut.size() - 50);  // 75 frames left
  h = VelSoundLoad(Put("cut.wav", cut).c_str(), 5, nullptr);
  ASSERT_NE(h, 0u);
  VelHeadlessSoundInfo info{};
  VelHeadlessSoundGetInfo(h, &info);
  EXPECT_EQ(info.qwFrames, 75u);
  EXPECT_TRUE(Logged("runs past the end", 16));

  ExpectError("damaged or unsupported WAV");
  ExpectError("neither Ogg nor WAV");
  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Bad> bad;
  bad.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12)});
  // The fmt body starts at byte 20, so 30 bytes hold only 10 of its 16.
  bad.push_back({"fmt cut", std::vector<uint8_t>(good.begin(), good.begin() + 30)});
  bad.push_back({"no data", std::vector<uint8_t>(good.begin(), good.begin() + fmt_end)});
  for (int ch : {0, 6}) {
    WavSpec s = spec;
    s.channels = ch;
    bad.push_back({ch ? "6 channels" : "0 channels", WavBytes(s, Dc(0.5f, 12))});
  }
  WavSpec alaw = spec;
  alaw.format = 6;
  alaw.bits = 8;
  bad.push_back({"a-law", WavBytes(alaw, Dc(0.5f, 10))});
  WavSpec f16 = spec;
  f16.format = 3;
  f16.bits = 16;
  bad.push_back({"16-bit float", WavBytes(f16, Dc(0.0f, 10))});
  std::vector<uint8_t> fmt_size = good;
  // Changes the low size byte from 16 to 255; 20 + 255 = 275 lies past the 244 bytes of the file.
  fmt_size[16] = 0xFF;  // the fmt chunk's size runs past the file
  bad.push_back({"fmt size", fmt_size});
  std::vector<uint8_t> big_chunk(good.begin(), good.begin() + fmt_end);
  std::vector<uint8_t> skip = Chunk("JUNK", {});
  // A size of 0xFFFFFFFF would wrap a 32-bit position: 44 plus it is 43, back inside the file.
  skip[4] = skip[5] = skip[6] = skip[7] = 0xFF;
  big_chunk.insert(big_chunk.end(), skip.begin(), skip.end());
  bad.push_back({"chunk past the end", big_chunk});
  bad.push_back({"text", {'h', 'e', 'l', 'l', 'o'}});
  for (const Bad& b : bad) EXPECT_EQ(VelSoundLoad(Put("bad.wav", b.bytes).c_str(), 5, nullptr), 0u) << b.what;
  // A missing file is no error: the caller tries the next extension.
  ClearLogs();
  EXPECT_EQ(VelSoundLoad((dir_ + "/missing.wav").c_str(), 5, nullptr), 0u);
  EXPECT_FALSE(Logged("sound"));
  ExpectError("no sound type");
  // The file itself is good, so the refusal comes from type 8 alone.
  EXPECT_EQ(VelSoundLoad(Put("good.wav", good).c_str(), 8, nullptr), 0u);
}

TEST_F(SoundTest, Resampling44100KeepsDcAndLength) {
  VelHandle h = VelSoundLoad(PutFloat("dc.wav", Dc(0.5f, 44100), 1, 44100).c_str(), 3, nullptr);
  VelSoundPlay(h, 0);
  // One second at 44100 becomes 48000 output frames; the 10 spare ones let the end fall inside the
  // mix.
  std::vector<float> out = Mix(48010);
  size_t last = 0;
  for (size_t i = 0; i < out.size() / 2; ++i)
    if (out[2 * i] != 0.0f) last = i;
  EXPECT_NEAR(static_cast<double>(last + 1), 48000.0, 1.0);
  // Holds from the first frame to the last, so the resampler may not fade in or out at the ends of
  // the sound.
  for (size_t i = 0; i <= last; ++i) ASSERT_NEAR(out[2 * i], 0.5f, 1e-6) << i;
  EXPECT_EQ(VelSoundPlayIs(h), 0);
}

TEST_F(SoundTest, OggDecodesWithItsLengthAndEnergy) {
  std::vector<uint8_t> ogg;
  ASSERT_TRUE(DemoOggEncode(Sine(441.0, 44100, 44100, 0.5f, 2), 2, 44100, &ogg));
  VelHandle h = VelSoundLoad(Put("sine.ogg", ogg).c_str(), 3, nullptr);
  ASSERT_NE(h, 0u);
  VelHeadlessSoundInfo info{};
  VelHeadlessSoundGetInfo(h, &info);
  EXPECT_EQ(info.qwFrames, 44100u);
  EXPECT_EQ(info.nRate, 44100);
  EXPECT_EQ(info.bStreamed, 0);
  VelSoundPlay(h, 0);
  std::vector<float> out = Mix(48100);
  VelHeadlessSoundGetInfo(h, &info);
  // Played frames count at the output rate, not the file's: 44100 file frames come out as 48000.
  EXPECT_NEAR(static_cast<double>(info.qwPlayedFrames), 48000.0, 1.0);
  // A sine of amplitude 0.5 has an RMS of about 0.354. The range covers frames 1000 to 45000, away
  // from both ends.
  EXPECT_NEAR(Rms(out, 2000, 90000), 0.5 / std::sqrt(2.0), 0.03);
  EXPECT_EQ(VelSoundPlayIs(h), 0);
}

TEST_F(SoundTest, LongOggStreamsAndLoops) {
  std::vector<uint8_t> ogg;
  ASSERT_TRUE(DemoOggEncode(Sine(200.0, 8000, 8000 * 11, 0.5f), 1, 8000, &ogg));
  VelHandle h = VelSoundLoad(Put("long.ogg", ogg).c_str(), 5, nullptr);  // BGM would go on
  ASSERT_NE(h, 0u);
  VelHeadlessSoundInfo info{};
  VelHeadlessSoundGetInfo(h, &info);
  EXPECT_EQ(info.bStreamed, 1);
  EXPECT_EQ(info.qwFrames, 88000u);
  VelSoundPlay(h, 1);
  // The file lasts 88000 / 8000 = 11 seconds, so the twelfth second can only come from the loop.
  // The RMS below starts 1000 frames into that second pass.
  std::vector<float> out = Mix(48000 * 12);
  EXPECT_NE(VelSoundPlayIs(h), 0);  // looped past its end
  EXPECT_NEAR(Rms(out, 2 * 48000 * 11 + 2000, 2 * 48000 * 12), 0.5 / std::sqrt(2.0), 0.03);
  // Playing again starts over, this time without looping: the count ends at 11 seconds and does
  // not include the 12 mixed before.
  VelSoundPlay(h, 0);
  Mix(48000 * 11 + 10);
  EXPECT_EQ(VelSoundPlayIs(h), 0);
  VelHeadlessSoundGetInfo(h, &info);
  EXPECT_NEAR(static_cast<double>(info.qwPlayedFrames), 48000.0 * 11, 1.0);
}

TEST_F(SoundTest, DamagedOggIsRefused) {
  std::vector<uint8_t> ogg;
  ASSERT_TRUE(DemoOggEncode(Sine(440.0, 22050, 2205), 1, 22050, &ogg));
  ExpectError("not Ogg Vorbis we can play");
  // The first page of a Vorbis stream takes 27 + 1 + 30 = 58 bytes, so 60 bytes break off at the
  // start of the next page.
  std::vector<uint8_t> head(ogg.begin(), ogg.begin() + 60);
  EXPECT_EQ(VelSoundLoad(Put("cut.ogg", head).c_str(), 1, nullptr), 0u);
  // Headers and no audio: a sound of no length, over as soon as it starts.
  ASSERT_TRUE(DemoOggEncode({}, 1, 22050, &ogg));
  VelHandle empty = VelSoundLoad(Put("empty.ogg", ogg).c_str(), 1, nullptr);
  ASSERT_NE(empty, 0u);
  // Looping is asked for on purpose: a sound with no frames must end instead of restarting for
  // ever.
  VelSoundPlay(empty, 1);
  Mix(10);
  EXPECT_EQ(VelSoundPlayIs(empty), 0);
}

}  // namespace
}  // namespace sorvane_test

namespace sorvane_test {
namespace {

// A chained stream whose second link changes the layout cannot go on: the sound ends there
// and the error is logged at the next frame start, not on the mixing thread.
TEST_F(SoundTest, DecodeErrorMidStreamEndsTheSound) {
  std::vector<uint8_t> first, second;
  ASSERT_TRUE(DemoOggEncode(Sine(300.0, 8000, 8000 * 11), 1, 8000, &first));
  ASSERT_TRUE(DemoOggEncode(Sine(300.0, 8000, 8000 * 2, 0.5f, 2), 2, 8000, &second));
  // A link of its own needs its own serial number (bytes 14..17 of every page).
  for (size_t at = 0; at + 27 < second.size();) {
    ASSERT_EQ(std::memcmp(second.data() + at, "OggS", 4), 0);
    // The same change on each page keeps the pages of this link together while setting them apart
    // from the first link.
    second[at + 14] ^= 0x5A;
    // CRC over the page with the field zeroed; recompute.
    size_t segs = second[at + 26], len = 27 + segs;
    for (size_t i = 0; i < segs; ++i) len += second[at + 27 + i];
    // The checksum covers its own field as zero, so it is cleared before the sum; with a wrong sum
    // the page would be dropped as damaged.
    second[at + 22] = second[at + 23] = second[at + 24] = second[at + 25] = 0;
    uint32_t crc = 0;
    for (size_t i = 0; i < len; ++i) {
      // Ogg's CRC takes the high bit first, starts at 0 and has no final inversion, but is stored
      // low byte first below.
      crc ^= static_cast<uint32_t>(second[at + i]) << 24;
      for (int k = 0; k < 8; ++k) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int k = 0; k < 4; ++k) second[at + 22 + k] = static_cast<uint8_t>(crc >> (8 * k));
    at += len;
  }
  first.insert(first.end(), second.begin(), second.end());
  VelHandle h = VelSoundLoad(Put("chained.ogg", first).c_str(), 3, nullptr);
  ASSERT_NE(h, 0u);
  VelSoundPlay(h, 0);
  ExpectError("decode error");
  // Both links together would last 13 seconds, so a sound that is over after 12 did not play the
  // second one through.
  Mix(48000 * 12);
  EXPECT_EQ(VelSoundPlayIs(h), 0);
  VelHeadlessSoundInfo info{};
  VelHeadlessSoundGetInfo(h, &info);
  EXPECT_NEAR(static_cast<double>(info.qwPlayedFrames), 48000.0 * 11, 2.0);
  // The mix has met the error but only holds it; the step below starts a frame, and that is when
  // it reaches the log.
  EXPECT_FALSE(Logged("decode error"));
  ASSERT_EQ(VelHeadlessStart(), 1);
  VelHeadlessStep(16);
  EXPECT_TRUE(Logged("chained.ogg: decode error", 0));
}

}  // namespace
}  // namespace sorvane_test
