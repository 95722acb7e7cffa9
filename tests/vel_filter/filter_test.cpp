// The pixel operations on small sprites made here, checked pixel for pixel: clipping at every
// edge, the same sprite as source and destination, empty boxes, bad handles, and each
// operation's own arithmetic.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <vel/vel.h>
#include "tests/vel_filter/filter_fixture.h"
#include "vel/filter/blur_avx2.h"
#include "vel/filter/unpremultiply_sse2.h"

namespace {

// The target attribute allows AVX2 instructions in this function alone. Call it only after
// Avx2Available() says yes, or the processor may stop on an illegal instruction. The loads and
// stores are the unaligned kind because the callers pass plain uint32_t arrays.
__attribute__((target("avx2"))) void Unpremultiply8(const uint32_t* in, uint32_t* out) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      vel::filter::UnpremultiplyPixels8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in))));
}

using filter_test::Pixels;

class Filter : public filter_test::FilterFixture {
 protected:
  VelHandle Info() { return VelSpriteInfoCreate(nullptr, 3, 3, 0); }
};

// 3 x 3 pictures: the destination half transparent, the source opaque and distinct.
const Pixels kDst = {0xC8102030, 0xC8112131, 0xC8122232, 0xC8132333, 0xC8142434,
                     0xC8152535, 0xC8162636, 0xC8172737, 0xC8182838};
// Opaque pixels make source-over give the source itself, so the mix and the plain copy can share
// one expected result.
const Pixels kSrc = {0xFFA00000, 0xFFA10001, 0xFFA20002, 0xFFA30003, 0xFFA40004,
                     0xFFA50005, 0xFFA60006, 0xFFA70007, 0xFFA80008};

// A box at (dx, dy) of w x h from (sx, sy); want: per destination pixel, '.' = unchanged or
// the source index that lands there.
struct ClipCase {
  const char* what;
  int dx, dy, w, h, sx, sy;
  const char* want;
};
// In "negative dx" source column 0 falls off the left side and column 1 lands in destination
// column 0, hence "12.45.78.". A negative sx moves the picture the other way: destination column 0
// has no source and stays. In "huge box" 1 + 0x7FFFFFFF does not fit in an int, so clipping must
// not depend on that sum.
const ClipCase kClips[] = {
    {"whole", 0, 0, 3, 3, 0, 0, "012345678"},
    {"right edge", 2, 0, 3, 3, 0, 0, "..0..3..6"},
    {"bottom edge", 0, 2, 3, 3, 0, 0, "......012"},
    {"negative dx", -1, 0, 3, 3, 0, 0, "12.45.78."},
    {"negative dy", 0, -2, 3, 3, 0, 0, "678......"},
    {"source right edge", 0, 0, 3, 3, 2, 0, "2..5..8.."},
    {"source bottom edge", 0, 0, 3, 3, 0, 1, "345678..."},
    {"negative sx", 0, 0, 3, 3, -1, 0, ".01.34.67"},
    {"negative sy", 0, 0, 3, 3, 0, -2, "......012"},
    {"inner box", 1, 1, 1, 2, 0, 0, "....0..3."},
    {"huge box", 1, 1, 0x7FFFFFFF, 0x7FFFFFFF, 0, 0, "....01.34"},
    {"w = 0", 0, 0, 0, 3, 0, 0, "........."},
    {"h < 0", 0, 0, 3, -1, 0, 0, "........."},
    {"far outside", 0x7FFFFFF0, 0, 3, 3, 0, 0, "........."},
};

// Lets one loop drive operations whose parameters come in different orders: the mix takes the box
// size before the source, the copies take it after the source position.
struct BoxOp {
  const char* name;
  // Runs the operation with the box; the source is a sprite (or the mask's pixels).
  std::function<int(VelHandle dst, VelHandle src, const ClipCase&)> run;
  // What a destination pixel becomes from source pixel s.
  std::function<uint32_t(uint32_t d, uint32_t s)> result;
};

// Rounds to the nearest whole: 200 x 30 = 6000 gives 6127 / 255 = 24, where plain division would
// give 23.
uint32_t Div255(uint32_t x) { return (x + 127) / 255; }

std::vector<BoxOp> BoxOps() {
  return {
      {"mix", [](VelHandle d, VelHandle s, const ClipCase& c) { return VelMixSpriteToSprite(d, c.dx, c.dy, c.w, c.h, s, c.sx, c.sy); },
       [](uint32_t, uint32_t s) { return s; }},
      {"rgb copy", [](VelHandle d, VelHandle s, const ClipCase& c) { return VelCopySpriteToSpriteRGB(d, c.dx, c.dy, s, c.sx, c.sy, c.w, c.h); },
       [](uint32_t, uint32_t s) { return s; }},
      {"channel 0 -> 2",
       [](VelHandle d, VelHandle s, const ClipCase& c) { return VelCopySpriteToSpriteChannel(d, c.dx, c.dy, 2, s, c.sx, c.sy, c.w, c.h, 0); },
       [](uint32_t d, uint32_t s) { return (d & 0xFF00FFFFu) | (s & 0xFF) << 16; }},
      {"mask",
       [](VelHandle d, VelHandle s, const ClipCase& c) {
         // The mask is the source sprite's own pixel memory, and the lock fills in w and h, so the
         // mask's edges clip just as a source sprite's do.
         int w, h;
         const uint32_t* m = VelSpriteLock(s, &w, &h);
         return VelSpriteMaskAlpha(d, c.dx, c.dy, c.w, c.h, m, w, h, c.sx, c.sy);
       },
       [](uint32_t d, uint32_t s) { return (d & 0xFFFFFFu) | Div255((d >> 24) * (s & 0xFF)) << 24; }},
  };
}

TEST_F(Filter, BoxOperationsClipAtEveryEdgeOfBothImages) {
  // The mask reads the source's blue byte: make it vary.
  Pixels src = kSrc;
  // The low bytes become 30, 50, up to 190. With kSrc's own 0 to 8, an alpha of 200 would scale to
  // 2 for both index 2 and index 3, and a pixel taken from the wrong place could pass.
  for (size_t i = 0; i < src.size(); ++i) src[i] = (src[i] & 0xFFFFFF00u) | static_cast<uint32_t>(20 * i + 30);
  for (const BoxOp& op : BoxOps()) {
    for (const ClipCase& c : kClips) {
      // Fresh sprites for each case, since the operation writes into d and the expectation starts
      // from kDst.
      VelHandle d = Make(3, 3, kDst), s = Make(3, 3, src);
      // A box clipped down to nothing still counts as success; 0 is kept for bad arguments.
      EXPECT_EQ(op.run(d, s, c), 1) << op.name << ": " << c.what;
      const Pixels got = Get(d);
      for (int i = 0; i < 9; ++i) {
        const char k = c.want[i];
        const uint32_t want = k == '.' ? kDst[i] : op.result(kDst[i], src[k - '0']);
        EXPECT_EQ(got[i], want) << op.name << ": " << c.what << ", pixel " << i;
      }
      VelSpriteRelease(render_, d);
      VelSpriteRelease(render_, s);
    }
  }
}

TEST_F(Filter, EveryOperationRefusesBadHandlesAndInfoSprites) {
  VelHandle s = Make(3, 3, kSrc), info = Info();
  VelHandle stale = Make(3, 3, kSrc);
  // Released before the loop, so this handle once named a real sprite and no longer does. That is
  // a different case from 0, which names none, and from info, which is still alive.
  VelSpriteRelease(render_, stale);
  const uint32_t mask[1] = {0xFFFFFFFF};
  for (VelHandle bad : {VelHandle(0), stale, info}) {
    const std::string what = bad == 0 ? "0" : bad == info ? "info" : "stale";
    EXPECT_EQ(VelMixSpriteToSprite(bad, 0, 0, 3, 3, s, 0, 0), 0) << what;
    EXPECT_EQ(VelMixSpriteToSprite(s, 0, 0, 3, 3, bad, 0, 0), 0) << what;
    EXPECT_EQ(VelCopySpriteToSpriteRGB(bad, 0, 0, s, 0, 0, 3, 3), 0) << what;
    EXPECT_EQ(VelCopySpriteToSpriteRGB(s, 0, 0, bad, 0, 0, 3, 3), 0) << what;
    EXPECT_EQ(VelCopySpriteToSpriteChannel(bad, 0, 0, 1, s, 0, 0, 3, 3, 1), 0) << what;
    EXPECT_EQ(VelSpriteMaskAlpha(bad, 0, 0, 3, 3, mask, 1, 1, 0, 0), 0) << what;
    EXPECT_EQ(VelBoxBlurFilter(bad, s, 1, 1, 1), 0) << what;
    EXPECT_EQ(VelBoxBlurFilter(s, bad, 1, 1, 1), 0) << what;
    EXPECT_EQ(VelGaussianBlurFilter(bad, s, 2), 0) << what;
    EXPECT_EQ(VelGaussianBlurFilter(s, bad, 2), 0) << what;
    EXPECT_EQ(VelAlphaCopyFilter(bad, s, 100), 0) << what;
    EXPECT_EQ(VelSpriteDeleteNoAlpha(bad, 0, 0, 3, 3), 0) << what;
    EXPECT_EQ(VelSpriteDeleteNoAlpha255(bad, 0, 0, 3, 3), 0) << what;
    EXPECT_EQ(VelGetPixel(bad, 0, 0), 0u) << what;
    EXPECT_EQ(VelSetPixel(bad, 0, 0, 1), 0) << what;
  }
  EXPECT_EQ(VelSpriteMaskAlpha(s, 0, 0, 3, 3, nullptr, 1, 1, 0, 0), 0) << "no mask";
  EXPECT_EQ(VelSpriteMaskAlpha(s, 0, 0, 3, 3, mask, 0, 1, 0, 0), 0) << "empty mask";
  EXPECT_EQ(VelCopySpriteToSpriteChannel(s, 0, 0, 4, s, 0, 0, 3, 3, 0), 0) << "channel 4";
  EXPECT_EQ(VelCopySpriteToSpriteChannel(s, 0, 0, 0, s, 0, 0, 3, 3, -1), 0) << "channel -1";
  // s was the good partner in the calls above, often as the target, so this catches an operation
  // that writes some pixels before it refuses.
  EXPECT_EQ(Get(s), kSrc) << "nothing changed";
}

TEST_F(Filter, SameSpriteReadsTheOldPixels) {
  struct Case {
    const char* what;
    std::function<void(VelHandle)> run;
    Pixels want;
  };
  const Pixels p = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (uint32_t& v : const_cast<Pixels&>(p)) v |= 0xFF000000u;
  // Spells out an expected picture by pixel values: the start picture holds opaque 1 to 9 in
  // reading order, so a number in the list tells which old pixel must end up there.
  auto P = [&](std::initializer_list<int> idx) {
    Pixels out;
    for (int i : idx) out.push_back(i < 0 ? p[-i - 1] : (0xFF000000u | static_cast<uint32_t>(i)));
    return out;
  };
  // In "copy down right" the last pixel must become the old 5. A copy that went row by row in
  // place would already have written 1 over that 5 and would carry the 1 on. "Copy up left"
  // overlaps the other way round, so a fixed walking direction cannot satisfy both.
  const Case cases[] = {
      {"copy down right", [](VelHandle s) { VelCopySpriteToSpriteRGB(s, 1, 1, s, 0, 0, 2, 2); },
       P({1, 2, 3, 4, 1, 2, 7, 4, 5})},
      {"copy up left", [](VelHandle s) { VelCopySpriteToSpriteRGB(s, 0, 0, s, 1, 1, 2, 2); },
       P({5, 6, 3, 8, 9, 6, 7, 8, 9})},
      {"mix down", [](VelHandle s) { VelMixSpriteToSprite(s, 0, 1, 3, 2, s, 0, 0); },
       P({1, 2, 3, 1, 2, 3, 4, 5, 6})},
      {"channel right", [](VelHandle s) { VelCopySpriteToSpriteChannel(s, 1, 0, 0, s, 0, 0, 2, 3, 0); },
       P({1, 1, 2, 4, 4, 5, 7, 7, 8})},
  };
  for (const Case& c : cases) {
    VelHandle s = Make(3, 3, p);
    c.run(s);
    EXPECT_EQ(Get(s), c.want) << c.what;
    VelSpriteRelease(render_, s);
  }
}

TEST_F(Filter, MixIsSourceOverExactToItsFormula) {
  struct Case {
    const char* what;
    uint32_t dst, src, want;
  };
  // Second case: the destination's share is 128 x 127 / 255 = 63.75, so the alpha is 191.75,
  // rounded to 192 (0xC0). Red is 200 x 128 / 191.75 = 133.5, rounded to 134 (0x86); dividing by
  // the rounded 192 would give 133. A clear source leaves the destination as it was, even the
  // colour of a clear pixel.
  const Case cases[] = {
      {"opaque over", 0x80102030, 0xFF405060, 0xFF405060},
      {"128 over 128", 0x800032FF, 0x80C86400, 0xC0865355},
      {"clear source", 0x80102030, 0x00FFFFFF, 0x80102030},
      {"over nothing", 0x00000000, 0x40C86400, 0x40C86400},
      {"both clear", 0x00FFFFFF, 0x00ABCDEF, 0x00FFFFFF},
  };
  for (const Case& c : cases) {
    VelHandle d = Make(1, 1, {c.dst}), s = Make(1, 1, {c.src});
    EXPECT_EQ(VelMixSpriteToSprite(d, 0, 0, 1, 1, s, 0, 0), 1);
    EXPECT_EQ(Get(d)[0], c.want) << c.what;
  }
}

TEST_F(Filter, BoxBlurHasNoDarkFringe) {
  VelHandle s = Make(3, 1, {0xFFFF0000, 0x00000000, 0xFF0000FF});
  EXPECT_EQ(VelBoxBlurFilter(s, s, 1, 0, 1), 1);
  // The middle pixel has alpha 510 / 3 = 170 and premultiplied red 85, which goes back to 85 x 255
  // / 170 = 128 after rounding. The left one counts itself twice, as its own missing neighbour,
  // and stays pure red. Averaging straight colours would pull in the clear pixel's black and give
  // red 170.
  EXPECT_EQ(Get(s), (Pixels{0xAAFF0000, 0xAA800080, 0xAA0000FF}));
}

TEST_F(Filter, BoxBlurRadiiPassesAndTarget) {
  // Colours and alphas whose premultiplied form goes back exactly.
  const Pixels img = {0xFFFF0000, 0x80FFFFFF, 0x00000000, 0xFF00FF00, 0xFF0000FF, 0x80FF00FF,
                      0xFFFFFFFF, 0x00000000, 0x80FFFF00, 0xFF000000, 0xFF00FFFF, 0x80000000};
  VelHandle s = Make(4, 3, img);
  VelHandle d = Make(4, 3, {});
  EXPECT_EQ(VelBoxBlurFilter(d, s, 0, 0, 1), 1);
  EXPECT_EQ(Get(d), img) << "radius 0 is the identity";
  EXPECT_EQ(VelBoxBlurFilter(d, s, -5, -1, 0), 1);
  EXPECT_EQ(Get(d), img) << "negative radii are 0, 0 passes is one";

  VelHandle twice = Make(4, 3, img);
  VelBoxBlurFilter(twice, twice, 1, 1, 1);
  VelBoxBlurFilter(twice, twice, 1, 1, 1);
  EXPECT_EQ(VelBoxBlurFilter(d, s, 1, 1, 2), 1);
  EXPECT_EQ(Get(d), Get(twice)) << "two passes equal two calls";
  EXPECT_NE(Get(d), img);

  VelHandle huge = Make(4, 3, {});
  VelHandle capped = Make(4, 3, {});
  // Without the cap a window of 2 x radius + 1 would not fit in an int. The 4 and 3 in the next
  // call are this image's width and height.
  VelBoxBlurFilter(huge, s, 0x7FFFFFFF, 0x7FFFFFFF, 1000);
  VelBoxBlurFilter(capped, s, 4, 3, 16);
  EXPECT_EQ(Get(huge), Get(capped)) << "radii capped at the image's sides, passes at 16";

  VelHandle whole = Make(4, 3, {});
  VelBoxBlurFilter(whole, s, 1, 1, 1);
  VelHandle small = Make(2, 2, {0x12345678, 0x12345678, 0x12345678, 0x12345678});
  EXPECT_EQ(VelBoxBlurFilter(small, s, 1, 1, 1), 1);
  const Pixels w = Get(whole);
  // Indices 0, 1, 4 and 5 are the top left 2 x 2 of a picture four wide. The blur must still read
  // source pixels beyond the small target; cutting the source first would change the right and
  // bottom values.
  EXPECT_EQ(Get(small), (Pixels{w[0], w[1], w[4], w[5]})) << "a smaller target is filled from (0, 0)";
  VelHandle big = Make(5, 4, Pixels(20, 0x11111111));
  VelBoxBlurFilter(big, s, 1, 1, 1);
  const Pixels b = Get(big);
  EXPECT_EQ(b[0], w[0]);
  // The same place, (3, 1), in rows of five and of four pixels. Index 4 is the extra column and 15
  // begins the extra row.
  EXPECT_EQ(b[8], w[7]);
  EXPECT_EQ(b[4], 0x11111111u) << "outside the source stays";
  EXPECT_EQ(b[15], 0x11111111u);
}

// The box rule written out plainly, one pass: premultiply, rows, columns, back to straight.
Pixels BoxReference(const Pixels& img, int w, int h, int a, int b) {
  // Channel 0 is the lowest byte and 3 is alpha; the working arrays hold four numbers per pixel in
  // that order.
  auto ch = [](uint32_t p, int c) { return p >> (8 * c) & 0xFF; };
  std::vector<uint32_t> pm(img.size() * 4), tmp(img.size() * 4), out(img.size() * 4);
  for (size_t i = 0; i < img.size(); ++i)
    for (int c = 0; c < 4; ++c) pm[i * 4 + c] = c == 3 ? ch(img[i], 3) : Div255(ch(img[i], c) * ch(img[i], 3));
  // Past the border the edge pixel is repeated, so the divisor stays the full window even at the
  // sides.
  auto clampi = [](int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        uint32_t sum = 0;
        for (int k = -a; k <= a; ++k) sum += pm[(y * w + clampi(x + k, 0, w - 1)) * 4 + c];
        // Adding half the window rounds to nearest. The row result is rounded to a whole number
        // before the columns read it, so doing columns first could give other bytes.
        tmp[(y * w + x) * 4 + c] = (sum + (2 * a + 1) / 2) / (2 * a + 1);
      }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        uint32_t sum = 0;
        for (int k = -b; k <= b; ++k) sum += tmp[(clampi(y + k, 0, h - 1) * w + x) * 4 + c];
        out[(y * w + x) * 4 + c] = (sum + (2 * b + 1) / 2) / (2 * b + 1);
      }
  Pixels res(img.size());
  for (size_t i = 0; i < img.size(); ++i) {
    const uint32_t al = out[i * 4 + 3];
    uint32_t p = al << 24;
    // A pixel whose alpha ends at 0 becomes 0 altogether, without leftover colour, and the test on
    // al also keeps the division from meeting zero.
    for (int c = 0; c < 3; ++c)
      if (al) p |= std::min<uint32_t>(255, (out[i * 4 + c] * 255 + al / 2) / al) << (8 * c);
    res[i] = p;
  }
  return res;
}

TEST_F(Filter, BoxBlurFollowsItsRuleForSmallAndWideWindows) {
  constexpr int W = 300, H = 5;
  Pixels img(W * H);
  uint32_t seed = 12345;
  for (uint32_t& p : img) {
    seed = seed * 1103515245u + 12345u;
    // About a third of the pixels are opaque, a third clear, and the rest take their alpha from
    // the random byte, so fully opaque and fully clear values turn up often.
    const uint32_t a = (seed >> 24) % 3 == 0 ? 255 : (seed >> 24) % 3 == 1 ? 0 : seed >> 24;
    p = a << 24 | (seed >> 4 & 0xFFFFFF);
  }
  // Windows of 3, 17 and 201 sum in 16 bits; 203 and 281 need the 32-bit sums.
  // 257 (a = 128) would overflow 16 bits near white: it takes the 32-bit sums too.
  const int radii[][2] = {{1, 1}, {8, 2}, {100, 0}, {101, 1}, {128, 1}, {140, 4}, {0, 4}};
  // For the window of 257, white sums to 257 x 255 = 65535, which just fits in 16 bits; the 128
  // added for rounding takes it over.
  VelHandle s = Make(W, H, img);
  for (const auto& r : radii) {
    VelHandle d = Make(W, H, {});
    EXPECT_EQ(VelBoxBlurFilter(d, s, r[0], r[1], 1), 1);
    const Pixels want = BoxReference(img, W, H, r[0], std::min(r[1], H));
    const Pixels got = Get(d);
    // Differences are counted so that a broken loop reports one line per radius pair and not up to
    // 1500.
    int wrong = 0;
    for (size_t i = 0; i < got.size(); ++i) wrong += got[i] != want[i];
    EXPECT_EQ(wrong, 0) << "a " << r[0] << " b " << r[1];
    VelSpriteRelease(render_, d);
  }
}

// The return to straight colour, four pixels at a time on SSE2 and eight on AVX2, equals the
// table rule for every (alpha, pm) pair.
TEST(FilterUnpremultiply, EveryAlphaAndPremultipliedValueGoesBackByTheRule) {
  using Kernel = void (*)(const uint32_t* in, uint32_t* out);  // eight pixels
  const struct {
    const char* what;
    bool runs;
    Kernel kernel;
  } kernels[] = {
      {"sse2", true,
       [](const uint32_t* in, uint32_t* out) {
         // One call handles four pixels, so two calls fill the eight that the Kernel signature
         // promises.
         for (int h = 0; h < 8; h += 4)
           _mm_storeu_si128(reinterpret_cast<__m128i*>(out + h),
                            vel::filter::UnpremultiplyPixels4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + h))));
       }},
      {"avx2", vel::filter::Avx2Available(), [](const uint32_t* in, uint32_t* out) { Unpremultiply8(in, out); }},
  };
  for (const auto& k : kernels) {
    if (!k.runs) continue;
    int wrong = 0;
    for (uint32_t a = 0; a < 256; ++a)
      for (uint32_t pm = 0; pm < 256; pm += 8) {
        uint32_t in[8], out[8];
        for (uint32_t i = 0; i < 8; ++i) {
          const uint32_t v = pm + i;
          // Red gets v, green 255 - v and blue the low byte of 7 x v, so swapped channels show up.
          // Each of the three runs through all 256 values for every alpha.
          in[i] = a << 24 | v << 16 | (255 - v) << 8 | (v * 7 & 0xFF);
        }
        k.kernel(in, out);
        for (uint32_t i = 0; i < 8; ++i) {
          uint32_t want = a << 24;
          for (int c = 0; c < 3; ++c) {
            const uint32_t p = in[i] >> (8 * c) & 0xFF;
            // With alpha 100 and value 50 this is 12800 / 100 = 128. The pairs include values
            // above their alpha, which no true premultiplied pixel has: alpha 1 with value 200
            // works out at 51000 and must stop at 255.
            if (a) want |= std::min<uint32_t>(255, (p * 255 + a / 2) / a) << (8 * c);
          }
          wrong += out[i] != want;
        }
      }
    EXPECT_EQ(wrong, 0) << k.what;
  }
}

// Random pictures, sizes, radii, passes and targets against the rule, on one thread and on the
// bands, with the AVX2 loops and with the SSE2 ones alone: the band starts, the ring of rows,
// the row ends not a multiple of four or eight.
TEST_F(Filter, BoxBlurEqualsItsRuleOnRandomPicturesAndBands) {
  uint32_t seed = 987654321;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  // ASSERT_EQ leaves the function at once when it fails; the destructor still turns the AVX2 loops
  // back on for the tests that follow.
  struct Restore {
    ~Restore() { VelFilterAvx2Enable(1); }
  } restore;
  for (int run = 0; run < 4; ++run) {
    // Runs 0 and 1 use AVX2 with one and four threads, 2 and 3 repeat that on SSE2. The seed runs
    // on between them, so they see different pictures.
    const int threads = run % 2 ? 4 : 1;
    const bool avx2 = run < 2;
    if (avx2 && !vel::filter::Avx2Available()) continue;
    VelFilterAvx2Enable(avx2);
    VelRenderSetThreads(threads);
    for (int round = 0; round < 40; ++round) {
      const int w = 1 + next() % 67, h = 1 + next() % 83;
      // In each seventh round b is larger than the picture is high, to reach the cap on radii; a
      // may exceed a narrow picture's width as well.
      const int a = next() % 13, b = round % 7 == 0 ? h + 3 : next() % 13, passes = 1 + next() % 3;
      Pixels img(size_t(w) * h);
      for (uint32_t& p : img) {
        const uint32_t r = next();
        const uint32_t al = (r >> 24) % 3 == 0 ? 255 : (r >> 24) % 3 == 1 ? 0 : r >> 24;
        p = al << 24 | (r & 0xFFFFFF);
      }
      Pixels want = img;
      // The reference does not cap radii itself, so the caller does. Passes are chained through
      // straight colour, rounding included, because two passes must equal two separate calls.
      for (int p = 0; p < passes; ++p) want = BoxReference(want, w, h, std::min(a, w), std::min(b, h));
      // Targets are in turn narrower, two pixels wider and as wide as the source, and in each
      // fifth round about half as high.
      const int dw = round % 3 == 0 ? std::max(1, w - 5) : w + (round % 3 == 1 ? 2 : 0), dh = round % 5 == 0 ? std::max(1, h / 2) : h;
      VelHandle s = Make(w, h, img);
      // Blurs in place when the sizes agree in a fourth round, as in round 8, where the target has
      // the source's width and height. Otherwise the filler 0x11111111 shows which pixels were
      // left alone.
      VelHandle d = round % 4 == 0 && dw == w && dh == h ? s : Make(dw, dh, Pixels(size_t(dw) * dh, 0x11111111));
      ASSERT_EQ(VelBoxBlurFilter(d, s, a, b, passes), 1);
      const Pixels got = Get(d);
      int wrong = 0;
      for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
          wrong += got[size_t(y) * dw + x] != (x < w && y < h ? want[size_t(y) * w + x] : 0x11111111u);
      EXPECT_EQ(wrong, 0) << (avx2 ? "avx2" : "sse2") << " threads " << threads << " round " << round << ": " << w << "x" << h << " a " << a << " b " << b
                          << " passes " << passes << " target " << dw << "x" << dh << (d == s ? " (in place)" : "");
      // In place, both names are one handle, which must be released once.
      if (d != s) VelSpriteRelease(render_, d);
      VelSpriteRelease(render_, s);
    }
  }
  VelRenderSetThreads(0);
}

// Wide runs of opaque and of clear pixels (a backdrop, the space around a figure), with a soft
// edge between them: whole groups of either skip the division, the rest does not.
TEST_F(Filter, BoxBlurOfOpaqueAndClearRunsEqualsItsRule) {
  constexpr int W = 48, H = 5;
  Pixels img(size_t(W) * H);
  // The soft edge falls from alpha 215 at x = 20 to 15 at x = 25. From x = 28 on, a window of
  // radius 2 sees clear pixels alone, and the white left in them must come out as 0.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      img[size_t(y) * W + x] = x < 20 ? 0xFF000000u | uint32_t(x * 12) << 16 | uint32_t(y * 40) << 8 | 0x80
                               : x < 26 ? uint32_t(255 - (x - 19) * 40) << 24 | 0x3060C0u
                                        : 0x00FFFFFFu;  // clear, with colour left in it
  const Pixels want = BoxReference(img, W, H, 2, 1);
  for (int avx2 : {1, 0}) {
    VelFilterAvx2Enable(avx2);
    VelHandle s = Make(W, H, img), d = Make(W, H, {});
    ASSERT_EQ(VelBoxBlurFilter(d, s, 2, 1, 1), 1);
    EXPECT_EQ(Get(d), want) << (avx2 ? "avx2" : "sse2");
    VelSpriteRelease(render_, d);
    VelSpriteRelease(render_, s);
  }
  VelFilterAvx2Enable(1);
}

TEST_F(Filter, GaussianKeepsAUniformPictureAndSpreadsAnImpulseSymmetrically) {
  // A flat picture must come back unchanged up to its borders, so the weights may neither lose nor
  // add brightness, and the missing neighbours must not count as black.
  VelHandle u = Make(6, 5, Pixels(30, 0xFF3C5A78));
  EXPECT_EQ(VelGaussianBlurFilter(u, u, 3), 1);
  EXPECT_EQ(Get(u), Pixels(30, 0xFF3C5A78));

  // A 2-D impulse spreads the same way in all four directions.
  constexpr int N = 11;
  Pixels imp(N * N, 0);
  // The single white pixel sits at (5, 5), the exact middle of 11 x 11, so x and N - 1 - x are
  // mirror images and must carry equal alpha.
  imp[5 * N + 5] = 0xFFFFFFFF;
  VelHandle s = Make(N, N, imp);
  VelHandle d = Make(N, N, {});
  EXPECT_EQ(VelGaussianBlurFilter(d, s, 4), 1);
  const Pixels g = Get(d);
  for (int y = 0; y < N; ++y)
    for (int x = 0; x < N; ++x) {
      const uint32_t a = g[y * N + x] >> 24;
      EXPECT_EQ(a, g[y * N + (N - 1 - x)] >> 24) << x << "," << y;
      EXPECT_EQ(a, g[(N - 1 - y) * N + x] >> 24) << x << "," << y;
      if (a != 0) {
        // The impulse's surroundings are clear black. They may thin out the alpha but must not
        // turn the white grey.
        EXPECT_EQ(g[y * N + x] & 0xFFFFFF, 0xFFFFFFu) << "white stays white";
      }
    }
  EXPECT_GT(g[5 * N + 5] >> 24, g[5 * N + 6] >> 24);
  // One pass of rounding: a row's and a column's impulse keep their weight.
  for (int vertical = 0; vertical < 2; ++vertical) {
    Pixels line(N, 0);
    line[5] = 0xFFFFFFFF;
    // With one side a single pixel long, the blur spreads in one direction, so the alphas add up
    // to nearly the original 255; the tolerance of 1 is for rounding.
    VelHandle ls = vertical ? Make(1, N, line) : Make(N, 1, line);
    EXPECT_EQ(VelGaussianBlurFilter(ls, ls, 4), 1);
    const Pixels o = Get(ls);
    uint32_t sum = 0;
    for (int i = 0; i < N; ++i) {
      sum += o[i] >> 24;
      EXPECT_EQ(o[i] >> 24, o[N - 1 - i] >> 24) << i;
    }
    EXPECT_NEAR(static_cast<int>(sum), 255, 1) << (vertical ? "column" : "row");
  }

  // The target now holds the blurred impulse, so reading u's colour in it shows that radius 0
  // really writes.
  EXPECT_EQ(VelGaussianBlurFilter(d, u, 0), 1);
  EXPECT_EQ(Get(d)[0], 0xFF3C5A78u) << "radius 0 copies";
  EXPECT_EQ(VelGaussianBlurFilter(d, s, 100000), 1);
  EXPECT_TRUE(Logged("capped at 128", 16));
}

// The AVX2 loops give the SSE2 loops' bytes: random pictures, row ends not a multiple of four
// pixels, small and wide kernels, one thread and the bands.
TEST_F(Filter, GaussianGivesTheSameBytesOnAvx2AndSse2) {
  if (!vel::filter::Avx2Available()) GTEST_SKIP() << "no AVX2 here";
  uint32_t seed = 13579;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  struct Case {
    int w, h, r, threads;
  };
  // Widths 1, 7, 37 and 61 leave a remainder after groups of four, and the last case has a radius
  // larger than the picture. No reference is computed here: the two loops are compared with each
  // other.
  for (const Case& c : {Case{1, 3, 2, 1}, Case{7, 9, 1, 1}, Case{37, 11, 6, 1}, Case{61, 50, 8, 4}, Case{20, 9, 30, 4}}) {
    Pixels img(size_t(c.w) * c.h);
    for (uint32_t& p : img) {
      const uint32_t v = next();
      p = ((v >> 24) % 3 == 0 ? 0xFF000000u : (v >> 24) % 3 == 1 ? 0u : v & 0xFF000000u) | (v & 0xFFFFFF);
    }
    VelRenderSetThreads(c.threads);
    Pixels got[2];
    for (int avx2 : {1, 0}) {
      VelFilterAvx2Enable(avx2);
      VelHandle s = Make(c.w, c.h, img), d = Make(c.w, c.h, {});
      ASSERT_EQ(VelGaussianBlurFilter(d, s, c.r), 1);
      // The flag is the index, so got[1] is the AVX2 result and got[0] the SSE2 one, both from the
      // same picture.
      got[avx2] = Get(d);
      VelSpriteRelease(render_, d);
      VelSpriteRelease(render_, s);
    }
    EXPECT_EQ(got[1], got[0]) << c.w << "x" << c.h << " r " << c.r;
  }
  VelFilterAvx2Enable(1);
  VelRenderSetThreads(0);
}

TEST_F(Filter, AlphaCopyScalesTheSourceAlpha) {
  VelHandle s = Make(2, 1, {0xC8102030, 0x00FFFFFF});
  VelHandle d = Make(3, 1, {1, 2, 3});
  EXPECT_EQ(VelAlphaCopyFilter(d, s, 128), 1);
  // 200 x 128 / 255 is 100.4, rounded to 100 (0x64). Colour bytes pass through unscaled, even
  // under alpha 0, and the third pixel lies beyond the source and keeps its 3.
  EXPECT_EQ(Get(d), (Pixels{0x64102030, 0x00FFFFFF, 3})) << "200 x 128 -> 100";
  EXPECT_EQ(VelAlphaCopyFilter(d, s, 999), 1);
  EXPECT_EQ(Get(d)[0], 0xC8102030u) << "clamped to 255";
  EXPECT_EQ(VelAlphaCopyFilter(s, s, -4), 1);
  EXPECT_EQ(Get(s)[0], 0x00102030u) << "clamped to 0, in place";
}

TEST_F(Filter, DeletesByAlpha) {
  // The alphas 0, 1, 254 and 255 stand on both sides of each rule: the first operation clears only
  // alpha 0, the second everything below 255.
  const Pixels p = {0x00102030, 0x01102030, 0xFE102030, 0xFF102030};
  VelHandle a = Make(4, 1, p), b = Make(4, 1, p);
  EXPECT_EQ(VelSpriteDeleteNoAlpha(a, 0, 0, 4, 1), 1);
  EXPECT_EQ(Get(a), (Pixels{0, p[1], p[2], p[3]}));
  EXPECT_EQ(VelSpriteDeleteNoAlpha255(b, 0, 0, 4, 1), 1);
  EXPECT_EQ(Get(b), (Pixels{0, 0, 0, p[3]}));
  VelHandle c = Make(4, 1, p);
  // The box spans x from -1 to 1, so pixels 0 and 1 are cleared. Pixel 2 has alpha 254 and would
  // go too if the width were counted from 0 after clipping.
  EXPECT_EQ(VelSpriteDeleteNoAlpha255(c, -1, 0, 3, 5), 1);
  EXPECT_EQ(Get(c), (Pixels{0, 0, p[2], p[3]})) << "clipped box, negative x";
  EXPECT_EQ(VelSpriteDeleteNoAlpha255(c, 2, 0, 0, 1), 1);
  EXPECT_EQ(Get(c)[2], p[2]) << "w = 0";
}

TEST_F(Filter, SinglePixelsAtTheCornersAndJustOutside) {
  VelHandle s = Make(3, 3, kSrc);
  const int in[4][2] = {{0, 0}, {2, 0}, {0, 2}, {2, 2}};
  for (const auto& xy : in) {
    EXPECT_EQ(VelGetPixel(s, xy[0], xy[1]), kSrc[xy[1] * 3 + xy[0]]);
    EXPECT_EQ(VelSetPixel(s, xy[0], xy[1], 0x12345678u + xy[0]), 1);
    EXPECT_EQ(VelGetPixel(s, xy[0], xy[1]), 0x12345678u + xy[0]);
  }
  // Checking only the computed index would not do: (3, 0) gives 0 x 3 + 3 = 3, which is the real
  // pixel (0, 1).
  const int out[6][2] = {{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {3, 3}, {INT32_MIN, INT32_MAX}};
  const Pixels before = Get(s);
  for (const auto& xy : out) {
    EXPECT_EQ(VelGetPixel(s, xy[0], xy[1]), 0u);
    // Writing outside the sprite is ignored but reported as success, unlike a bad handle, which
    // gives 0.
    EXPECT_EQ(VelSetPixel(s, xy[0], xy[1], 1), 1);
  }
  EXPECT_EQ(Get(s), before);
}

TEST_F(Filter, AChangeBumpsThePixelVersionSoTheFrameShowsIt) {
  VelHandle s = Make(2, 2, Pixels(4, 0xFF000000));
  VelSpriteViewCtrl(s, 1);
  // This first frame is needed: it shows the black picture, so the next one is right only if the
  // change to the pixel was noticed.
  VelHeadlessCompose();
  VelSetPixel(s, 0, 0, 0xFFFFFFFF);
  VelHeadlessCompose();
  int w, h;
  const uint32_t* f = VelHeadlessFrame(&w, &h);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f[0] & 0xFFFFFF, 0xFFFFFFu);
  VelHandle m = Make(2, 2, Pixels(4, 0xFFFF0000));
  VelMixSpriteToSprite(s, 1, 0, 1, 1, m, 0, 0);
  VelHeadlessCompose();
  // The frame is fetched again after composing, so the check does not rest on the earlier pointer.
  // Index 1 is pixel (1, 0), the one the mix wrote.
  f = VelHeadlessFrame(&w, &h);
  EXPECT_EQ(f[1] & 0xFFFFFF, 0xFF0000u);
}

}  // namespace
