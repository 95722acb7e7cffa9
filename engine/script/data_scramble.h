// The word scrambler of the data lists ('$' in byte 0 of File.dat, Text.dat, Mem.dat and
// Point.dat; graphic.dat; access.dat from byte 0). Shared by the engine, which descrambles on
// load, and the tools, which scramble on output, so the two can never disagree on the constants.
//
// The area is taken as consecutive little-endian 32-bit words; a tail of 1-3 bytes (and any
// area shorter than 4 bytes) stays as stored. Descrambling word i: rotate its lowest byte left
// by (start + i) mod 8 bits, then XOR the word with both keys. Scrambling undoes that in the
// reverse order.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kDataScrambleStartCount = 5;
inline constexpr uint32_t kDataScrambleKeyA = 0x6A1D93C5u;
inline constexpr uint32_t kDataScrambleKeyB = 0x3E58B26Fu;

namespace data_scramble_detail {
inline uint8_t RotateLeft(uint8_t v, unsigned n) {
  n &= 7;
  return n ? static_cast<uint8_t>(v << n | v >> (8 - n)) : v;
}
inline uint8_t RotateRight(uint8_t v, unsigned n) {
  n &= 7;
  return n ? static_cast<uint8_t>(v >> n | v << (8 - n)) : v;
}
// XORs the 4 bytes at p with both keys, byte by byte (no alignment needed).
inline void XorKeys(uint8_t* p) {
  uint32_t k = kDataScrambleKeyA ^ kDataScrambleKeyB;
  for (int b = 0; b < 4; ++b) p[b] ^= static_cast<uint8_t>(k >> (8 * b));
}
}  // namespace data_scramble_detail

// Turns stored (scrambled) bytes back into plain data, in place.
inline void AdvDataDescramble(void* buffer, size_t length) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  size_t words = length / 4;
  for (size_t i = 0; i < words; ++i, p += 4) {
    p[0] = data_scramble_detail::RotateLeft(p[0], static_cast<unsigned>((kDataScrambleStartCount + i) % 8));
    data_scramble_detail::XorKeys(p);
  }
}

// The inverse of AdvDataDescramble: scrambles plain data in place.
inline void AdvDataScramble(void* buffer, size_t length) {
  uint8_t* p = static_cast<uint8_t*>(buffer);
  size_t words = length / 4;
  for (size_t i = 0; i < words; ++i, p += 4) {
    data_scramble_detail::XorKeys(p);
    p[0] = data_scramble_detail::RotateRight(p[0], static_cast<unsigned>((kDataScrambleStartCount + i) % 8));
  }
}
