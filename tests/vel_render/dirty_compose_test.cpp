// The dirty compositor: only what changed is recomposed, with exactly the pixels of a full
// composition, and a frame with no change composes and presents nothing.
#include <random>
#include <string>
#include <vector>

#include <vel/effect.h>
#include "tests/vel_render/render_test_util.h"

namespace {

using render_test::RenderFixture;

class DirtyComposeTest : public RenderFixture {
 protected:
  // The frame the loop composed against a composition from scratch; false (with the first
  // differing pixel) when they differ.
  ::testing::AssertionResult FrameMatchesFull() {
    int w = 0, h = 0;
    const uint32_t* f = VelHeadlessFrame(&w, &h);
    std::vector<uint32_t> full(static_cast<size_t>(kW) * kH);
    if (f == nullptr || w != kW || h != kH || !VelHeadlessComposeFull(full.data(), full.size()))
      return ::testing::AssertionFailure() << "no frame";
    for (int i = 0; i < kW * kH; ++i)
      if (f[i] != full[i])
        return ::testing::AssertionFailure() << "pixel " << i % kW << "," << i / kW << ": " << std::hex << f[i]
                                             << " want " << full[i];
    return ::testing::AssertionSuccess();
  }
  void Step(uint32_t ms = 16) { ASSERT_EQ(VelHeadlessStep(ms), 1); }
};

// A sprite of random pixels: opaque, or with alpha, or with holes.
VelHandle RandomSprite(std::mt19937& rng, int priority) {
  std::uniform_int_distribution<int> side(4, 70);
  int w = side(rng), h = side(rng);
  VelHandle s = VelSpriteCreate(VelRenderGetActive(), w, h, priority);
  int* pw = nullptr;
  (void)pw;
  uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
  int kind = static_cast<int>(rng() % 3);
  for (int i = 0; i < w * h; ++i) {
    uint32_t c = rng();
    if (kind == 0) c |= 0xFF000000u;
    if (kind == 2 && (c & 0x300) == 0) c &= 0x00FFFFFFu;
    px[i] = c;
  }
  VelSpriteUnlock(s);
  VelSpriteSetPos(s, static_cast<float>(static_cast<int>(rng() % 200) - 30), static_cast<float>(static_cast<int>(rng() % 160) - 30), 0);
  VelSpriteViewCtrl(s, rng() % 4 != 0);
  return s;
}

float Uniform(std::mt19937& rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

TEST_F(DirtyComposeTest, RandomChangesComposeAsAFullCompositionDoes) {
  std::mt19937 rng(1234);
  VelHeadlessSetTime(0x10000000u);
  for (int scene = 0; scene < 3; ++scene) {
    std::vector<VelHandle> sprites;
    int n = 20 + static_cast<int>(rng() % 31);
    for (int i = 0; i < n; ++i) sprites.push_back(RandomSprite(rng, static_cast<int>(rng() % 8)));
    VelHandle th = VelSpriteCreateTransitionHandle();
    Step();
    ASSERT_TRUE(FrameMatchesFull()) << "scene " << scene << " at start";
    int changes = scene == 0 ? 1000 : 300;
    for (int i = 0; i < changes; ++i) {
      VelHandle s = sprites[rng() % sprites.size()];
      int what = static_cast<int>(rng() % 20);
      std::string name;
      switch (what) {
        case 0: case 1:
          name = "pos";
          VelSpriteSetPos(s, Uniform(rng, -40, 170), Uniform(rng, -40, 130), 0);
          break;
        case 2:
          name = "move by a fraction";
          VelSpriteMovePos(s, Uniform(rng, -3, 3), Uniform(rng, -3, 3), 0);
          break;
        case 3: {
          name = "rect";
          VelRect r{static_cast<int>(rng() % 20), static_cast<int>(rng() % 20), 10 + static_cast<int>(rng() % 60),
                    10 + static_cast<int>(rng() % 60)};
          VelSpriteSetRect(s, rng() % 4 ? &r : nullptr);
          break;
        }
        case 4:
          name = "scale";
          VelSpriteSetScale(s, rng() % 3 ? Uniform(rng, 0.3f, 2.5f) : 1.0f);
          break;
        case 5:
          name = "rotation";
          VelSpriteSetRotateExFloat(s, rng() % 3 == 0 ? Uniform(rng, -50, 50) : 0, rng() % 3 == 0 ? Uniform(rng, -50, 50) : 0,
                                    rng() % 2 ? Uniform(rng, -180, 180) : 0);
          break;
        case 6:
          name = "colour";
          VelSpriteSetColor(s, rng() % 3 ? (rng() | 0xFF000000u) : rng());
          break;
        case 7:
          name = "mode";
          VelSpriteSetRenderMode(s, static_cast<int>(rng() % 6));
          break;
        case 8: {
          name = "option";
          static const int kOptions[] = {0, 1, 2, 3, 4, 0x105, 0x305, 0x805};
          VelSpriteSetOption(s, kOptions[rng() % 8]);
          break;
        }
        case 9:
          name = "priority";
          VelSpriteChangePriority(s, static_cast<int>(rng() % 8));
          break;
        case 10: case 11:
          name = "show/hide";
          VelSpriteViewCtrl(s, static_cast<int>(rng() % 2));
          break;
        case 12: {
          name = "paint";
          VelPaintRect box{static_cast<int>(rng() % 40), static_cast<int>(rng() % 40), static_cast<int>(rng() % 30),
                           static_cast<int>(rng() % 30)};
          VelSpritePaint(s, &box, rng());
          break;
        }
        case 13: {
          name = "pixels unlocked";
          int w = 0, h = 0;
          uint32_t* px = VelSpriteLock(s, &w, &h);
          if (px)
            for (int k = 0; k < 20; ++k) px[rng() % static_cast<uint32_t>(w * h)] = rng();
          VelSpriteUnlock(s);
          break;
        }
        case 14: {
          name = "release and create";
          size_t at = rng() % sprites.size();
          VelSpriteRelease(render_, sprites[at]);
          sprites[at] = RandomSprite(rng, static_cast<int>(rng() % 8));
          break;
        }
        case 15: {
          name = "transition";
          // The old picture is handed over: a fresh copy-like sprite of its own.
          VelHandle old_one = RandomSprite(rng, 0);
          VelSpriteViewCtrl(old_one, 1);
          VelSpriteViewCtrl(s, 1);
          VelSpriteSetTransition(render_, s, old_one, static_cast<int>(rng() % 2), VeltimeGetTime(),
                                 100 + static_cast<uint32_t>(rng() % 300), th);
          break;
        }
        case 16:
          name = "transition cancelled";
          if (rng() % 4 == 0) VelSpriteCancelTransition(th);
          break;
        case 17: {
          name = "screen effect";
          if (rng() % 6 == 0) {
            static const int kEffects[] = {1, 2, 5, 7, 8, 10, 11, 12};
            VelEffectEx(kEffects[rng() % 8], 60 + static_cast<uint32_t>(rng() % 200), 0, 0);
          }
          break;
        }
        case 18:
          name = "cell stride and cell";
          VelSpriteSetOffsetRect(s, 8 + static_cast<int>(rng() % 20), 8 + static_cast<int>(rng() % 20));
          VelSpriteRectSetPos(s, static_cast<int>(rng() % 3), static_cast<int>(rng() % 3));
          break;
        default:
          name = "nothing";
          break;
      }
      Step(rng() % 5 == 0 ? 0 : 16);
      ASSERT_TRUE(FrameMatchesFull()) << "scene " << scene << " change " << i << " (" << name << ")";
    }
    VelSpriteReleaseTransitionHandle(th);
    for (VelHandle s : sprites) VelSpriteRelease(render_, s);
    Step();
    ASSERT_TRUE(FrameMatchesFull()) << "scene " << scene << " emptied";
  }
}

TEST_F(DirtyComposeTest, NoChangeComposesAndPresentsNothing) {
  VelHandle a = render_test::Solid(20, 10, 0xFF336699u, 5, 10, 10);
  render_test::Solid(30, 30, 0x80FF0000u, 6, 50, 50);
  Step();
  uint32_t composed = VelHeadlessComposedFrames(), presented = VelHeadlessPresentedFrames();
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_EQ(VelHeadlessComposedFrames(), composed);
  EXPECT_EQ(VelHeadlessPresentedFrames(), presented);
  // Setting what is already there is no change either.
  VelSpriteSetPos(a, 10, 10, 0);
  VelSpriteViewCtrl(a, 1);
  Step();
  EXPECT_EQ(VelHeadlessComposedFrames(), composed);
  // A move composes and presents once, and only around the sprite.
  VelSpriteSetPos(a, 12, 10, 0);
  Step();
  EXPECT_EQ(VelHeadlessComposedFrames(), composed + 1);
  EXPECT_EQ(VelHeadlessPresentedFrames(), presented + 1);
  EXPECT_LE(VelHeadlessComposedArea(), 22 * 10);
  Step();
  EXPECT_EQ(VelHeadlessComposedFrames(), composed + 1);
  // A hidden sprite changing is no change on screen.
  VelSpriteViewCtrl(a, 0);
  Step();
  uint32_t after_hide = VelHeadlessComposedFrames();
  VelSpriteSetPos(a, 90, 90, 0);
  VelSpriteSetColor(a, 0xFF00FF00u);
  Step();
  EXPECT_EQ(VelHeadlessComposedFrames(), after_hide);
  // Released: what it covered is redrawn.
  VelSpriteViewCtrl(a, 1);
  Step();
  VelSpriteRelease(render_, a);
  Step();
  EXPECT_EQ(VelHeadlessComposedFrames(), after_hide + 2);
  EXPECT_EQ(At(95, 95), 0u);
}

// The compositor premultiplies only the part of an image its rect shows: a part shown later is
// made when it first shows, whatever the left part was (opaque, drawn from the pixels as they
// are, or translucent).
TEST_F(DirtyComposeTest, EachPartOfASheetIsDrawnRightWhenItFirstShows) {
  VelHandle s = VelSpriteCreate(render_, 60, 20, 0);
  uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) px[y * 60 + x] = x < 20 ? 0xFFFF0000u : x < 40 ? 0x8000FF00u : 0x800000FFu;
  VelSpriteUnlock(s);
  VelSpriteViewCtrl(s, 1);
  struct Case {
    int left;
    uint32_t want;
  } cases[] = {{0, 0xFF0000u}, {20, 0x008000u}, {0, 0xFF0000u}, {40, 0x000080u}, {20, 0x008000u}};
  for (const Case& c : cases) {
    VelRect r{c.left, 0, c.left + 20, 20};
    VelSpriteSetRect(s, &r);
    Step();
    EXPECT_EQ(At(5, 5), c.want) << "part at " << c.left;
  }
  // A colour change renews what is kept.
  VelSpriteSetColor(s, 0xFF00FFFFu);
  Step();
  EXPECT_EQ(At(5, 5), 0x008000u);
  VelRect first{0, 0, 20, 20};
  VelSpriteSetRect(s, &first);
  Step();
  EXPECT_EQ(At(5, 5), 0u);  // red times cyan
}

// Thumbnails follow the presented frame by filtering again only the cells over what changed:
// the same pixels as a thumbnail made from scratch.
TEST_F(DirtyComposeTest, ThumbnailsAfterSmallChangesAreAsIfMadeAfresh) {
  std::mt19937 rng(7);
  std::vector<VelHandle> sprites;
  for (int i = 0; i < 12; ++i) sprites.push_back(RandomSprite(rng, i % 4));
  Step();
  constexpr int kTw = 37, kTh = 23;  // cells of uneven sizes
  std::vector<uint32_t> kept(kTw * kTh), fresh(kTw * kTh), other(10 * 10);
  ASSERT_EQ(VelThumbnailCreate(kept.data(), kept.size() * 4, kTw, kTh), 1);
  for (int i = 0; i < 40; ++i) {
    VelSpriteSetPos(sprites[rng() % sprites.size()], Uniform(rng, -20, 150), Uniform(rng, -20, 110), 0);
    Step();
    if (i % 3 == 0) Step();  // at times two frames before the next thumbnail
    ASSERT_EQ(VelThumbnailCreate(kept.data(), kept.size() * 4, kTw, kTh), 1);
    ASSERT_EQ(VelThumbnailCreateMosaic(other.data(), other.size() * 4, 10, 10, 2), 1);  // another size: from scratch
    ASSERT_EQ(VelThumbnailCreate(fresh.data(), fresh.size() * 4, kTw, kTh), 1);
    ASSERT_EQ(kept, fresh) << "after change " << i;
  }
}

TEST_F(DirtyComposeTest, RunningTransitionsAndEffectsComposeEveryFrameTheyChange) {
  VelHeadlessSetTime(0x10000000u);
  VelHandle back = render_test::Solid(kW, kH, 0xFF204060u, 10);
  VelHandle a = render_test::Solid(40, 40, 0xFFFF0000u, 5, 10, 10);
  VelHandle b = render_test::Solid(40, 40, 0xFF00FF00u, 5, 10, 10);
  VelHandle th = VelSpriteCreateTransitionHandle();
  Step();
  ASSERT_EQ(VelSpriteSetTransition(render_, b, a, 0, VeltimeGetTime(), 100, th), 1);
  uint32_t before = VelHeadlessComposedFrames();
  for (int i = 0; i < 4; ++i) {
    Step();
    EXPECT_TRUE(FrameMatchesFull());
    EXPECT_LE(VelHeadlessComposedArea(), 40 * 40);
  }
  EXPECT_EQ(VelHeadlessComposedFrames(), before + 4);
  for (int i = 0; i < 6; ++i) Step();  // done: the new picture stays, nothing more to draw
  uint32_t done = VelHeadlessComposedFrames();
  Step();
  Step();
  EXPECT_EQ(VelHeadlessComposedFrames(), done);
  EXPECT_EQ(At(20, 20), 0x00FF00u);
  // A screen effect mixes all of the screen each frame, and once more when it ends.
  VelSpriteViewCtrl(back, 0);
  ASSERT_EQ(VelEffectEx(1, 50, 0, 0), 1);
  before = VelHeadlessComposedFrames();
  for (int i = 0; i < 3; ++i) {
    Step();
    EXPECT_TRUE(FrameMatchesFull());
    EXPECT_EQ(VelHeadlessComposedArea(), kW * kH);
  }
  for (int i = 0; i < 4; ++i) Step();
  EXPECT_TRUE(FrameMatchesFull());
  done = VelHeadlessComposedFrames();
  Step();
  EXPECT_EQ(VelHeadlessComposedFrames(), done);
  EXPECT_EQ(At(5, 5), 0u);
  VelSpriteReleaseTransitionHandle(th);
}

}  // namespace
