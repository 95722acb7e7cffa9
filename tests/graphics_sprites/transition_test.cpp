// Transitions between an old and a new picture, and removal through one.
#include "tests/graphics_sprites/sprites_fixture.h"

namespace sprites_test {
namespace {

using graphics_test::Png;

// Puts pictures on a layer by short scripts, takes them through crossfades and fade-outs, and
// judges the outcome by composed pixels, layer state and the number of live sprites. A script sets
// a change up and run_no_wait sets it going; after that SetNow moves the manual clock and Frame
// carries the layer and its sprites to that time. The count is compared with sprites0, so a
// replaced picture that was not released shows up as an extra sprite. Plain red and blue pictures
// let one pixel tell how far a blend has come.
class Transitions : public SpritesTest {
 protected:
  void SetUp() override {
    SpritesTest::SetUp();
    Write("red.png", Png(16, 16, 0xFFFF0000));
    Write("blue.png", Png(16, 16, 0xFF0000FF));
    Write("tall.png", Png(400, 600, 0xFF0000FF));
    Write("small.png", Png(200, 300, 0xFFFF0000));
  }
};

TEST_F(Transitions, CopySetTransitionCrossfadesUnderRunNoWait) {
  Run("    call sp_set_ex(f\"red\", 5, 0, 0, 0)\n"
      "    call run_no_wait\n"
      "    call sp_copy_image(5)\n"
      "    call sp_set_ex(f\"blue\", 5, 0, 0, 0)\n"
      "    call sp_transition(5, 0, 1000)\n"
      "    call run_no_wait\n");
  EXPECT_TRUE(Logged("sp_transition 5, 0, 1000", 10));
  Frame();
  EXPECT_EQ(Pixel(4, 4), 0xFF0000u);
  // 500 of 1000 ms: red and blue each weigh one half, and half of 0xFF rounds to 0x80 in both
  // channels.
  SetNow(kT0 + 500);
  Frame();
  EXPECT_EQ(Pixel(4, 4), 0x800080u) << "exactly half way";
  SetNow(kT0 + 1000);
  Frame();
  EXPECT_EQ(Pixel(4, 4), 0x0000FFu);
  // The frame at the end time already shows blue alone; state and sprite count are read after one
  // more frame at the same time.
  Frame();
  EXPECT_EQ(L(5).nTransState, kLayerTransNone);
  EXPECT_EQ(SpritesNow(), sprites0 + 1) << "the old picture went with the finished pair";
}

TEST_F(Transitions, WhileSkippingTheOldPictureGoesAtOnce) {
  Run("    call sp_set_ex(f\"red\", 5, 0, 0, 0)\n"
      "    call run_no_wait\n");
  // Set after the first run, so red arrives in the ordinary way and only the copy, set and
  // transition below are skipped.
  ctx->words.dwSkip = 1;
  Run("    call sp_copy_image(5)\n"
      "    call sp_set_ex(f\"blue\", 5, 0, 0, 0)\n"
      "    call sp_transition(5, 0, 1000)\n");
  EXPECT_TRUE(Logged("[skip]sp_transition 5, 0, 1000", 10));
  EXPECT_EQ(SpritesNow(), sprites0 + 1) << "released before any run";
  EXPECT_EQ(L(5).bKeepOld, 0u);
  Run("    call run_no_wait\n");
  Frame();
  EXPECT_EQ(Pixel(4, 4), 0x0000FFu);

  // The single-command form skips too: nothing is left pending, and red stands at full strength
  // although the clock has not moved.
  Run("    call sp_set_transition(f\"red\", 5, 1, 500)\n");
  EXPECT_EQ(L(5).nTransState, kLayerTransNone);
  Run("    call run_no_wait\n");
  EXPECT_EQ(SpritesNow(), sprites0 + 1);
  Frame();
  EXPECT_EQ(Pixel(4, 4), 0xFF0000u);
  ctx->words.dwSkip = 0;
}

TEST_F(Transitions, SetTransitionRecentresBothWaysAndFadesAtHalfTime) {
  // The centre stays put: tall is 400x600 at (100, 50), centre (300, 350). Small is 200x300, so it
  // lands at 100 + (400 - 200) / 2 = 200 and 50 + (600 - 300) / 2 = 200.
  Run("    call sp_set_ex(f\"tall\", 5, 100, 50, 0)\n"
      "    call run_no_wait\n"
      "    call sp_set_transition(f\"small\", 5, 0, 1000)\n");
  ASSERT_NE(Obj(5), nullptr);
  EXPECT_EQ(Obj(5)->a.nBasePos[0], 200) << "x moves by half the width change";
  EXPECT_EQ(Obj(5)->a.nBasePos[1], 200) << "y by half the height change";
  EXPECT_EQ(Obj(5)->a.fBasePos[0], 200.0f);
  EXPECT_EQ(L(5).nTransState, kLayerTransPending);
  Run("    call run_no_wait\n");
  SetNow(kT0 + 500);
  Frame();
  EXPECT_EQ(Pixel(300, 350), 0x800080u) << "both pictures cover the centre";
  EXPECT_EQ(Pixel(120, 60), 0x000080u) << "the old one fades out alone";
}

TEST_F(Transitions, SteppedChangesKeepTheirBand) {
  Presets("one file=red step=1\n"
          "two file=blue step=1\n");
  // Three changes are stacked with no run between them, so each one meets a transition that has
  // not started.
  Run("    call sp_set_ex(f\"one\", 5, 0, 0, 0)\n"
      "    call sp_set_transition(f\"two\", 5, 0, 100)\n"
      "    call sp_set_transition(f\"one\", 5, 0, 100)\n"
      "    call sp_set_transition(f\"red\", 5, 0, 100)\n");
  // red is no preset: the record in force stays, and so does its step.
  EXPECT_EQ(Info(Sprite(5)).dwWord[13], static_cast<uint32_t>(4999 - 5 + 134));
  Run("    call sp_set_transition(f\"two\", 5, 0, 100)\n");
  EXPECT_EQ(Info(Sprite(5)).dwWord[13], static_cast<uint32_t>(4999 - 5 + 134));
  Run("    call run_no_wait\n");
  SetNow(kT0 + 100);
  Frame();
  Frame();
  EXPECT_EQ(SpritesNow(), sprites0 + 1) << "every replaced picture went";
}

TEST_F(Transitions, AFailedLoadKeepsTheOldPicture) {
  ExpectError("sprite load error [NOPE]");
  ExpectError("内部エラー");
  Run("    call sp_set_ex(f\"red\", 5, 0, 0, 0)\n"
      "    call run_no_wait\n");
  // Comparing handles shows that the layer kept the very same sprite, not a fresh one with the
  // same picture.
  const VelHandle red = Sprite(5);
  Run("    call sp_set_transition(f\"nope\", 5, 0, 100) -> r1\n"
      "    call run_no_wait\n");
  EXPECT_EQ(Sprite(5), red);
  EXPECT_EQ(L(5).bKeepOld, 0u);
  EXPECT_EQ(L(5).hOldSprite, 0u);
  Frame();
  EXPECT_EQ(Pixel(4, 4), 0xFF0000u);
  Run("    call sp_cls(5)\n"
      "    call run_no_wait\n");
  EXPECT_EQ(SpritesNow(), sprites0);
}

TEST_F(Transitions, ClsTransitionFadesOutAndEmptiesTheLayer) {
  // The removal is asked for twice before the run; the repeat must neither cancel nor restart it.
  Run("    call sp_set_ex(f\"red\", 5, 0, 0, 0)\n"
      "    call run_no_wait\n"
      "    call sp_cls_transition(5, 0, 1000)\n"
      "    call sp_cls_transition(5, 0, 1000)\n"
      "    call run_no_wait\n");
  EXPECT_EQ(L(5).nTransState, kLayerTransRemove);
  SetNow(kT0 + 500);
  Frame();
  EXPECT_EQ(Pixel(4, 4), 0x800000u);
  SetNow(kT0 + 1000);
  Frame();
  EXPECT_EQ(Obj(5), nullptr);
  Frame();
  EXPECT_EQ(Pixel(4, 4), 0x000000u);
  EXPECT_EQ(SpritesNow(), sprites0);
}

// Copies three times but transitions once. Each copy finds a picture already kept or keeps one
// anew, and just the final red may be left at the end.
TEST_F(Transitions, ACopyOverAKeptPictureReleasesTheOlderOne) {
  Run("    call sp_set_ex(f\"red\", 5, 0, 0, 0)\n"
      "    call sp_copy_image(5)\n"
      "    call sp_set_ex(f\"blue\", 5, 0, 0, 0)\n"
      "    call sp_copy_image(5)\n"
      "    call sp_copy_image(5)\n"
      "    call sp_set_ex(f\"red\", 5, 0, 0, 0)\n"
      "    call sp_transition(5, 0, 100)\n"
      "    call run_no_wait\n");
  SetNow(kT0 + 100);
  Frame();
  Frame();
  EXPECT_EQ(SpritesNow(), sprites0 + 1) << "the first kept picture did not stay behind";
  Run("    call sp_cls(5)\n"
      "    call run_no_wait\n");
  EXPECT_EQ(SpritesNow(), sprites0);
}

TEST_F(Transitions, SetTransitionOnAnEmptyLayerIsRefused) {
  ExpectError("sprite transition error : no image [6]");
  // Low bits are set beside the link flag, so the check below can tell clearing the operations
  // from clearing the whole word.
  L(6).ImageOps[1].dwKind = kImageOpChildLink | 3;
  EXPECT_EQ(Call(AdvCmdSpSetTransition, {0, 6, 0, 100}), 0);
  EXPECT_EQ(L(6).ImageOps[1].dwKind, kImageOpChildLink) << "the operations were dropped, the link kept";
}

}  // namespace
}  // namespace sprites_test
