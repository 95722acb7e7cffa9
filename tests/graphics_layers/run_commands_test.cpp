// run, run_no_wait and run_stack: what is applied when, the effect and its time, the
// transitions' times, and the forced cover at the end of a history skip.
#include <cstdio>

#include "engine/frame/engine_frame.h"
#include "engine/script/history_skip.h"
#include "tests/graphics_layers/layers_fixture.h"

namespace layers_test {
namespace {

using RunTest = LayersTest;

// Place leaves one show entry in the queue. run applies it, starts effect 1 for 300 ms and yields,
// so the picture already counts as shown at kT0 while the effect still plays over it.
TEST_F(RunTest, RunAppliesTheQueueUnderAScreenEffectAndYields) {
  const VelHandle red = Place(1, kRed);
  // Cleared by hand so that the 1 read further down can come from run alone.
  ctx->script.runner.bYield = 0;
  ASSERT_EQ(Call(AdvCmdRun, {1, 300, 0}), 1);
  EXPECT_TRUE(Shown(red));
  EXPECT_EQ(QueueCount(), 0);
  EXPECT_TRUE(Logged("run  1, 300", 10));
  EXPECT_EQ(ctx->script.runner.bYield, 1u);
  // run stamps the button manager with the clock at the call and a time of 100, not the effect's
  // 300. A skipped run leaves that time at 0.
  EXPECT_EQ(ctx->buttonManager.dwInvalidTime, 100u);
  EXPECT_EQ(ctx->buttonManager.dwInvalidStart, kT0);
  EXPECT_NE(AdvVelEffectIs(), 0);
  SetNow(kT0 + 300);
  EXPECT_EQ(AdvVelEffectIs(), 0);
}

// After run_stack(1) a run just records its arguments, and a second run overwrites the first.
// run_stack(0) then replays the record as a normal run, which applies the queue, starts the effect
// and yields.
TEST_F(RunTest, RunStackCollectsTheLastRunAndAppliesOnce) {
  const VelHandle red = Place(1, kRed);
  ASSERT_EQ(Call(AdvCmdRunStack, {1}), 1);
  ASSERT_EQ(Call(AdvCmdRun, {10, 500, 0}), 1);
  ASSERT_EQ(Call(AdvCmdRun, {20, 800, 0}), 1);
  EXPECT_EQ(QueueCount(), 1) << "collected, not applied";
  EXPECT_FALSE(Shown(red));
  EXPECT_EQ(AdvVelEffectIs(), 0);
  ctx->script.runner.bYield = 0;
  ASSERT_EQ(Call(AdvCmdRunStack, {0}), 1);
  EXPECT_TRUE(Shown(red));
  EXPECT_EQ(QueueCount(), 0);
  // The first bracket is the kind of request: 1 for run, followed by its three arguments in script
  // order. A collected run_no_wait logs a lone 2.
  EXPECT_TRUE(Logged("run_stack[1][20][800][0]", 10));
  EXPECT_FALSE(Logged("run  10")) << "the first request was replaced";
  EXPECT_EQ(ctx->script.runner.bYield, 1u);
  EXPECT_EQ(ctx->words.runStack.nRunPending, 0u);
  // 799 and 800 bracket the end, so the effect took its time from the second run. With the first
  // one's 500 ms it would be over by now.
  SetNow(kT0 + 799);
  EXPECT_NE(AdvVelEffectIs(), 0);
  SetNow(kT0 + 800);
  EXPECT_EQ(AdvVelEffectIs(), 0);
}

// With no request recorded, run_stack(0) has nothing to replay, so the show entry must still be in
// the queue afterwards.
TEST_F(RunTest, RunStackOffWithNothingCollectedDoesNothing) {
  Place(1, kRed);
  ASSERT_EQ(Call(AdvCmdRunStack, {1}), 1);
  ASSERT_EQ(Call(AdvCmdRunStack, {0}), 1);
  EXPECT_EQ(QueueCount(), 1);
  EXPECT_FALSE(Logged("run_stack["));
  EXPECT_EQ(ctx->words.runStack.bRunStack, 0);
}

TEST_F(RunTest, CollectedRunNoWaitGivesTransitionsTheirTimeOnceThenRunGivesZero) {
  Place(1, kRed);
  // Shows red outright, so the single entry counted below is the transition's own.
  AdvDisplayQueueRun(ctx);
  SetTransition(1, kBlue, 0, 1000);
  ASSERT_EQ(Call(AdvCmdRunStack, {1}), 1);
  ASSERT_EQ(Call(AdvCmdRunNoWait), 1);
  EXPECT_EQ(QueueCount(), 1);
  ASSERT_EQ(Call(AdvCmdRunStack, {0}), 1);
  EXPECT_TRUE(Logged("run_stack[2]", 10));
  EXPECT_EQ(VelSpriteGetTransitionState(L(1).hTransition), VEL_TRANSITION_RUNNING);
  EXPECT_EQ(ctx->layerRun.bRunNoWait, 0u);
  // AdvLayerUpdate has to close the finished pair before the next SetTransition, which overwrites
  // hOldSprite and would lose the handle of a picture still held there.
  SetNow(kT0 + 1000);
  AdvLayerUpdate(ctx);
  EXPECT_EQ(L(1).nTransState, 0u);

  // The next run gives its transitions no time of their own.
  SetTransition(1, kRed, 0, 1000);
  // run replaces the layer's 1000 ms with 0, so the pair is done while the clock stands still.
  ASSERT_EQ(Call(AdvCmdRun, {0, 0, 0}), 1);
  EXPECT_EQ(VelSpriteGetTransitionState(L(1).hTransition), VEL_TRANSITION_DONE);
  EXPECT_EQ(L(1).dwTransTime, 0u);
  EXPECT_TRUE(FrameIs(kRed));
  AdvLayerUpdate(ctx);
  EXPECT_EQ(SpritesNow(), sprites0 + 1);
}

TEST_F(RunTest, CrossfadeUnderRunNoWaitIsExactAndUnderRunEndsAtOnce) {
  Place(1, kRed);
  AdvDisplayQueueRun(ctx);
  SetTransition(1, kBlue, 0, 1000);
  ASSERT_EQ(Call(AdvCmdRunNoWait), 1);
  EXPECT_TRUE(Logged("run_no_wait", 10));
  EXPECT_EQ(ctx->script.runner.bYield, 0u) << "no yield";
  EXPECT_EQ(AdvVelEffectIs(), 0) << "no screen effect";
  struct Step {
    uint32_t at;
    uint32_t rgb;
    const char* shot;
  };
  // lerp(red, blue, w): w = 128 at 500 ms gives (255 * 128 + 128) >> 8 = 0x80 on both sides.
  const Step steps[] = {{0, 0xFF0000, "crossfade_0000ms.png"},
                        {500, 0x800080, "crossfade_0500ms.png"},
                        {1000, 0x0000FF, "crossfade_1000ms.png"}};
  // Each time is counted from kT0, where the transition began, not from the previous step. The old
  // picture stays until the AdvLayerUpdate after the loop.
  for (const Step& s : steps) {
    SetNow(kT0 + s.at);
    EXPECT_TRUE(FrameIs(s.rgb)) << s.at << " ms";
    Shot(s.shot);
  }
  AdvLayerUpdate(ctx);
  EXPECT_EQ(SpritesNow(), sprites0 + 1) << "the finished pair let its old picture go";

  SetTransition(1, kRed, 0, 1000);
  ASSERT_EQ(Call(AdvCmdRun, {0, 0, 0}), 1);
  EXPECT_TRUE(FrameIs(kRed)) << "under run the pair ends at once";
}

TEST_F(RunTest, AnEffectAbove100IsRefusedAfterAllThreeArgumentsArePopped) {
  Place(1, kRed);
  ExpectError("no = 101");
  ExpectError("no = -1");
  ExpectError("内部エラー");
  // The 42 lies under the three arguments. If the refused run left one of them behind, pop r2
  // would fetch that instead of 42. The second call passes 0xFFFFFFFF, which prints as -1 but
  // compares as far above 100.
  h->Assemble(
      "    push 42\n"
      "    call run(101, 500, 7) -> r1\n"
      "    pop r2\n"
      "    call run(0xFFFFFFFF, 0, 0)\n"
      "    end\n");
  h->Run();
  EXPECT_TRUE(Logged("run error : 範囲外の値を指定しています。no = 101", 0));
  EXPECT_TRUE(Logged("no = -1", 0)) << "the check is unsigned";
  EXPECT_TRUE(Logged("内部エラー", 0)) << "the interpreter reports the failed command";
  EXPECT_EQ(ctx->script.RegisterFile[2], 42);
  EXPECT_EQ(ctx->script.nIntStackCount, 0);
  EXPECT_EQ(QueueCount(), 1) << "a refused run applies nothing";
}

// The skip branch still applies the queue but starts no effect and leaves the buttons' time at 0,
// where a normal run sets 100.
TEST_F(RunTest, SkippingRunShowsAtOnceWithoutAnEffect) {
  const VelHandle red = Place(1, kRed);
  ctx->words.dwSceneSkip = 1;
  ASSERT_EQ(Call(AdvCmdRun, {1, 500, 0}), 1);
  EXPECT_TRUE(Shown(red));
  EXPECT_TRUE(Logged("run  skip", 10));
  EXPECT_EQ(AdvVelEffectIs(), 0);
  EXPECT_EQ(ctx->buttonManager.dwInvalidTime, 0u);
  ctx->words.dwSceneSkip = 0;
}

TEST_F(RunTest, TheRunsGoThroughTheScript) {
  const VelHandle red = Place(1, kRed);
  // The first h->Run stops at run_stack(0), before r1 is set. The second resumes there and goes
  // through run_no_wait to the last mov in one pass.
  h->Assemble(
      "    call run_stack(1)\n"
      "    call run(1, 800, 0)\n"
      "    call run_stack(0)\n"
      "    mov r1, 1\n"
      "    call run_no_wait\n"
      "    mov r2, 1\n");
  h->Run();
  EXPECT_TRUE(Logged("run_stack[1][1][800][0]", 10));
  EXPECT_EQ(ctx->script.RegisterFile[1], 0) << "run_stack's replay yields";
  EXPECT_TRUE(Shown(red));
  h->Run();
  EXPECT_EQ(ctx->script.RegisterFile[2], 1) << "run_no_wait does not";
}

TEST_F(RunTest, TheFrameHoldsTheScriptWhileTheEffectPlaysAndEndsThePairs) {
  Place(1, kRed);
  AdvDisplayQueueRun(ctx);
  SetTransition(1, kBlue, 0, 1000);
  h->Assemble("    call run(1, 300, 0)\n    mov r1, 1\n");
  // Within one frame the script runs up to run's yield, then the layer update closes the pair
  // whose time run set to 0.
  AdvEngineFrame(ctx);
  EXPECT_EQ(ctx->script.RegisterFile[1], 0);
  EXPECT_EQ(L(1).nTransState, 0u) << "the same frame's layer update ended the pair run gave no time";
  EXPECT_EQ(SpritesNow(), sprites0 + 1);
  SetNow(kT0 + 299);
  AdvEngineFrame(ctx);
  EXPECT_EQ(ctx->script.RegisterFile[1], 0) << "held while the effect plays";
  SetNow(kT0 + 300);
  AdvEngineFrame(ctx);
  EXPECT_EQ(ctx->script.RegisterFile[1], 1);
}

TEST_F(RunTest, HistorySkipEndCoversTheScreenWithBlackOnLayer65) {
  Place(3, kRed);
  AdvDisplayQueueRun(ctx);
  EXPECT_TRUE(FrameIs(kRed));
  // Set by hand to stand for a skip under way; AdvHistorySkipEnd must clear it and force the cover
  // on.
  ctx->words.dwHistorySkip = 1;
  AdvHistorySkipEnd(ctx);
  EXPECT_EQ(ctx->words.dwHistorySkip, 0u);
  EXPECT_TRUE(Logged("force run_no_wait", 10));
  ASSERT_NE(L(65).lpImage, nullptr);
  const VelHandle cover = L(65).lpImage->hSprite;
  EXPECT_TRUE(Shown(cover));
  EXPECT_EQ(VelSpriteGetWidth(cover), kW);
  EXPECT_EQ(VelSpriteGetHeight(cover), kH);
  EXPECT_STREQ(L(65).lpImage->szName, "#FF000000");
  EXPECT_EQ(QueueCount(), 0);
  EXPECT_EQ(ctx->layerRun.bRunNoWait, 0u);
  EXPECT_TRUE(FrameIs(0)) << "layer 65 lies over layer 3";
  // A second end replaces the cover rather than stacking another.
  const int after = SpritesNow();
  // Calls the forced run directly. An equal sprite count means the first cover's sprite went when
  // the second was made.
  AdvRunNoWaitForce(ctx);
  EXPECT_EQ(SpritesNow(), after);
}

}  // namespace
}  // namespace layers_test
