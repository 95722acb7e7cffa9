// Whole-screen effects under the manual clock: from the last presented picture to the live scene.
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/vel_effect/effect_test_util.h"
#include "vel/file/file_control.h"

namespace {

using effect_test::kT0;
using effect_test::Lerp;
using render_test::RenderFixture;

uint32_t PatternA(int x, int y) { return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y * 2) << 8 | 0x40; }
uint32_t PatternB(int x, int y) { return 0xFF000000u | 0xC00000u | uint32_t(255 - y) << 8 | uint32_t(x); }

class ScreenEffectTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    VelHeadlessSetTime(kT0);
  }
  // A full-screen shown sprite painted by fn.
  VelHandle Scene(uint32_t (*fn)(int, int)) {
    VelHandle s = VelSpriteCreate(render_, kW, kH, 10);
    uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) px[y * kW + x] = fn(x, y);
    VelSpriteUnlock(s);
    VelSpriteViewCtrl(s, 1);
    return s;
  }
  VelHandle Flat(uint32_t argb) { return render_test::Solid(kW, kH, argb, 10); }
  // Presents `from`, then shows `to` in its place (as the display queue does before an effect).
  void Present(VelHandle from) {
    ASSERT_EQ(VelHeadlessStep(0), 1);
    VelSpriteViewCtrl(from, 0);
  }
  // Runs one frame `ms` after the previous one.
  void Frame(uint32_t ms) { ASSERT_EQ(VelHeadlessStep(ms), 1); }
  void ExpectEvery(uint32_t (*want)(int, int, uint32_t), uint32_t w, const std::string& what) {
    std::vector<uint32_t> f = FrameCopy();
    ASSERT_EQ(f.size(), size_t(kW) * kH);
    int bad = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint32_t got = f[size_t(y) * kW + x] & 0xFFFFFF, exp = want(x, y, w);
        if (got != exp && bad++ < 4) ADD_FAILURE() << what << " " << x << "," << y << ": " << std::hex << got << " want " << exp;
      }
    EXPECT_EQ(bad, 0) << what;
  }
  static uint32_t Fade(int x, int y, uint32_t w) { return Lerp(PatternA(x, y), PatternB(x, y), w); }
};

TEST_F(ScreenEffectTest, CrossfadeRunsOnTheClockAndUnknownNumbersCrossfade) {
  for (int effect : {1, 13, 49, 101, -1}) {
    VelHandle a = Scene(PatternA);
    Present(a);
    VelHandle b = Scene(PatternB);
    EXPECT_EQ(VelEffectEx(effect, 1000, 0, 0), 1);
    std::string what = "effect " + std::to_string(effect);
    EXPECT_NE(VelEffectIs(), 0);
    Frame(0);
    ExpectEvery(Fade, 0, what + " at 0");
    Frame(500);
    EXPECT_NE(VelEffectIs(), 0);
    ExpectEvery(Fade, 128, what + " at 500");
    Frame(499);
    EXPECT_NE(VelEffectIs(), 0) << "still running 1 ms before the end";
    Frame(1);
    EXPECT_EQ(VelEffectIs(), 0) << "over once the time has passed";
    ExpectEvery(Fade, 256, what + " at the end");
    VelSpriteRelease(render_, a);
    VelSpriteRelease(render_, b);
  }
}

TEST_F(ScreenEffectTest, WipesBlindsThroughColourAndMosaic) {
  const uint32_t A = 0x204080, B = 0xE0C010;
  struct Probe {
    int x, y;
    uint32_t want;
  };
  struct Case {
    int effect;
    uint32_t at;  // ms of 1000
    std::vector<Probe> probes;
  };
  // At 500 ms (w 128) a wipe has covered half the screen (160 x 120) and a blind half of each
  // 32-pixel strip.
  const Case cases[] = {
      {2, 500, {{79, 5, B}, {80, 5, A}}},
      {3, 500, {{79, 5, A}, {80, 5, B}}},
      {4, 500, {{5, 59, B}, {5, 60, A}}},
      {5, 500, {{5, 59, A}, {5, 60, B}}},
      {6, 500, {{15, 3, B}, {16, 3, A}, {47, 3, B}, {48, 3, A}, {159, 3, A}}},
      {7, 500, {{15, 3, A}, {16, 3, B}, {47, 3, A}, {48, 3, B}}},
      {8, 500, {{3, 15, B}, {3, 16, A}, {3, 111, B}, {3, 112, A}}},
      {9, 500, {{3, 15, A}, {3, 16, B}}},
      {2, 0, {{0, 0, A}}},
      // 999 ms: w 255, 31 of 32 lines open; the last line of each strip opens at the end.
      {9, 999, {{3, 1, B}, {3, 31, B}, {3, 0, A}}},
      {10, 250, {{7, 7, Lerp(A, 0, 128)}}},
      {10, 500, {{7, 7, 0}}},
      {10, 750, {{7, 7, Lerp(0, B, 128)}}},
      {11, 250, {{7, 7, Lerp(A, 0xFFFFFF, 128)}}},
      {11, 500, {{7, 7, 0xFFFFFF}}},
      {11, 750, {{7, 7, Lerp(0xFFFFFF, B, 128)}}},
  };
  for (const Case& c : cases) {
    VelHandle a = Flat(0xFF000000u | A);
    Present(a);
    VelHandle b = Flat(0xFF000000u | B);
    ASSERT_EQ(VelEffectEx(c.effect, 1000, 0, 0), 1);
    Frame(c.at);
    for (const Probe& p : c.probes)
      EXPECT_EQ(At(p.x, p.y), p.want) << "effect " << c.effect << " at " << c.at << " pixel " << p.x << "," << p.y;
    Frame(1000);
    EXPECT_EQ(At(0, 0), B);
    VelSpriteRelease(render_, a);
    VelSpriteRelease(render_, b);
  }

  // Mosaic: blocks grow over the old picture, then shrink over the new one. The new picture
  // has white in the left half of every 32-pixel strip: 32-pixel blocks average it to grey.
  VelHandle a = Flat(0xFF000000u | A);
  Present(a);
  VelHandle b = Scene([](int x, int) { return (x % 32) < 16 ? 0xFFFFFFFFu : 0xFF000000u; });
  ASSERT_EQ(VelEffectEx(12, 1000, 0, 0), 1);
  Frame(250);
  EXPECT_EQ(At(40, 40), A) << "a flat old picture stays flat";
  Frame(250);
  for (int x : {0, 15, 16, 31, 100, 159}) EXPECT_EQ(At(x, 119), 0x808080u) << x;
  Frame(500);
  EXPECT_EQ(At(15, 0), 0xFFFFFFu);
  EXPECT_EQ(At(16, 0), 0u);
  VelSpriteRelease(render_, a);
  VelSpriteRelease(render_, b);
}

class RuleEffectTest : public ScreenEffectTest {
 protected:
  void SetUp() override {
    ScreenEffectTest::SetUp();
    dir_ = sorvane_test::MakeTempDir("vel_effect");
    std::string data = dir_ + "/data";
    ASSERT_EQ(std::system(("mkdir -p '" + data + "'").c_str()), 0);
    // Four grey columns, stretched over the screen: 40 pixels each.
    std::vector<uint32_t> mask = {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF};
    render_test::WriteFile(data + "/rule005.png", render_test::Png(mask, 4, 1));
    VelFileSetProgramFolder(dir_.c_str());
    ASSERT_EQ(VelSystemPathSet("data"), 1);
  }
  void TearDown() override {
    VelSystemPathClear();
    VelFileSetProgramFolder(nullptr);
    ScreenEffectTest::TearDown();
  }
  std::string dir_;
};

TEST_F(RuleEffectTest, DissolveFollowsTheMaskWithASoftEdge) {
  const uint32_t A = 0x204080, B = 0xE0C010;
  VelHandle a = Flat(0xFF000000u | A);
  Present(a);
  VelHandle b = Flat(0xFF000000u | B);
  // Effect 60: a soft edge of 48 grey levels (8 + 4 per number above 50). The threshold runs
  // over 0 .. 255 + 48 as w goes 0 .. 256.
  ASSERT_EQ(VelEffectEx(60, 1000, 5, 0), 1);
  struct Step {
    uint32_t advance;
    uint32_t col[4];  // the four mask columns
  };
  const Step steps[] = {
      {0, {A, A, A, A}},
      // 250 ms: w 64, threshold 75: black gone over, 85 not yet reached.
      {250, {B, A, A, A}},
      // 400 ms: w 102, threshold 120: grey 85 is 35 levels into its 48-level edge (186/256).
      {150, {B, Lerp(A, B, 186), A, A}},
      // 500 ms: w 128, threshold 151: 85 done, 170 not begun.
      {100, {B, B, A, A}},
      {500, {B, B, B, B}},
  };
  for (const Step& s : steps) {
    Frame(s.advance);
    for (int c = 0; c < 4; ++c)
      for (int x : {c * 40, c * 40 + 39}) EXPECT_EQ(At(x, 60), s.col[c]) << "column " << x << " after +" << s.advance;
  }
  EXPECT_EQ(VelEffectIs(), 0);
  VelSpriteRelease(render_, a);
  VelSpriteRelease(render_, b);
}

TEST_F(RuleEffectTest, MissingMaskCrossfadesAndSaysSo) {
  ExpectError("rule007");
  const uint32_t A = 0x204080, B = 0xE0C010;
  VelHandle a = Flat(0xFF000000u | A);
  Present(a);
  VelHandle b = Flat(0xFF000000u | B);
  ASSERT_EQ(VelEffectEx(50, 1000, 7, 0), 1);
  EXPECT_TRUE(Logged("rule007", 0));
  Frame(500);
  EXPECT_EQ(At(0, 0), Lerp(A, B, 128));
  EXPECT_EQ(At(159, 119), Lerp(A, B, 128));
  VelSpriteRelease(render_, a);
  VelSpriteRelease(render_, b);
}

TEST_F(ScreenEffectTest, CutsTimeZeroSwitchedOffAndReplacedEffects) {
  const uint32_t A = 0x204080, B = 0xE0C010;
  VelHandle a = Flat(0xFF000000u | A);
  Present(a);
  VelHandle b = Flat(0xFF000000u | B);
  // Nothing runs: effect 0, time 0, effects off.
  EXPECT_EQ(VelEffectEx(0, 1000, 0, 0), 0);
  EXPECT_EQ(VelEffectIs(), 0);
  EXPECT_EQ(VelEffectEx(1, 0, 0, 0), 0);
  EXPECT_EQ(VelEffectIs(), 0);
  VelEffectEnable(0);
  EXPECT_EQ(VelEffectEx(1, 1000, 0, 0), 0);
  EXPECT_EQ(VelEffectIs(), 0);
  Frame(0);
  EXPECT_EQ(At(0, 0), B) << "the live scene at once";
  VelEffectEnable(1);

  // Switching effects off ends a running one at once.
  VelSpriteViewCtrl(b, 0);
  VelSpriteViewCtrl(a, 1);
  Present(a);
  VelSpriteViewCtrl(b, 1);
  ASSERT_EQ(VelEffectEx(1, 1000, 0, 0), 1);
  Frame(200);
  EXPECT_EQ(At(0, 0), Lerp(A, B, 51));
  VelEffectEnable(0);
  EXPECT_EQ(VelEffectIs(), 0);
  Frame(0);
  EXPECT_EQ(At(0, 0), B);
  VelEffectEnable(1);
  Frame(0);
  EXPECT_EQ(At(0, 0), B) << "an ended effect does not come back";

  // A new effect during one starts from the picture last presented, the half-mixed one.
  VelSpriteViewCtrl(b, 0);
  VelSpriteViewCtrl(a, 1);
  ASSERT_EQ(VelEffectEx(1, 1000, 0, 0), 1);  // B -> A
  Frame(500);
  uint32_t mid = Lerp(B, A, 128);
  EXPECT_EQ(At(0, 0), mid);
  VelSpriteViewCtrl(a, 0);
  VelSpriteViewCtrl(b, 1);
  ASSERT_EQ(VelEffectEx(10, 1000, 0, 0), 1);  // mid -> black -> B
  Frame(0);
  EXPECT_EQ(At(0, 0), mid);
  Frame(250);
  EXPECT_EQ(At(0, 0), Lerp(mid, 0, 128));
  Frame(750);
  EXPECT_EQ(At(0, 0), B);
  EXPECT_EQ(VelEffectIs(), 0);
}

}  // namespace
