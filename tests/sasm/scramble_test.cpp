// The shared word scrambler: whole words only, the tail as stored, and the inverse exact.
#include <gtest/gtest.h>

#include <vector>

#include "engine/script/data_scramble.h"

TEST(DataScramble, RoundTripsAndKeepsTheTailForLengthsZeroToNine) {
  for (size_t len = 0; len <= 9; ++len) {
    SCOPED_TRACE(len);
    std::vector<uint8_t> plain(len + 4);
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(0x31 + 7 * i);
    std::vector<uint8_t> data = plain;
    AdvDataScramble(data.data(), len);
    size_t covered = len / 4 * 4;
    for (size_t i = covered; i < data.size(); ++i) EXPECT_EQ(data[i], plain[i]) << "byte " << i;
    if (covered) {
      EXPECT_NE(std::vector<uint8_t>(data.begin(), data.begin() + covered),
                std::vector<uint8_t>(plain.begin(), plain.begin() + covered));
    }
    AdvDataDescramble(data.data(), len);
    EXPECT_EQ(data, plain);
  }
}

TEST(DataScramble, RotationDependsOnTheWordPosition) {
  // The same plain word scrambles differently at consecutive positions (the rotation count
  // steps), and equal again eight words later.
  std::vector<uint8_t> data(4 * 9);
  for (size_t w = 0; w < 9; ++w) { data[4 * w] = 0x01; data[4 * w + 1] = 0x80; }
  AdvDataScramble(data.data(), data.size());
  for (size_t w = 1; w < 8; ++w) EXPECT_NE(data[0], data[4 * w]) << w;
  EXPECT_EQ(data[0], data[4 * 8]);
  for (size_t w = 0; w < 9; ++w) EXPECT_EQ(data[4 * w + 1], data[4 * 1 + 1]);  // only the lowest byte rotates
}

TEST(DataScramble, WorksOnUnalignedBuffers) {
  std::vector<uint8_t> buf(13);
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<uint8_t>(i * 29);
  std::vector<uint8_t> copy = buf;
  AdvDataScramble(buf.data() + 1, 12);
  EXPECT_EQ(buf[0], copy[0]);
  AdvDataDescramble(buf.data() + 1, 12);
  EXPECT_EQ(buf, copy);
}
