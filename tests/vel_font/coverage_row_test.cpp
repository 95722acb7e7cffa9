// The glyph coverage row's SSE2 version against its scalar reference: every coverage onto every
// destination alpha, with and without an edge, and random rows of every tail length.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "vel/font/font_control.h"

namespace {

struct Row {
  std::vector<uint32_t> d;
  std::vector<uint8_t> fill, edge;
};

void ExpectSame(const Row& r, bool with_edge, uint32_t rgb, uint32_t edge_rgb, const char* what) {
  std::vector<uint32_t> ref = r.d, fast = r.d;
  const uint8_t* e = with_edge ? r.edge.data() : nullptr;
  const int n = static_cast<int>(r.d.size());
  VelFontTestCoverageRow(0, ref.data(), r.fill.data(), e, n, rgb, edge_rgb);
  VelFontTestCoverageRow(1, fast.data(), r.fill.data(), e, n, rgb, edge_rgb);
  for (int i = 0; i < n; ++i)
    ASSERT_EQ(fast[i], ref[i]) << what << " pixel " << i << " d " << std::hex << r.d[i] << " fill " << int(r.fill[i])
                               << " edge " << (with_edge ? int(r.edge[i]) : -1);
}

TEST(CoverageRow, EveryCoverageOntoEveryAlphaMatchesTheReference) {
  std::mt19937 rng(7);
  for (int da = 0; da < 256; ++da) {
    for (int e : {-1, 0, 1, 128, 254, 255}) {
      Row r;
      for (int a = 0; a < 256; ++a) {
        r.d.push_back(static_cast<uint32_t>(da) << 24 | (rng() & 0xFFFFFF));
        r.fill.push_back(static_cast<uint8_t>(a));
        r.edge.push_back(static_cast<uint8_t>(e < 0 ? 0 : e));
      }
      ExpectSame(r, e >= 0, 0xF0E0D0, 0x102030, "sweep");
    }
  }
}

TEST(CoverageRow, RandomRowsOfEveryLengthMatchTheReference) {
  std::mt19937 rng(11);
  // Text is mostly empty or solid with soft borders: 0 and 255 come often, as do both alphas.
  auto byte = [&] {
    uint32_t k = rng() % 4;
    return static_cast<uint8_t>(k == 0 ? 0 : k == 1 ? 255 : rng() & 255);
  };
  for (int round = 0; round < 400; ++round) {
    const int n = 1 + round % 37;
    Row r;
    for (int i = 0; i < n; ++i) {
      r.d.push_back(static_cast<uint32_t>(byte()) << 24 | (rng() & 0xFFFFFF));
      r.fill.push_back(byte());
      r.edge.push_back(byte());
    }
    const uint32_t rgb = rng() & 0xFFFFFF, edge_rgb = rng() & 0xFFFFFF;
    ExpectSame(r, false, rgb, edge_rgb, "no edge");
    ExpectSame(r, true, rgb, edge_rgb, "edge");
  }
}

}  // namespace
