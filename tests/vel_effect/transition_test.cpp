// Sprite transitions under the manual clock: exact crossfade frames, fades, cancel, release order.
#include <vector>

#include "tests/vel_effect/effect_test_util.h"

namespace {

using effect_test::kT0;
using effect_test::Lerp;
using effect_test::Over;
using effect_test::SetNow;
using render_test::RenderFixture;
using render_test::Solid;

constexpr uint32_t kBg = 0xFF2040C0;

struct Box {
  int x, y, w, h;
  bool Has(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

class TransitionTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    SetNow(kT0);
    bg_ = Solid(kW, kH, kBg, 100);
    th_ = VelSpriteCreateTransitionHandle();
    ASSERT_NE(th_, 0u);
  }
  void TearDown() override {
    VelSpriteReleaseTransitionHandle(th_);
    RenderFixture::TearDown();
  }
  // The old picture: opaque red with a grey column; the new one: opaque green on its left
  // half, half-transparent blue on its right half. They overlap in part.
  VelHandle MakeOld() {
    VelHandle s = Solid(old_box_.w, old_box_.h, 0xFFE01010, 10, float(old_box_.x), float(old_box_.y));
    VelPaintRect col{5, 0, 1, old_box_.h};
    VelSpritePaint(s, &col, 0xFF808080);
    return s;
  }
  VelHandle MakeNew() {
    VelHandle s = Solid(new_box_.w, new_box_.h, 0xFF10C020, 10, float(new_box_.x), float(new_box_.y));
    VelPaintRect right{new_box_.w / 2, 0, new_box_.w - new_box_.w / 2, new_box_.h};
    VelSpritePaint(s, &right, 0x802030F0);
    return s;
  }
  uint32_t OldPx(int x) const { return x - old_box_.x == 5 ? 0xFF808080 : 0xFFE01010; }
  uint32_t NewPx(int x) const {
    return x - new_box_.x >= new_box_.w / 2 ? 0x802030F0 : 0xFF10C020;
  }
  // lerp(old over bg, new over bg, w) for every pixel; a missing sprite leaves bg.
  void ExpectFrame(bool with_old, bool with_new, uint32_t w, const char* what) {
    std::vector<uint32_t> f = FrameCopy();
    ASSERT_EQ(f.size(), size_t(kW) * kH);
    int bad = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        uint32_t d = kBg & 0xFFFFFF;
        uint32_t a = with_old && old_box_.Has(x, y) ? Over(OldPx(x), d) : d;
        uint32_t b = with_new && new_box_.Has(x, y) ? Over(NewPx(x), d) : d;
        uint32_t want = Lerp(a, b, w);
        if ((f[size_t(y) * kW + x] & 0xFFFFFF) != want && bad++ < 5)
          ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex << (f[size_t(y) * kW + x] & 0xFFFFFF)
                        << " want " << want;
      }
    EXPECT_EQ(bad, 0) << what;
  }
  Box old_box_{10, 10, 40, 30};
  Box new_box_{30, 20, 40, 30};
  VelHandle bg_ = 0, th_ = 0;
};

TEST_F(TransitionTest, CrossfadeFramesAreExactAndNeverShowTheBackground) {
  VelHandle old_s = MakeOld(), new_s = MakeNew();
  ASSERT_EQ(VelSpriteSetTransition(render_, new_s, old_s, 0, kT0, 1000, th_), 1);
  struct Step {
    uint32_t at;
    uint32_t w;
    int state;
  };
  const Step steps[] = {{0, 0, VEL_TRANSITION_RUNNING}, {500, 128, VEL_TRANSITION_RUNNING},
                        {250, 64, VEL_TRANSITION_RUNNING}, {1000, 256, VEL_TRANSITION_DONE}};
  for (const Step& s : steps) {
    SetNow(kT0 + s.at);
    Compose();
    EXPECT_EQ(VelSpriteGetTransitionState(th_), s.state) << s.at;
    ExpectFrame(true, true, s.w, "crossfade");
  }
  // Where both are opaque the middle frame is their exact average: nothing of the background.
  SetNow(kT0 + 500);
  Compose();
  EXPECT_EQ(At(35, 25), 0x786818u);
  // Done: the old picture is no longer drawn, but VEL still owns it until the cancel.
  SetNow(kT0 + 5000);
  Compose();
  EXPECT_EQ(At(12, 12), kBg & 0xFFFFFF);
  EXPECT_NE(VelSpriteGetWidth(old_s), 0);
  EXPECT_EQ(VelSpriteCancelTransition(th_), 1);
  EXPECT_EQ(VelSpriteGetWidth(old_s), 0) << "cancel releases the old sprite";
  EXPECT_EQ(VelSpriteGetWidth(new_s), new_box_.w) << "the new sprite stays the caller's";
  EXPECT_EQ(VelSpriteGetTransitionState(th_), VEL_TRANSITION_NONE);
  Compose();
  ExpectFrame(false, true, 256, "after cancel");
}

TEST_F(TransitionTest, FadeInOverOldAndFadeOut) {
  // Mode 1: new at opacity p over the fully drawn old picture.
  VelHandle old_s = MakeOld(), new_s = MakeNew();
  ASSERT_EQ(VelSpriteSetTransition(render_, new_s, old_s, 1, kT0, 400, th_), 1);
  SetNow(kT0 + 100);  // p = 64/256: opacity 255 * 64 / 256 rounded = 64
  Compose();
  uint32_t under = Over(0xFFE01010, kBg);
  uint32_t green64 = Over((64u << 24) | 0x10C020, under);
  EXPECT_EQ(At(35, 25), green64);
  EXPECT_EQ(At(12, 12), under & 0xFFFFFF) << "old drawn in full where new is not";
  SetNow(kT0 + 400);
  Compose();
  ExpectFrame(false, true, 256, "mode 1 done");
  ASSERT_EQ(VelSpriteCancelTransition(th_), 1);
  EXPECT_EQ(VelSpriteGetWidth(old_s), 0);

  // New 0 (in either mode): old goes to what lies beneath.
  for (int mode : {0, 1}) {
    VelHandle o = MakeOld();
    ASSERT_EQ(VelSpriteSetTransition(render_, 0, o, mode, kT0, 400, th_), 1);
    SetNow(kT0 + 300);  // w 192
    Compose();
    // new_s (not part of this transition) is drawn as usual; compare outside it.
    EXPECT_EQ(At(12, 12), Lerp(Over(0xFFE01010, kBg), kBg, 192)) << mode;
    EXPECT_EQ(At(15, 12), Lerp(0x808080, kBg, 192)) << mode;
    SetNow(kT0 + 400);
    Compose();
    EXPECT_EQ(At(12, 12), kBg & 0xFFFFFF);
    EXPECT_EQ(VelSpriteGetTransitionState(th_), VEL_TRANSITION_DONE);
    ASSERT_EQ(VelSpriteCancelTransition(th_), 1);
    EXPECT_EQ(VelSpriteGetWidth(o), 0);
    SetNow(kT0);
  }
}

TEST_F(TransitionTest, CancelMidwayShowsNewAtOnceAndReleasesOld) {
  VelHandle old_s = MakeOld(), new_s = MakeNew();
  ASSERT_EQ(VelSpriteSetTransition(render_, new_s, old_s, 0, kT0, 1000, th_), 1);
  SetNow(kT0 + 300);
  Compose();
  EXPECT_EQ(VelSpriteGetTransitionState(th_), VEL_TRANSITION_RUNNING);
  EXPECT_EQ(VelSpriteCancelTransition(th_), 1);
  EXPECT_EQ(VelSpriteGetWidth(old_s), 0);
  Compose();
  ExpectFrame(false, true, 256, "cancelled");
  EXPECT_EQ(VelSpriteCancelTransition(th_), 1) << "nothing set: still fine";
  EXPECT_EQ(VelSpriteCancelTransition(0), 0);
  EXPECT_EQ(VelSpriteGetTransitionState(0), 0);
}

TEST_F(TransitionTest, NewReleasedBeforeTheHandleAndOtherReleaseOrders) {
  // The caller releases its new sprite mid-fade: the old one fades out alone.
  VelHandle old_s = MakeOld(), new_s = MakeNew();
  ASSERT_EQ(VelSpriteSetTransition(render_, new_s, old_s, 0, kT0, 1000, th_), 1);
  VelSpriteRelease(render_, new_s);
  SetNow(kT0 + 500);
  Compose();
  ExpectFrame(true, false, 128, "new gone");
  VelSpriteReleaseTransitionHandle(th_);
  EXPECT_EQ(VelSpriteGetWidth(old_s), 0) << "the handle's release takes the old sprite";
  Compose();
  ExpectFrame(false, false, 0, "both gone");
  EXPECT_EQ(VelSpriteGetTransitionState(th_), 0) << "stale after release";
  EXPECT_EQ(VelSpriteSetTransition(render_, 0, 0, 0, kT0, 0, th_), 0);

  // The old sprite released by someone else first (a layer released with its object).
  th_ = VelSpriteCreateTransitionHandle();
  old_s = MakeOld();
  new_s = MakeNew();
  ASSERT_EQ(VelSpriteSetTransition(render_, new_s, old_s, 0, kT0, 1000, th_), 1);
  VelSpriteRelease(render_, old_s);
  Compose();
  ExpectFrame(false, true, 128, "old gone: new fades in over what lies beneath");
  VelSpriteReleaseTransitionHandle(th_);
  EXPECT_EQ(VelSpriteGetWidth(new_s), new_box_.w);
}

TEST_F(TransitionTest, TimeZeroReplacementHiddenMembersAndStaleHandles) {
  // Time 0: done at once.
  VelHandle old_s = MakeOld(), new_s = MakeNew();
  ASSERT_EQ(VelSpriteSetTransition(render_, new_s, old_s, 0, kT0, 0, th_), 1);
  EXPECT_EQ(VelSpriteGetTransitionState(th_), VEL_TRANSITION_DONE);
  Compose();
  ExpectFrame(false, true, 256, "time 0");

  // A second transition on the handle ends the first (its old sprite released), unless the
  // first's old sprite is handed over again.
  VelHandle old2 = MakeOld();
  ASSERT_EQ(VelSpriteSetTransition(render_, new_s, old2, 0, kT0, 1000, th_), 1);
  EXPECT_EQ(VelSpriteGetWidth(old_s), 0);
  ASSERT_EQ(VelSpriteSetTransition(render_, new_s, old2, 0, kT0, 1000, th_), 1);
  EXPECT_NE(VelSpriteGetWidth(old2), 0);

  // A hidden member counts as not there.
  VelSpriteViewCtrl(new_s, 0);
  SetNow(kT0 + 500);
  Compose();
  ExpectFrame(true, false, 128, "new hidden");
  VelSpriteViewCtrl(new_s, 1);

  // A start ahead of now has not begun; the clock may wrap during a transition.
  ASSERT_EQ(VelSpriteSetTransition(render_, new_s, old2, 0, kT0 + 1000, 1000, th_), 1);
  Compose();
  ExpectFrame(true, true, 0, "starts later");
  SetNow(0xFFFFFF00u);
  ASSERT_EQ(VelSpriteSetTransition(render_, new_s, old2, 0, 0xFFFFFF00u, 512, th_), 1);
  SetNow(0x00000000u);  // 256 ms later
  Compose();
  EXPECT_EQ(VelSpriteGetTransitionState(th_), VEL_TRANSITION_RUNNING);
  ExpectFrame(true, true, 128, "across the wrap");
  ASSERT_EQ(VelSpriteCancelTransition(th_), 1);
  EXPECT_EQ(VelSpriteGetWidth(old2), 0);

  // A stale handle: the old sprite handed over is released rather than left on screen.
  VelHandle dead = VelSpriteCreateTransitionHandle();
  VelSpriteReleaseTransitionHandle(dead);
  VelHandle orphan = MakeOld();
  EXPECT_EQ(VelSpriteSetTransition(render_, new_s, orphan, 0, kT0, 1000, dead), 0);
  EXPECT_EQ(VelSpriteGetWidth(orphan), 0);
  EXPECT_NE(VelSpriteGetWidth(new_s), 0);
  VelSpriteReleaseTransitionHandle(dead);  // harmless
  VelSpriteReleaseTransitionHandle(0);
}

}  // namespace
