// The word run-length code: exact bytes for the small cases, round trips and the size bound on
// seeded inputs, and every refusal of the decoder without a byte past either buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "save/previous_snapshot.h"
#include "save/word_rle.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the coder from both sides: exact bytes, round trips against the size bound, and the
// status for each kind of damaged stream. Small builders put together word inputs and coded
// streams, and the Encode and Decode wrappers run the real functions with guard bytes behind the
// output, so a write past the capacity fails whichever test caused it. The wrappers trim their
// result to the reported size, so a failed encode comes back empty.
constexpr uint32_t kA = 0xA1A2A3A4, kB = 0xB1B2B3B4;
constexpr uint8_t kGuard = 0xCD;
constexpr size_t kGuardBytes = 64;

// Stores the low byte first, whatever the byte order of the machine, as the expected streams need.
void PutW(Bytes& b, uint32_t w) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
}
Bytes Words(std::initializer_list<std::pair<uint32_t, int>> runs) {
  Bytes b;
  for (auto [w, k] : runs)
    for (int i = 0; i < k; ++i) PutW(b, w);
  return b;
}
// Consecutive values, so no two neighbours are equal and the encoder finds no run.
Bytes Distinct(int n, uint32_t base = 0x1000) {
  Bytes b;
  for (int i = 0; i < n; ++i) PutW(b, base + static_cast<uint32_t>(i));
  return b;
}
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Encodes into a buffer of cap bytes followed by guard bytes; checks the guards.
Bytes Encode(const Bytes& in, size_t cap, size_t* size) {
  Bytes out(cap + kGuardBytes, kGuard);
  *size = WordRleEncode(in.data(), in.size(), out.data(), cap);
  for (size_t i = cap; i < out.size(); ++i) EXPECT_EQ(out[i], kGuard) << "written past the capacity at " << i;
  out.resize(*size);
  return out;
}
Bytes Encode(const Bytes& in) {
  size_t size = 0;
  return Encode(in, WordRleWorstCase(in.size()), &size);
}

WordRleStatus Decode(const Bytes& coded, size_t cap, Bytes* out) {
  // The stream is copied to a buffer of its exact size so ASan sees any read past it.
  std::unique_ptr<uint8_t[]> src(new uint8_t[coded.size() ? coded.size() : 1]);
  // Skipped for an empty stream, whose data pointer may be null.
  if (!coded.empty()) std::memcpy(src.get(), coded.data(), coded.size());
  Bytes dst(cap + kGuardBytes, kGuard);
  // Starts above the small capacities: if the decoder left it unset, 99 <= 64 would fail below.
  size_t len = 99;
  const WordRleStatus st = WordRleDecode(src.get(), coded.size(), dst.data(), cap, &len);
  for (size_t i = cap; i < dst.size(); ++i) EXPECT_EQ(dst[i], kGuard) << "written past the output at " << i;
  EXPECT_LE(len, cap);
  dst.resize(len);
  *out = dst;
  return st;
}

TEST(WordRle, CodesTheTableOfSmallInputsToTheseExactBytes) {
  struct Case {
    const char* name;
    Bytes in;
    Bytes coded;
  };
  // A flag byte leads up to 8 items, lowest bit first. A set bit means a word and a count byte
  // holding the run length minus 1; a clear bit means a single word. Here bit 0 marks the run of A
  // with count 2 for three words, and bit 1 is clear for B.
  Bytes aaab = {0x01};
  PutW(aaab, kA);
  aaab.push_back(2);
  PutW(aaab, kB);
  // One count byte reaches 256 words at most, so 300 becomes two runs: 0xFF for 256 and 0x2B for
  // 44. Both flag bits are set.
  Bytes a300 = {0x03};
  PutW(a300, kA);
  a300.push_back(0xFF);
  PutW(a300, kA);
  a300.push_back(0x2B);
  Bytes nine = Cat(Cat({0x00}, Distinct(8)), Cat({0x00}, Distinct(1, 0x1008)));
  Bytes a2 = {0x01};
  PutW(a2, kA);
  a2.push_back(1);
  Bytes a256 = {0x01};
  PutW(a256, kA);
  a256.push_back(255);
  // The word left over after a full run of 256 is coded as a single word, so its flag bit stays
  // clear.
  Bytes a257 = {0x01};
  PutW(a257, kA);
  a257.push_back(255);
  PutW(a257, kA);
  Bytes eight_then_run = Cat(Cat({0x00}, Distinct(8)), {0x01});
  PutW(eight_then_run, kA);
  eight_then_run.push_back(2);
  // 7 bytes: the last word padded with a zero byte.
  const Bytes seven = {1, 2, 3, 4, 5, 6, 7};
  const Bytes seven_coded = {0x00, 1, 2, 3, 4, 5, 6, 7, 0};
  const Case cases[] = {
      {"A A A B", Words({{kA, 3}, {kB, 1}}), aaab},
      {"300 x A", Words({{kA, 300}}), a300},
      {"9 distinct", Distinct(9), nine},
      {"empty", {}, {0x00}},
      {"2 x A", Words({{kA, 2}}), a2},
      {"256 x A", Words({{kA, 256}}), a256},
      {"257 x A", Words({{kA, 257}}), a257},
      {"8 distinct, 3 x A", Cat(Distinct(8), Words({{kA, 3}})), eight_then_run},
      {"7 bytes", seven, seven_coded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes coded = Encode(c.in);
    EXPECT_EQ(coded, c.coded);
    Bytes back;
    ASSERT_EQ(Decode(coded, 1 << 16, &back), WordRleStatus::kOk);
    Bytes padded = c.in;
    // The stream does not record the byte length, so the decoder returns whole words: 7 bytes come
    // back as 8.
    padded.resize((c.in.size() + 3) & ~size_t{3}, 0);
    EXPECT_EQ(back, padded);
  }
  EXPECT_EQ(Encode(Words({{kA, 3}, {kB, 1}})).size(), 10u);
  EXPECT_EQ(Encode(Words({{kA, 300}})).size(), 11u);
  EXPECT_EQ(Encode(Distinct(9)).size(), 38u);
}

TEST(WordRle, RoundTripsSeededInputsWithinTheWorstCaseBound) {
  // A fixed seed gives the same inputs in each run, so a failing round can be repeated.
  std::mt19937 rng(4501);
  // Lengths around 256 exercise the split into several runs, and the ones keep plenty of single
  // words in between.
  const int kRuns[] = {1, 1, 1, 2, 255, 256, 257, 300};
  for (int round = 0; round < 300; ++round) {
    Bytes in;
    // The first 20 rounds take limits 0 to 19, which covers the empty input and each remainder of
    // a word. Rounds 50, 100, 150, 200 and 250 use the full 2 MB.
    const size_t limit = round < 20 ? static_cast<size_t>(round) : (round % 50 == 0 ? 0x200000 : rng() % 40000);
    while (in.size() + 4 <= limit) {
      const uint32_t w = rng() % 4 == 0 ? 0 : rng();
      int k = kRuns[rng() % 8];
      while (k-- > 0 && in.size() + 4 <= limit) PutW(in, w);
    }
    while (in.size() < limit) in.push_back(static_cast<uint8_t>(rng()));  // 0..3 bytes of a last word
    SCOPED_TRACE(in.size());
    const Bytes coded = Encode(in);
    ASSERT_GE(coded.size(), 1u);
    const size_t words = (in.size() + 3) / 4;
    // The worst case is all single words: their own bytes plus one flag byte for each 8 begun, and
    // one flag byte even for an empty input.
    EXPECT_LE(coded.size(), words * 4 + std::max<size_t>(1, (words * 4 + 31) / 32));
    Bytes back;
    ASSERT_EQ(Decode(coded, 0x200000, &back), WordRleStatus::kOk);
    ASSERT_EQ(back.size(), words * 4);
    if (!in.empty()) {
      EXPECT_EQ(std::memcmp(back.data(), in.data(), in.size()), 0);
    }
  }
}

TEST(WordRle, WorstCaseOfTwoMegabytesFitsThePreviousSnapshotAndOneByteLessFails) {
  Bytes in;
  // The multiplier is odd, so the products differ for all i and no run can form. That gives 524288
  // words, or 2097152 bytes, and 65536 flag bytes: 2162688 in total.
  for (uint32_t i = 0; i < 0x200000 / 4; ++i) PutW(in, i * 2654435761u + 1);
  EXPECT_EQ(WordRleWorstCase(in.size()), 2162688u);
  size_t size = 0;
  Encode(in, kPreviousSnapshotCapacity, &size);
  EXPECT_EQ(size, 2162688u);
  EXPECT_LE(size, kPreviousSnapshotCapacity);
  // One byte short fails cleanly wherever the shortage falls: a word, a flag byte, a count byte.
  const Bytes runs = Cat(Distinct(8), Words({{kA, 3}}));  // 1 + 32 + 1 + 4 + 1 = 39 bytes
  // The cast gives both list elements the same pointer type, without which the list type could not
  // be deduced.
  for (const Bytes* b : {static_cast<const Bytes*>(&in), &runs}) {
    const size_t need = Encode(*b).size();
    // For the 39-byte stream, 38 lacks only the final count byte, 34 ends right after the second
    // flag byte, 1 has room for a flag byte alone and 0 not even for that.
    for (size_t cap : {need - 1, need - 2, need - 5, size_t{1}, size_t{0}}) {
      SCOPED_TRACE(cap);
      Encode(*b, cap, &size);
      EXPECT_EQ(size, 0u);
    }
  }
  Encode(Distinct(8), 33, &size);  // exactly one group fits exactly
  EXPECT_EQ(size, 33u);
}

TEST(WordRle, DecoderRefusesDamagedStreamsWithoutWritingPastTheOutput) {
  Bytes one_run = {0x01};
  PutW(one_run, kA);
  one_run.push_back(255);  // 256 words = 1024 bytes
  struct Case {
    const char* name;
    Bytes coded;
    size_t cap;
    WordRleStatus want;
  };
  Bytes cut_word = {0x00};
  PutW(cut_word, kA);
  cut_word.pop_back();
  Bytes no_count = {0x01};
  PutW(no_count, kA);
  Bytes zero = {0x01};
  PutW(zero, kA);
  // A count of 0 would mean a run of one word, which the encoder writes as a single word instead,
  // so the decoder treats it as damage.
  zero.push_back(0);
  // The first group is full with 8 words, so the last byte opens a second group that has no items.
  // A flag byte of 0 alone is valid only as the whole stream of an empty input.
  Bytes empty_group = Cat(Cat({0x00}, Distinct(8)), {0x00});
  const Case cases[] = {
      {"cut inside a word", cut_word, 64, WordRleStatus::kCutWord},
      {"set bit without its count", no_count, 64, WordRleStatus::kCutCount},
      {"count byte 0", zero, 64, WordRleStatus::kZeroCount},
      {"flag byte with no item", empty_group, 64, WordRleStatus::kEmptyGroup},
      {"lone flag byte not 0", {0x05}, 64, WordRleStatus::kEmptyGroup},
      {"run past the capacity", one_run, 1020, WordRleStatus::kOverCapacity},
      {"word past the capacity", Cat({0x00}, Distinct(3)), 10, WordRleStatus::kOverCapacity},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out;
    // The status must name the exact fault. At capacity 1020 the run of 256 words is one word too
    // long, and at capacity 10 the third word would end at byte 12.
    EXPECT_EQ(Decode(c.coded, c.cap, &out), c.want);
    EXPECT_STRNE(WordRleStatusText(c.want), "ok");
  }
  Bytes out;
  EXPECT_EQ(Decode({}, 0, &out), WordRleStatus::kOk) << "coded length 0 reads no flag byte";
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(Decode(one_run, 1024, &out), WordRleStatus::kOk) << "a run that ends exactly at the capacity";
  EXPECT_EQ(out.size(), 1024u);
}

}  // namespace
