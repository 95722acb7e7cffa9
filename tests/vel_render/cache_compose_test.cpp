// What the compositor keeps of a sprite's pixels: a sprite cleared and written in parts, as a
// text picture is every line, composes as its pixels say (random paints, told and untold writes,
// colour, option and rect changes against a plain copy premultiplied by the reference loops);
// a one-colour sprite draws the pixels a picture of that colour does.
#include <algorithm>
#include <vector>

#include "tests/vel_render/render_test_util.h"

namespace {

using render_test::RenderFixture;

class CacheComposeTest : public RenderFixture {};

TEST_F(CacheComposeTest, PartlyRewrittenSpriteComposesAsItsPixels) {
  constexpr int W = 64, H = 40, X = 20, Y = 30;
  VelHandle s = VelSpriteCreate(render_, W, H, 10);
  ASSERT_NE(s, 0u);
  VelSpriteSetPos(s, X, Y, 0);
  VelSpriteViewCtrl(s, 1);
  std::vector<uint32_t> model(W * H, 0);
  uint32_t seed = 777;
  auto next = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  // Mostly the clear colour of text; now and then another see-through one, or an opaque one.
  const uint32_t paints[] = {0, 0, 0, 0x40FF8000u, 0xFF203040u};
  auto random_rect = [&] {
    int x0 = static_cast<int>(next(W + 8)) - 4, y0 = static_cast<int>(next(H + 8)) - 4;
    return VelRect{x0, y0, x0 + 1 + static_cast<int>(next(W / 2)), y0 + 1 + static_cast<int>(next(H / 2))};
  };
  auto write_inside = [&](uint32_t* px, const VelRect& r, bool random) {
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, H); ++y)
      for (int x = std::max(r.left, 0); x < std::min(r.right, W); ++x) {
        uint32_t v = random ? next(0x10000) << 16 | next(0x10000) : 0xC0E0A060u;
        px[y * W + x] = model[y * W + x] = v;
      }
  };
  uint32_t rgb = 0xFFFFFF, filters = 0;
  VelRect shown{0, 0, W, H};
  for (int step = 0; step < 800; ++step) {
    switch (next(10)) {
      case 0: case 1: case 2: {  // the clear of a new line
        uint32_t c = paints[next(5)];
        VelSpritePaint(s, nullptr, c);
        std::fill(model.begin(), model.end(), c);
        break;
      }
      case 3: case 4: case 5: {  // a line written, its rect told
        VelRect r = random_rect();
        uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
        write_inside(px, r, next(2) != 0);
        VelSpriteUnlockRect(s, &r);
        break;
      }
      case 6: {  // a box painted
        VelRect r = random_rect();
        uint32_t c = next(2) ? paints[next(5)] : 0x80000000u | next(0x1000000);
        VelPaintRect box{r.left, r.top, r.right - r.left, r.bottom - r.top};
        VelSpritePaint(s, &box, c);
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, H); ++y)
          for (int x = std::max(r.left, 0); x < std::min(r.right, W); ++x) model[y * W + x] = c;
        break;
      }
      case 7: {  // written anywhere, untold
        uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
        write_inside(px, random_rect(), true);
        VelSpriteUnlock(s);
        break;
      }
      case 8: {  // colour or colour option
        if (next(2)) {
          rgb = next(3) ? 0xFFFFFF : next(0x1000000);
          VelSpriteSetColor(s, 0xFF000000u | rgb);
        } else {
          static const int kOptions[] = {0, 1, 3};
          int o = kOptions[next(3)];
          VelSpriteSetOption(s, o);
          filters = o == 0 ? 0 : filters | 1u << o;
        }
        break;
      }
      case 9: {  // another part shown
        VelRect r = next(3) ? VelRect{static_cast<int>(next(W / 2)), static_cast<int>(next(H / 2)), W, H} : VelRect{0, 0, W, H};
        VelSpriteSetRect(s, &r);
        shown = r;
        break;
      }
    }
    if (next(3) == 0) continue;  // changes add up over a frame now and then
    ASSERT_EQ(VelHeadlessStep(16), 1);
    int fw = 0, fh = 0;
    const uint32_t* f = VelHeadlessFrame(&fw, &fh);
    ASSERT_NE(f, nullptr);
    // Over the black of an empty frame: the premultiplied colour, opaque; black elsewhere.
    std::vector<uint32_t> want(static_cast<size_t>(fw) * fh, 0xFF000000u);
    for (int y = shown.top; y < shown.bottom; ++y) {
      std::vector<uint32_t> row(model.begin() + y * W + shown.left, model.begin() + y * W + shown.right), pre(row.size());
      if (filters) VelRenderTestFilterRow(0, filters, row.data(), static_cast<int>(row.size()));
      VelRenderTestPremultiplyRow(0, pre.data(), row.data(), static_cast<int>(row.size()), rgb);
      for (int x = shown.left; x < shown.right; ++x)
        want[(Y + y - shown.top) * fw + X + x - shown.left] = 0xFF000000u | (pre[x - shown.left] & 0xFFFFFFu);
    }
    for (int i = 0; i < fw * fh; ++i)
      ASSERT_EQ(f[i], want[i]) << "step " << step << " frame pixel " << i % fw << "," << i / fw;
  }
  VelSpriteRelease(render_, s);
}

// Over a background of every colour, at several opacities and colour modulations: a window's
// one-colour base against the same picture with one pixel changed, which is drawn from its bits.
TEST_F(CacheComposeTest, OneColourSpriteDrawsAsItsPicture) {
  std::vector<uint32_t> bg(kW * kH);
  uint32_t seed = 99;
  for (uint32_t& p : bg) p = 0xFF000000u | (seed = seed * 1664525u + 1013904223u) >> 8;
  VelHandle back = VelSpriteCreate(render_, kW, kH, 50);
  uint32_t* px = VelSpriteLock(back, nullptr, nullptr);
  std::copy(bg.begin(), bg.end(), px);
  VelSpriteUnlock(back);
  VelSpriteViewCtrl(back, 1);
  constexpr int W = 100, H = 70;
  for (uint32_t colour : {0xB4101828u, 0x01FFFFFFu, 0x80FF0080u, 0xFE00FF00u, 0xFF336699u}) {
    for (uint32_t modulate : {0xFFFFFFFFu, 0x80FFFFFFu, 0xFF80C0FFu}) {
      std::vector<uint32_t> frames[2];
      for (int odd = 0; odd < 2; ++odd) {
        VelHandle s = VelSpriteCreate(render_, W, H, 10);
        VelSpritePaint(s, nullptr, colour);
        if (odd) {
          VelPaintRect corner{W - 1, H - 1, 1, 1};
          VelSpritePaint(s, &corner, colour ^ 0x00010101u);
        }
        VelSpriteSetPos(s, 23, 17, 0);
        VelSpriteSetColor(s, modulate);
        VelSpriteViewCtrl(s, 1);
        ASSERT_EQ(VelHeadlessStep(16), 1);
        int fw = 0, fh = 0;
        const uint32_t* f = VelHeadlessFrame(&fw, &fh);
        ASSERT_NE(f, nullptr);
        frames[odd].assign(f, f + fw * fh);
        VelSpriteRelease(render_, s);
      }
      for (int i = 0; i < kW * kH; ++i) {
        if (i == (17 + H - 1) * kW + 23 + W - 1) continue;  // the changed pixel
        ASSERT_EQ(frames[0][i], frames[1][i]) << std::hex << colour << " modulated " << modulate << " at " << std::dec
                                              << i % kW << "," << i / kW;
      }
    }
  }
  VelSpriteRelease(render_, back);
}

}  // namespace
