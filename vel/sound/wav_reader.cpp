// Our WAV reader: RIFF/WAVE with integer PCM (8 unsigned, 16, 24, 32 bits), 32-bit float and
// WAVE_FORMAT_EXTENSIBLE, mono or stereo. Samples stay in the file's bytes and are converted
// as they are asked for.
#include <cstring>
#include <cstdint>

#include "vel/sound/sound_internal.h"

namespace vel {

namespace {

uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

}  // namespace

bool WavParse(const uint8_t* b, size_t size, SoundData* out, bool* cut) {
  if (cut) *cut = false;
  if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) return false;
  bool have_fmt = false;
  uint16_t format = 0, channels = 0, bits = 0, align = 0;
  uint32_t rate = 0;
  size_t at = 12;
  while (size - at >= 8) {
    const uint8_t* c = b + at;
    uint64_t len = U32(c + 4);
    size_t body = at + 8;
    size_t left = size - body;
    if (std::memcmp(c, "fmt ", 4) == 0) {
      if (len < 16 || len > left) return false;
      format = U16(c + 8);
      channels = U16(c + 10);
      rate = U32(c + 12);
      align = U16(c + 20);
      bits = U16(c + 22);
      if (format == kFormatExtensible) {
        // cbSize 22, then valid bits, channel mask and the sub-format GUID (its first word).
        if (len < 40 || U16(c + 24) < 22) return false;
        format = U16(c + 32);
      }
      have_fmt = true;
    } else if (std::memcmp(c, "data", 4) == 0) {
      if (!have_fmt) return false;
      bool pcm_ok = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
      bool float_ok = format == kFormatFloat && bits == 32;
      if (!pcm_ok && !float_ok) return false;
      if (channels < 1 || channels > 2) return false;
      if (rate < 1000 || rate > 384000) return false;
      if (align != channels * (bits / 8)) return false;
      if (len > left) {
        len = left;
        if (cut) *cut = true;
      }
      out->rate = static_cast<int>(rate);
      out->channels = channels;
      out->frames = len / align;
      out->data_offset = body;
      out->wav_format = format;
      out->wav_bits = bits;
      out->ogg = false;
      return true;
    }
    // Unknown chunks are skipped; an odd size is followed by one pad byte.
    uint64_t next = static_cast<uint64_t>(body) + len + (len & 1);
    if (next > size) return false;
    at = static_cast<size_t>(next);
  }
  return false;
}

void WavConvert(const SoundData& d, uint64_t first, int n, float* out) {
  const int ch = d.channels;
  const int bytes = d.wav_bits / 8;
  const uint8_t* p = d.bytes->data() + d.data_offset + first * ch * bytes;
  const int count = n * ch;
  if (d.wav_format == kFormatFloat) {
    std::memcpy(out, p, static_cast<size_t>(count) * 4);
    // A damaged file must not put NaN or infinity into the mix.
    for (int i = 0; i < count; ++i)
      if (!(out[i] >= -8.0f && out[i] <= 8.0f)) out[i] = 0.0f;
    return;
  }
  switch (d.wav_bits) {
    case 8:
      for (int i = 0; i < count; ++i) out[i] = (static_cast<int>(p[i]) - 128) * (1.0f / 128.0f);
      break;
    case 16:
      for (int i = 0; i < count; ++i) out[i] = static_cast<int16_t>(U16(p + 2 * i)) * (1.0f / 32768.0f);
      break;
    case 24:
      for (int i = 0; i < count; ++i) {
        const uint8_t* s = p + 3 * i;
        int32_t v = static_cast<int32_t>((s[0] << 8) | (s[1] << 16) | (static_cast<uint32_t>(s[2]) << 24)) >> 8;
        out[i] = v * (1.0f / 8388608.0f);
      }
      break;
    default:
      for (int i = 0; i < count; ++i) out[i] = static_cast<float>(static_cast<int32_t>(U32(p + 4 * i)) * (1.0 / 2147483648.0));
      break;
  }
}

}  // namespace vel
