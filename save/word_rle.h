// The word run-length code of the previous snapshot: 32-bit little-endian words in groups of up
// to eight items behind a flag byte; an item whose bit is set carries a count byte c and stands
// for 1 + c equal words. Pure functions on byte buffers, no engine state.
#pragma once

#include <cstddef>
#include <cstdint>

enum class WordRleStatus {
  kOk,
  kCutWord,       // the stream ends inside a word
  kCutCount,      // a set bit has no count byte
  kZeroCount,     // a count byte 0 (the coder never writes one)
  kEmptyGroup,    // a flag byte with no item after it
  kOverCapacity,  // the decoded words would pass the output's capacity
};

// A short text for the log.
const char* WordRleStatusText(WordRleStatus s);

// The most bytes n input bytes can code to: n' + max(1, ceil(n' / 32)) with n' = n rounded up to 4.
constexpr size_t WordRleWorstCase(size_t n) {
  const size_t words = (n + 3) / 4;
  const size_t flags = (words + 7) / 8;
  return words * 4 + (flags ? flags : 1);
}

// Codes n bytes of src (a last partial word is padded with zero bytes) into dst. The coded size
// (at least 1), or 0 when cap is too small; nothing is written at or past dst + cap.
size_t WordRleEncode(const uint8_t* src, size_t n, uint8_t* dst, size_t cap);

// Decodes exactly coded bytes of src into dst; *out_len = bytes written (a whole number of
// words). Never reads or writes past either buffer; on a refusal *out_len says how far it got.
WordRleStatus WordRleDecode(const uint8_t* src, size_t coded, uint8_t* dst, size_t cap, size_t* out_len);
