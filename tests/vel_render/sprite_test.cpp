// Sprite handles, attributes and the saved sprite description.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "tests/vel_render/render_test_util.h"

namespace {

using render_test::RenderFixture;

// Sets sprite attributes through handles and reads them back as a rect, as pixels or as the 88
// words of a VelSpriteInfo record. A record is a snapshot: VelSpriteGetInfo fills it, the tests
// edit single words, and the sprite changes only when VelSpriteSetInfo applies it. Float words go
// through memcpy because the array holds raw bits. Composed frames back up the record round trip,
// and a long random run compares repaints with a plain pixel array. The random number test at the
// end uses no fixture.
class SpriteTest : public RenderFixture {};

TEST_F(SpriteTest, ZeroStaleAndDoubleReleasedHandlesAreHarmless) {
  VelHandle a = VelSpriteCreate(render_, 8, 8, 10);
  ASSERT_NE(a, 0u);
  VelSpriteRelease(render_, a);
  VelSpriteRelease(render_, a);  // twice
  VelHandle b = VelSpriteCreate(render_, 8, 8, 10);
  EXPECT_NE(b, a) << "handles are never reused";
  // A zero, a released and a made-up handle go through the same calls: setters must do nothing,
  // getters must report 0 or null.
  for (VelHandle h : {VelHandle{0}, a, VelHandle{0xDEADBEEF}}) {
    VelSpriteSetPos(h, 1, 2, 3);
    VelSpriteSetColor(h, 0);
    VelSpriteViewCtrl(h, 1);
    VelSpriteSetRect(h, nullptr);
    VelSpriteRectSetPos(h, 1, 1);
    VelSpriteSetOption(h, 1);
    VelSpritePaint(h, nullptr, 0xFFFFFFFF);
    VelSpriteUnlock(h);
    VelSpriteBackBafferCopy(h);
    EXPECT_EQ(VelSpriteGetWidth(h), 0);
    EXPECT_EQ(VelSpriteLock(h, nullptr, nullptr), nullptr);
    VelSpriteInfo info;
    // The fill pattern shows whether a refused call wrote to the record; a zeroed record would
    // hide one that was cleared.
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(VelSpriteGetInfo(h, &info), 0);
    EXPECT_EQ(info.dwWord[0], 0xABABABABu) << "out-parameter untouched";
    VelRect r{7, 7, 7, 7};
    EXPECT_EQ(VelSpriteGetRect(h, &r), 0);
    EXPECT_EQ(r.left, 7);
  }
  // A live, a zero and a stale handle together: the two bad ones must not keep the live one from
  // being released.
  VelHandle arr[3] = {b, 0, a};
  VelSpriteReleaseArray(render_, arr, 3);
  EXPECT_EQ(VelSpriteGetWidth(b), 0);
  Compose();  // nothing left to draw, nothing crashes
  EXPECT_EQ(At(0, 0), 0u);
  EXPECT_TRUE(Logged("invalid handle", 16));
}

TEST_F(SpriteTest, CreateRefusesBadSizesAndStaleRender) {
  EXPECT_EQ(VelSpriteCreate(render_, 0, 10, 0), 0u);
  EXPECT_EQ(VelSpriteCreate(render_, 10, -1, 0), 0u);
  // 8192 is the widest image accepted, so the limit is tried from both sides.
  EXPECT_EQ(VelSpriteCreate(render_, 8193, 1, 0), 0u);
  EXPECT_NE(VelSpriteCreate(render_, 8192, 1, 0), 0u);
  EXPECT_EQ(VelSpriteCreate(0, 4, 4, 0), 0u);
  EXPECT_EQ(VelRenderGetActive(), render_);
}

TEST_F(SpriteTest, NewSpriteIsTransparentHiddenAndWhole) {
  VelHandle s = VelSpriteCreate(render_, 5, 3, 0);
  int w = 0, h = 0;
  uint32_t* px = VelSpriteLock(s, &w, &h);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(px[i], 0u);
  VelSpriteUnlock(s);
  VelSpriteInfo info;
  ASSERT_EQ(VelSpriteGetInfo(s, &info), 1);
  EXPECT_EQ(info.dwWord[0], 0u);
  EXPECT_EQ(info.dwWord[1], 0xFFFFFFFFu);
  EXPECT_EQ(info.dwWord[7], 5u);
  EXPECT_EQ(info.dwWord[9], 5u);
  EXPECT_EQ(info.dwWord[10], 3u);
  float scale;
  std::memcpy(&scale, &info.dwWord[14], 4);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(info.dwWord[86], VEL_SPRITE_INFO_VERSION);
}

// An info sprite has a size and takes attributes but has no pixels, so its lock gives null and
// paints and copies must cope with that. It is switched to shown before the compose, so the black
// pixel does not come from it merely being hidden.
TEST_F(SpriteTest, InfoOnlySpriteIsSafeEverywhere) {
  VelHandle s = VelSpriteInfoCreate(nullptr, 64, 32, 7);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(VelSpriteGetWidth(s), 64);
  EXPECT_EQ(VelSpriteGetHeight(s), 32);
  EXPECT_EQ(VelSpriteLock(s, nullptr, nullptr), nullptr);
  VelSpritePaint(s, nullptr, 0xFFFFFFFF);
  VelSpriteBackBafferCopy(s);
  VelSpriteSetOption(s, 0x305);
  VelSpriteSetScale(s, 2);
  VelSpriteSetRotateEx(s, 10, 20, 30);
  VelSpriteViewCtrl(s, 1);
  VelSpriteRectSetPos(s, 1, 0);
  VelSpriteInfo info;
  ASSERT_EQ(VelSpriteGetInfo(s, &info), 1);
  EXPECT_EQ(info.dwWord[27], static_cast<uint32_t>(VEL_SPRITE_INFO));
  EXPECT_EQ(VelSpriteSetInfo(s, &info), 1);
  Compose();
  EXPECT_EQ(At(0, 0), 0u) << "info sprites are never drawn";
  EXPECT_EQ(VelSpriteInfoCreate(nullptr, 0, 32, 7), 0u);
}

TEST_F(SpriteTest, RectCellsAndDisplaySize) {
  VelHandle s = VelSpriteCreate(render_, 40, 30, 0);
  VelRect r{0, 0, 10, 15};
  VelSpriteSetRect(s, &r);
  EXPECT_EQ(VelSpriteGetWidth(s), 10);
  EXPECT_EQ(VelSpriteGetHeight(s), 15);
  // With no stride given, cell (2, 1) of a 10 x 15 rect starts at 2 * 10 = 20, 1 * 15 = 15.
  VelSpriteRectSetPos(s, 2, 1);  // stride follows the display size
  VelSpriteGetRect(s, &r);
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.top, 15);
  EXPECT_EQ(r.right, 30);
  EXPECT_EQ(r.bottom, 30);
  VelSpriteSetOffsetRect(s, 12, 5);
  // The stride moves the corner and leaves the size alone: 1 * 12 and 3 * 5 give (12, 15), and
  // adding 10 x 15 gives (22, 30).
  VelSpriteRectSetPos(s, 1, 3);
  VelSpriteGetRect(s, &r);
  EXPECT_EQ(r.left, 12);
  EXPECT_EQ(r.top, 15);
  EXPECT_EQ(r.right, 22);
  EXPECT_EQ(r.bottom, 30);
  VelRect reversed{10, 10, 5, 5};  // reads as empty
  VelSpriteSetRect(s, &reversed);
  EXPECT_EQ(VelSpriteGetWidth(s), 0);
  VelSpriteSetRect(s, nullptr);
}

// Sets every attribute the description carries to something other than its default.
void Decorate(VelHandle s) {
  VelSpriteSetPos(s, 40.5f, 30.25f, 7.0f);
  VelSpriteSetOffsetPos(s, 4, -5);
  VelSpriteSetScale(s, 1.75f);
  VelSpriteSetRotateExFloat(s, 10.5f, -20.0f, 33.25f);
  VelSpriteSetColor(s, 0x80FF4020);
  VelRect r{2, 3, 12, 9};
  VelSpriteSetRect(s, &r);
  VelSpriteSetOffsetRect(s, 11, 7);
  VelSpriteSetCenterOffset(s, -6, 9);
  VelSpriteSetRenderMode(s, 2);
  // Options add up rather than replace one another, so the later calls do not undo the first.
  VelSpriteSetOption(s, 3);
  VelSpriteSetOption(s, 1);
  VelSpriteSetOption(s, 0x405);
  VelSpriteChangePriority(s, 1234);
  VelSpriteViewCtrl(s, 1);
}

TEST_F(SpriteTest, SetInfoOfGetInfoReproducesTheSprite) {
  // The cell stride as given, a zero stride included: it keeps the rect on cell 0 and must
  // not come back as "follows the display size".
  const struct { int w, h; } strides[] = {{11, 7}, {0, 0}, {0, 6}, {-4, 3}};
  for (const auto& st : strides) {
    SCOPED_TRACE("stride " + std::to_string(st.w) + " x " + std::to_string(st.h));
    VelHandle a = VelSpriteCreate(render_, 32, 24, 5);
    Decorate(a);
    // Replaces the 11 x 7 stride set by Decorate, so it has to come after that call.
    VelSpriteSetOffsetRect(a, st.w, st.h);
    VelSpriteInfo ia;
    ASSERT_EQ(VelSpriteGetInfo(a, &ia), 1);
    // Word 87 carries a value of the test's own, which has to come through a set and a get
    // unchanged.
    ia.dwWord[87] = 0x55AA;
    ASSERT_EQ(VelSpriteSetInfo(a, &ia), 1);

    VelHandle b = VelSpriteCreate(render_, 32, 24, 0);
    ASSERT_EQ(VelSpriteSetInfo(b, &ia), 1);
    VelSpriteInfo ib;
    ASSERT_EQ(VelSpriteGetInfo(b, &ib), 1);
    for (int i = 0; i < 88; ++i) EXPECT_EQ(ib.dwWord[i], ia.dwWord[i]) << "word " << i;
    EXPECT_EQ(ib.dwWord[87], 0x55AAu);

    // And both draw the same picture.
    uint32_t* pa = VelSpriteLock(a, nullptr, nullptr);
    uint32_t* pb = VelSpriteLock(b, nullptr, nullptr);
    // Both images get the same opaque pattern, so any difference in the frames comes from the
    // attributes. The product wraps at 32 bits and the shift leaves 24, clear of the alpha byte: i
    // = 1 gives 0x9E3779B1, then 0xFF9E3779.
    for (int i = 0; i < 32 * 24; ++i) pa[i] = pb[i] = 0xFF000000u | (i * 2654435761u >> 8);
    VelSpriteUnlock(a);
    VelSpriteUnlock(b);
    // Only one of the two is shown per frame; they lie at the same place and would otherwise be
    // blended together.
    VelSpriteViewCtrl(b, 0);
    Compose();
    std::vector<uint32_t> fa = FrameCopy();
    size_t lit = 0;
    for (uint32_t p : fa) lit += (p & 0xFFFFFF) != 0;
    // Guards the comparison below, since two empty frames would be equal as well.
    EXPECT_GT(lit, 100u) << "the decorated sprite is on screen";
    VelSpriteViewCtrl(a, 0);
    VelSpriteViewCtrl(b, 1);
    Compose();
    EXPECT_EQ(FrameCopy(), fa);

    // And step through their cells alike.
    VelSpriteRectSetPos(a, 2, 1);
    VelSpriteRectSetPos(b, 2, 1);
    VelRect ra{}, rb{};
    VelSpriteGetRect(a, &ra);
    VelSpriteGetRect(b, &rb);
    EXPECT_EQ(rb.left, ra.left);
    EXPECT_EQ(rb.top, ra.top);
    EXPECT_EQ(rb.right, ra.right);
    EXPECT_EQ(rb.bottom, ra.bottom);
    // Cells count from the image origin, not from the rect's old corner at (2, 3): a stride of 11
    // gives 22, not 24. A stride of -4 gives -8, so the rect is not clamped to the image.
    EXPECT_EQ(ra.left, 2 * st.w);
    EXPECT_EQ(ra.top, st.h);
    VelSpriteRelease(render_, a);
    VelSpriteRelease(render_, b);
  }
}

TEST_F(SpriteTest, SetInfoReadsTheStrideOfOlderRecords) {
  // Records from before word 28 carried the flag: a stride is set when either word is.
  VelHandle s = VelSpriteCreate(render_, 40, 30, 0);
  VelRect r{0, 0, 10, 10};
  VelSpriteSetRect(s, &r);
  VelSpriteInfo info;
  VelSpriteGetInfo(s, &info);
  EXPECT_EQ(info.dwWord[28], 0u) << "no stride given";
  // Only the horizontal stride is nonzero and the flag is still 0. That counts as a stride, so
  // cell (1, 1) lands at (12, 0) instead of (10, 10).
  info.dwWord[23] = 12;
  info.dwWord[24] = 0;
  VelSpriteSetInfo(s, &info);
  VelSpriteRectSetPos(s, 1, 1);
  VelSpriteGetRect(s, &r);
  EXPECT_EQ(r.left, 12);
  EXPECT_EQ(r.top, 0);
  VelSpriteGetInfo(s, &info);
  // Reading the sprite back sets the flag, so an older record comes out in the newer form.
  EXPECT_EQ(info.dwWord[28], 1u);

  info.dwWord[23] = info.dwWord[24] = info.dwWord[28] = 0;  // no stride: follows the size again
  VelSpriteSetInfo(s, &info);
  VelSpriteRectSetPos(s, 1, 1);
  VelSpriteGetRect(s, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 10);

  ExpectError("sprite info");
  // The bad flag rejects the new stride as a whole: cell 2 starts at 2 * 10 = 20, not at 2 * 5 =
  // 10.
  info.dwWord[23] = 5;
  info.dwWord[28] = 7;  // not a flag: the stride stays as it was
  VelSpriteSetInfo(s, &info);
  VelSpriteRectSetPos(s, 2, 0);
  VelSpriteGetRect(s, &r);
  EXPECT_EQ(r.left, 20);
  EXPECT_TRUE(Logged("word 28", 0));
}

TEST_F(SpriteTest, SetInfoChecksWhatItIsGiven) {
  ExpectError("sprite info");
  VelHandle s = VelSpriteCreate(render_, 16, 16, 0);
  VelSpriteSetScale(s, 2.0f);
  VelSpriteInfo info;
  VelSpriteGetInfo(s, &info);
  // Bad words are handled one by one and the call still returns 1. A NaN scale leaves the 2.0 set
  // before, the render mode and rect left end up as 0, and the mosaic word is cut down to the bits
  // in 0x1FE.
  float nan = std::numeric_limits<float>::quiet_NaN();
  std::memcpy(&info.dwWord[14], &nan, 4);
  info.dwWord[18] = 99;                      // render mode
  info.dwWord[19] = 0x80000000u;             // rect left far out
  info.dwWord[26] = 0xFFFFFFFFu;             // unknown mosaic bits
  info.dwWord[7] = 4096;                     // image size is never applied
  EXPECT_EQ(VelSpriteSetInfo(s, &info), 1);
  VelSpriteInfo back;
  VelSpriteGetInfo(s, &back);
  float scale;
  std::memcpy(&scale, &back.dwWord[14], 4);
  EXPECT_EQ(scale, 2.0f);
  EXPECT_EQ(back.dwWord[18], 0u);
  EXPECT_EQ(back.dwWord[19], 0u);
  EXPECT_EQ(back.dwWord[26], 0x1FEu);
  EXPECT_EQ(back.dwWord[7], 16u);
  EXPECT_TRUE(Logged("sprite info", 0));
}

TEST_F(SpriteTest, SetInfoDisplaySizeResizesTheRectAndOldRecordsKeepOurWords) {
  VelHandle s = VelSpriteCreate(render_, 64, 64, 0);
  VelSpriteSetOffsetPos(s, 9, 9);
  VelSpriteInfo info;
  VelSpriteGetInfo(s, &info);
  // Changing just the two display size words shrinks the source rect from 64 x 64 to 20 x 10.
  info.dwWord[9] = 20;
  info.dwWord[10] = 10;
  VelSpriteSetInfo(s, &info);
  EXPECT_EQ(VelSpriteGetWidth(s), 20);
  EXPECT_EQ(VelSpriteGetHeight(s), 10);

  // A record without a layout version: only the program's words count.
  VelSpriteInfo old{};
  float x = 40.0f;
  std::memcpy(&old.dwWord[2], &x, 4);
  old.dwWord[1] = 0xFF00FF00u;
  float one = 1.0f;
  std::memcpy(&old.dwWord[14], &one, 4);
  old.dwWord[9] = 20;
  old.dwWord[10] = 10;
  VelSpriteSetInfo(s, &old);
  VelSpriteGetInfo(s, &info);
  float off;
  std::memcpy(&off, &info.dwWord[5], 4);
  EXPECT_EQ(off, 9.0f) << "offset position kept";
  std::memcpy(&x, &info.dwWord[2], 4);
  EXPECT_EQ(x, 40.0f);
  EXPECT_EQ(info.dwWord[1], 0xFF00FF00u);
}

TEST_F(SpriteTest, OptionsFormASetWhateverTheOrder) {
  VelHandle a = VelSpriteCreate(render_, 8, 8, 0);
  VelHandle b = VelSpriteCreate(render_, 8, 8, 0);
  for (int o : {0x305, 3, 1, 0x105}) VelSpriteSetOption(a, o);
  // The same four options in another order, followed by 77 and -1, which must change nothing.
  for (int o : {1, 0x105, 3, 0x305, 77, -1}) VelSpriteSetOption(b, o);
  VelSpriteInfo ia, ib;
  VelSpriteGetInfo(a, &ia);
  VelSpriteGetInfo(b, &ib);
  EXPECT_EQ(ia.dwWord[25], ib.dwWord[25]);
  EXPECT_EQ(ia.dwWord[26], ib.dwWord[26]);
  // Options 1 and 3 show up as bits 1 and 3 of word 25: 2 + 8 = 10.
  EXPECT_EQ(ia.dwWord[25], (1u << 1) | (1u << 3));
  // Option 0 clears the whole set, both words of it.
  VelSpriteSetOption(a, 0);
  VelSpriteGetInfo(a, &ia);
  EXPECT_EQ(ia.dwWord[25] | ia.dwWord[26], 0u);
}

// A whole-image paint refills only what was written since the last one when the writers said
// where they wrote; random paints, locks and pixel writes against a plain copy of the pixels.
TEST_F(SpriteTest, RepaintsMatchAFullFillWhateverWasWrittenBetween) {
  constexpr int W = 40, H = 24;
  VelHandle s = VelSpriteCreate(render_, W, H, 10);
  ASSERT_NE(s, 0u);
  std::vector<uint32_t> model(W * H, 0);
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    // The product wraps at 32 bits, and the low bits of such a generator repeat quickly, so they
    // are shifted out before the modulo. The fixed seed makes a failure come back at the same
    // step. n must not be zero.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  // Whole paints take entry 0 three times out of four, so the same fill colour often returns,
  // which is the case where a partial refill can be enough.
  const uint32_t colours[] = {0, 0x80102030u};
  auto random_rect = [&] {
    // Corners run from -4 to 43 across and -4 to 27 down, and sizes start at 0, so rects hang over
    // each edge, lie outside the image or are empty.
    int x0 = static_cast<int>(next(W + 8)) - 4, y0 = static_cast<int>(next(H + 8)) - 4;
    return VelRect{x0, y0, x0 + static_cast<int>(next(W)), y0 + static_cast<int>(next(H))};
  };
  auto write_inside = [&](uint32_t* px, const VelRect& r, uint32_t v) {
    // Clips to the image before writing, because px and model are plain arrays with no bounds
    // check. An empty or outside rect runs no iteration.
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, H); ++y)
      for (int x = std::max(r.left, 0); x < std::min(r.right, W); ++x) px[y * W + x] = model[y * W + x] = v;
  };
  for (int step = 0; step < 600; ++step) {
    const uint32_t v = 0xFF000000u | (static_cast<uint32_t>(step) * 2654435761u >> 8);
    switch (next(6)) {
      case 0:
      case 1: {  // whole paint, mostly the same colour
        uint32_t c = colours[next(4) == 0 ? 1 : 0];
        VelSpritePaint(s, nullptr, c);
        std::fill(model.begin(), model.end(), c);
        break;
      }
      case 2: {  // a box painted
        VelRect r = random_rect();
        // VelPaintRect takes a width and a height where VelRect takes right and bottom edges. The
        // box is passed unclipped, so the paint has to clip it as write_inside does.
        VelPaintRect box{r.left, r.top, r.right - r.left, r.bottom - r.top};
        uint32_t c = next(2) ? colours[next(2)] : v;
        VelSpritePaint(s, &box, c);
        // The paint has already written the sprite, so the pixel argument is a throwaway buffer
        // that lives until the end of this statement; only the model matters here.
        write_inside(std::vector<uint32_t>(W * H).data(), r, c);
        break;
      }
      case 3: {  // written inside a rect, told
        VelRect r = random_rect();
        const bool none = next(8) == 0;  // nothing written: no rect
        uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
        if (!none) write_inside(px, r, v);
        // A null rect says that nothing was written, so it may be passed only when the write above
        // was skipped.
        VelSpriteUnlockRect(s, none ? nullptr : &r);
        // With no lock left to close, this call must not upset the record of what was written.
        if (next(8) == 0) VelSpriteUnlockRect(s, nullptr);  // an unlock too many
        break;
      }
      case 4: {  // written anywhere, plain unlock; or a second lock inside the told one
        VelRect r = random_rect(), any{0, 0, W, H};
        uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
        // The inner lock writes from a random corner to the bottom right and closes without a
        // rect, while the outer one reports only r. The inner writes must still be refilled later,
        // although r may not cover them. v ^ 1 tells the two writers apart.
        bool nested = next(2);
        if (nested) {
          uint32_t* again = VelSpriteLock(s, nullptr, nullptr);
          write_inside(again, VelRect{static_cast<int>(next(W)), static_cast<int>(next(H)), W, H}, v ^ 1);
          VelSpriteUnlock(s);
        }
        write_inside(px, nested ? r : any, v);
        if (nested)
          VelSpriteUnlockRect(s, &r);
        else
          VelSpriteUnlock(s);
        break;
      }
      case 5: {
        int x = static_cast<int>(next(W)), y = static_cast<int>(next(H));
        VelSetPixel(s, x, y, v);
        model[y * W + x] = v;
        break;
      }
    }
    // The whole image is compared after each step, so a stale pixel fails at the step that left it
    // rather than at some later paint.
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        ASSERT_EQ(VelGetPixel(s, x, y), model[y * W + x]) << "step " << step << " at " << x << "," << y;
  }
  VelSpriteRelease(render_, s);
}

TEST_F(SpriteTest, RenderUninitReleasesWhatIsLeft) {
  VelHandle s = VelSpriteCreate(render_, 8, 8, 0);
  VelRenderUninit(render_);
  EXPECT_EQ(VelSpriteGetWidth(s), 0);
  EXPECT_EQ(VelRenderGetActive(), 0u);
  // A fresh target gives TearDown a live handle to release. It becomes active without a call to
  // VelRenderSetActive.
  render_ = VelRenderInit();
  EXPECT_EQ(VelRenderGetActive(), render_);
}

TEST(VelRandomTest, SeededSequenceRepeatsAndExIsNonNegative) {
  VelRandomSeed(42);
  std::vector<uint32_t> a;
  for (int i = 0; i < 100; ++i) a.push_back(VelRandom());
  VelRandomSeed(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(VelRandom(), a[i]);
  VelRandomSeed(43);
  EXPECT_NE(VelRandom(), a[0]);
  bool high_bit = false;
  // One value with the top bit set is enough to rule out a 31-bit generator.
  for (uint32_t v : a) high_bit = high_bit || (v >> 31);
  EXPECT_TRUE(high_bit) << "VelRandom gives 32 bits";
  for (int i = 0; i < 1000; ++i) EXPECT_GE(VelRandomEx(), 0);
}

}  // namespace
