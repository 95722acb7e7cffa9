// The word run-length code. Both directions check every byte against their buffers, so a
// near-full snapshot or a damaged stream can never run past one.
#include "save/word_rle.h"

#include <cstring>

namespace {

uint32_t WordLoad(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
void WordStore(uint8_t* p, uint32_t w) {
  p[0] = static_cast<uint8_t>(w);
  p[1] = static_cast<uint8_t>(w >> 8);
  p[2] = static_cast<uint8_t>(w >> 16);
  p[3] = static_cast<uint8_t>(w >> 24);
}

// Word i of the input, the bytes past n read as zero.
uint32_t InputWord(const uint8_t* src, size_t n, size_t i) {
  const size_t at = i * 4;
  if (at + 4 <= n) return WordLoad(src + at);
  uint8_t last[4] = {0, 0, 0, 0};
  std::memcpy(last, src + at, n - at);
  return WordLoad(last);
}

constexpr unsigned kItemsPerGroup = 8;
constexpr unsigned kCountMax = 255;

}  // namespace

const char* WordRleStatusText(WordRleStatus s) {
  switch (s) {
    case WordRleStatus::kOk: return "ok";
    case WordRleStatus::kCutWord: return "the stream ends inside a word";
    case WordRleStatus::kCutCount: return "a run has no count byte";
    case WordRleStatus::kZeroCount: return "a count byte is 0";
    case WordRleStatus::kEmptyGroup: return "a flag byte has no item";
    case WordRleStatus::kOverCapacity: return "the words pass the buffer's end";
  }
  return "?";
}

size_t WordRleEncode(const uint8_t* src, size_t n, uint8_t* dst, size_t cap) {
  const size_t words = (n + 3) / 4;
  if (cap < 1) return 0;
  size_t out = 0;
  size_t flag_at = out;
  dst[out++] = 0;
  unsigned item = 0;
  size_t i = 0;
  // Whole words straight from src; only the last partial word goes through the padded read.
  const size_t whole = n / 4;
  while (i < words) {
    if (item == kItemsPerGroup) {
      if (out >= cap) return 0;
      flag_at = out;
      dst[out++] = 0;
      item = 0;
    }
    const uint32_t w = i < whole ? WordLoad(src + i * 4) : InputWord(src, n, i);
    if (cap - out < 4) return 0;
    WordStore(dst + out, w);
    out += 4;
    ++i;
    if (i < words) {
      unsigned c = 0;
      while (i < words && c < kCountMax && (i < whole ? WordLoad(src + i * 4) : InputWord(src, n, i)) == w) {
        ++c;
        ++i;
      }
      if (c) {
        if (out >= cap) return 0;
        dst[out++] = static_cast<uint8_t>(c);
        dst[flag_at] = static_cast<uint8_t>(dst[flag_at] | (1u << item));
      }
    }
    ++item;
  }
  return out;
}

WordRleStatus WordRleDecode(const uint8_t* src, size_t coded, uint8_t* dst, size_t cap, size_t* out_len) {
  size_t in = 0, out = 0;
  *out_len = 0;
  if (coded == 0) return WordRleStatus::kOk;
  // A single flag byte 0 is the code of the empty input.
  if (coded == 1) return src[0] == 0 ? WordRleStatus::kOk : WordRleStatus::kEmptyGroup;
  uint8_t flags = 0;
  unsigned item = kItemsPerGroup;
  while (in < coded) {
    if (item == kItemsPerGroup) {
      flags = src[in++];
      item = 0;
      if (in == coded) return WordRleStatus::kEmptyGroup;
    }
    if (coded - in < 4) return WordRleStatus::kCutWord;
    const uint32_t w = WordLoad(src + in);
    in += 4;
    size_t count = 1;
    if (flags & (1u << item)) {
      if (in == coded) return WordRleStatus::kCutCount;
      const uint8_t c = src[in++];
      if (c == 0) return WordRleStatus::kZeroCount;
      count += c;
    }
    if ((cap - out) / 4 < count) return WordRleStatus::kOverCapacity;
    for (size_t k = 0; k < count; ++k, out += 4) WordStore(dst + out, w);
    *out_len = out;
    ++item;
  }
  return WordRleStatus::kOk;
}
