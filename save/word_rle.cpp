// The word run-length code. Both directions check every byte against their buffers, so a
// near-full snapshot or a damaged stream can never run past one. It runs beside the save point
// of a decided choice, so the common shapes have fast paths: a group of eight words with no
// equal neighbours is one flag byte 0 and 32 bytes copied, and runs are scanned four words at
// a time.
#include "save/word_rle.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "words are read and written in host order");

namespace {

constexpr unsigned kItemsPerGroup = 8;
constexpr size_t kCountMax = 255;

uint32_t WordLoad(const uint8_t* p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}
void WordStore(uint8_t* p, uint32_t w) { std::memcpy(p, &w, 4); }

// The input as words: whole words read in place, the last partial one padded with zero bytes.
struct Input {
  const uint8_t* p;
  size_t whole;  // words wholly inside the input
  size_t words;  // whole, plus one for a partial last word
  uint32_t tail;
  Input(const uint8_t* src, size_t n) : p(src), whole(n / 4), words((n + 3) / 4), tail(0) {
    if (words != whole) {
      uint8_t last[4] = {0, 0, 0, 0};
      std::memcpy(last, src + whole * 4, n - whole * 4);
      tail = WordLoad(last);
    }
  }
  uint32_t At(size_t i) const { return i < whole ? WordLoad(p + i * 4) : tail; }
};

// How many words from i on equal w, at most max.
size_t RunLength(const Input& in, size_t i, uint32_t w, size_t max) {
  size_t k = 0;
#if defined(__SSE2__)
  const __m128i bw = _mm_set1_epi32(static_cast<int>(w));
  while (k + 8 <= max && i + k + 8 <= in.whole) {
    const auto* q = reinterpret_cast<const __m128i*>(in.p + (i + k) * 4);
    const __m128i e = _mm_and_si128(_mm_cmpeq_epi32(_mm_loadu_si128(q), bw), _mm_cmpeq_epi32(_mm_loadu_si128(q + 1), bw));
    if (_mm_movemask_epi8(e) != 0xFFFF) break;
    k += 8;
  }
  while (k + 4 <= max && i + k + 4 <= in.whole) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.p + (i + k) * 4));
    const int m = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(v, bw)));
    if (m != 0xF) return k + static_cast<size_t>(std::countr_one(static_cast<unsigned>(m)));
    k += 4;
  }
#endif
  while (k < max && i + k < in.words && in.At(i + k) == w) ++k;
  return k;
}

// True when none of the 8 words from i equals the word after it (all 9 whole).
bool GroupPlain(const Input& in, size_t i) {
#if defined(__SSE2__)
  const auto* q = in.p + i * 4;
  const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16));
  const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 4));
  const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 20));
  const __m128i eq = _mm_or_si128(_mm_cmpeq_epi32(a0, b0), _mm_cmpeq_epi32(a1, b1));
  return _mm_movemask_epi8(eq) == 0;
#else
  for (size_t k = 0; k < kItemsPerGroup; ++k)
    if (in.At(i + k) == in.At(i + k + 1)) return false;
  return true;
#endif
}

// Room for the worst case is known: no output check per byte.
size_t EncodeRoomy(const Input& in, uint8_t* dst) {
  size_t out = 0, i = 0;
  while (i < in.words) {
    if (i + kItemsPerGroup + 1 <= in.whole && GroupPlain(in, i)) {
      dst[out] = 0;
      std::memcpy(dst + out + 1, in.p + i * 4, 32);
      out += 33;
      i += kItemsPerGroup;
      continue;
    }
    const size_t flag_at = out;
    dst[out++] = 0;
    for (unsigned item = 0; item < kItemsPerGroup && i < in.words; ++item) {
      const uint32_t w = in.At(i);
      WordStore(dst + out, w);
      out += 4;
      ++i;
      if (i < in.words && in.At(i) != w) continue;  // the common case: no run
      const size_t c = RunLength(in, i, w, kCountMax);
      if (c) {
        i += c;
        dst[out++] = static_cast<uint8_t>(c);
        dst[flag_at] = static_cast<uint8_t>(dst[flag_at] | (1u << item));
      }
    }
  }
  return out;
}

// Every byte checked against cap: 0 as soon as one would not fit.
size_t EncodeBounded(const Input& in, uint8_t* dst, size_t cap) {
  size_t out = 0, i = 0;
  while (i < in.words) {
    if (out >= cap) return 0;
    const size_t flag_at = out;
    dst[out++] = 0;
    for (unsigned item = 0; item < kItemsPerGroup && i < in.words; ++item) {
      const uint32_t w = in.At(i);
      if (cap - out < 4) return 0;
      WordStore(dst + out, w);
      out += 4;
      ++i;
      const size_t c = RunLength(in, i, w, kCountMax);
      if (c) {
        if (out >= cap) return 0;
        i += c;
        dst[out++] = static_cast<uint8_t>(c);
        dst[flag_at] = static_cast<uint8_t>(dst[flag_at] | (1u << item));
      }
    }
  }
  return out;
}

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
  if (cap < 1) return 0;
  const Input in(src, n);
  if (in.words == 0) {
    dst[0] = 0;  // the empty input is its flag byte alone
    return 1;
  }
  return cap >= WordRleWorstCase(n) ? EncodeRoomy(in, dst) : EncodeBounded(in, dst, cap);
}

WordRleStatus WordRleDecode(const uint8_t* src, size_t coded, uint8_t* dst, size_t cap, size_t* out_len) {
  size_t in = 0, out = 0;
  *out_len = 0;
  if (coded == 0) return WordRleStatus::kOk;
  // A single flag byte 0 is the code of the empty input.
  if (coded == 1) return src[0] == 0 ? WordRleStatus::kOk : WordRleStatus::kEmptyGroup;
  while (in < coded) {
    const uint8_t flags = src[in++];
    if (in == coded) return WordRleStatus::kEmptyGroup;
    if (flags == 0 && coded - in >= 32 && cap - out >= 32) {
      std::memcpy(dst + out, src + in, 32);
      in += 32;
      out += 32;
      *out_len = out;
      continue;
    }
    for (unsigned item = 0; item < kItemsPerGroup && in < coded; ++item) {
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
      uint8_t* d = dst + out;
      size_t k = 0;
#if defined(__SSE2__)
      const __m128i bw = _mm_set1_epi32(static_cast<int>(w));
      for (; k + 4 <= count; k += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k * 4), bw);
#endif
      for (; k < count; ++k) WordStore(d + k * 4, w);
      out += count * 4;
      *out_len = out;
    }
  }
  return WordRleStatus::kOk;
}
