// Fuzz entry for the word run-length code: any bytes decoded into a fixed capacity with guard
// bytes behind it; a stream that decodes must survive another encode and decode unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "save/word_rle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kCap = 1 << 16;
  constexpr size_t kGuard = 64;
  std::vector<uint8_t> out(kCap + kGuard, 0xCD);
  size_t len = 0;
  const WordRleStatus st = WordRleDecode(data, size, out.data(), kCap, &len);
  for (size_t i = kCap; i < out.size(); ++i)
    if (out[i] != 0xCD) std::abort();
  if (len > kCap || len % 4 != 0) std::abort();
  if (st != WordRleStatus::kOk) return 0;
  std::vector<uint8_t> coded(WordRleWorstCase(len) + kGuard, 0xCD);
  const size_t n = WordRleEncode(out.data(), len, coded.data(), WordRleWorstCase(len));
  if (n == 0) std::abort();
  std::vector<uint8_t> back(kCap);
  size_t back_len = 0;
  if (WordRleDecode(coded.data(), n, back.data(), kCap, &back_len) != WordRleStatus::kOk) std::abort();
  if (back_len != len || std::memcmp(back.data(), out.data(), len) != 0) std::abort();
  return 0;
}
