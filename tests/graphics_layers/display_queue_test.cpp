// Applying the display queue: shows, queued releases, the error lines, out-of-range words.
#include <cstring>

#include "tests/graphics_layers/layers_fixture.h"

namespace layers_test {
namespace {

using DisplayQueueTest = LayersTest;

TEST_F(DisplayQueueTest, ReleaseBeforeRunKeepsTheOldPictureAndNeverShowsTheNewOne) {
  const VelHandle red = Place(3, kRed);
  EXPECT_TRUE(FrameIs(0)) << "queued, not shown yet";
  ASSERT_EQ(Call(AdvCmdRunNoWait), 1);
  EXPECT_TRUE(FrameIs(kRed));

  const VelHandle blue = Place(3, kBlue);  // the red picture's release waits for the run
  // The layer lets go of its picture at once, but both sprites live on until the run, because the
  // queue still has to release them. Blue's show is also still queued, and at the run it finds an
  // empty layer.
  ASSERT_EQ(AdvLayerReleaseWait(ctx, &L(3)), 1);
  EXPECT_EQ(L(3).lpImage, nullptr);
  EXPECT_TRUE(Alive(red) && Alive(blue));
  EXPECT_FALSE(Shown(blue));
  EXPECT_TRUE(FrameIs(kRed)) << "the first picture stays until the run";

  ExpectError("drawlayer = 3");
  ExpectError("name= / voice= / ");  // the current line follows the error
  ASSERT_EQ(Call(AdvCmdRunNoWait), 1);
  EXPECT_TRUE(Logged("既に消されたレイヤーを表示しようとしています。drawlayer = 3", 0));
  EXPECT_TRUE(FrameIs(0)) << "blue was never drawn";
  EXPECT_EQ(QueueCount(), 0);
  EXPECT_EQ(SpritesNow(), sprites0);
}

TEST_F(DisplayQueueTest, RecordsOfEveryKindAreAppliedInOrderAndFreed) {
  const VelHandle a = VelSpriteCreate(ctx->hRenderTarget, 4, 4, 0);
  const VelHandle b = VelSpriteCreate(ctx->hRenderTarget, 4, 4, 0);
  // b is made visible first, so that the queued hide has something to change.
  VelSpriteViewCtrl(b, 1);
  const VelHandle gone = VelSpriteCreate(ctx->hRenderTarget, 4, 4, 0);
  const VelHandle face = Place(7, kRed);
  // The one record is the show that Place queued for layer 7.
  ASSERT_EQ(QueueCount(), 1);
  struct Rec {
    uint32_t code, w1, w2;
  };
  // Among the valid records are an unknown code and two layer words outside 0 to 127; 0xFFFFFFFF
  // is logged as -1. The run must get past all of them, still apply the rest and return 1.
  const Rec recs[] = {
      {kDisplaySpriteView, a, 1}, {kDisplaySpriteHide, b, 0},   {kDisplayReleaseSprite, gone, 0},
      {kDisplayShowFace, 7, 0},   {0x12345678u, 1, 1},          {kDisplayAnimeStart, 0, 0},
      {kDisplayShow, 128, 0},     {kDisplayShow, 0xFFFFFFFFu, 0}, {kDisplayButtonShow, 0, 0},
  };
  for (const Rec& r : recs) {
    DisplayCommand cmd{};
    cmd.dwCode = r.code;
    cmd.dwArg[0] = r.w1;
    cmd.dwArg[1] = r.w2;
    ASSERT_EQ(AdvDisplayQueuePush(ctx, &cmd), 1);
  }
  // Set beforehand, so that the 0 checked at the end comes from the run.
  ctx->messageWindow.bClickLatch = 1;
  ctx->messageWindow.bVisible = 1;  // the face follows the shown window
  ExpectError("layer = 128");
  ExpectError("layer = -1");
  EXPECT_EQ(AdvDisplayQueueRun(ctx), 1);
  EXPECT_TRUE(Shown(a));
  EXPECT_FALSE(Shown(b));
  EXPECT_FALSE(Alive(gone));
  EXPECT_TRUE(Shown(face)) << "a face shows as the message window is";
  EXPECT_TRUE(Logged("layer = 128", 0)) << "a layer word outside the table is logged and skipped";
  EXPECT_EQ(QueueCount(), 0);
  EXPECT_EQ(ctx->messageWindow.bClickLatch, 0u);
  EXPECT_EQ(ctx->layerRun.bRunNoWait, 0u);
}

TEST_F(DisplayQueueTest, AFailedReleasePushReleasesAtOnce) {
  const VelHandle red = Place(2, kRed);
  // The run shows red and empties the queue, so the next push is the one for red's release.
  AdvDisplayQueueRun(ctx);
  ExpectError("メモリ不足発生");
  // The next allocation fails, which is the one the queue needs for the release record. Failing is
  // switched off again before the checks.
  VelHeadlessFailAllocAt(1);
  AdvLayerReleaseWait(ctx, &L(2));
  VelHeadlessFailAllocAt(0);
  EXPECT_TRUE(Logged("code[0x00030005]", 0));
  EXPECT_FALSE(Alive(red)) << "a release the queue cannot take happens now, not never";
  EXPECT_EQ(SpritesNow(), sprites0);
}

TEST_F(DisplayQueueTest, AResetReleasesTheSpritesOfQueuedReleases) {
  Place(4, kRed);
  AdvDisplayQueueRun(ctx);
  // The handle is taken now, because the next Place replaces the layer's picture and red is then
  // reachable only through the queue.
  const VelHandle red = L(4).lpImage->hSprite;
  Place(4, kBlue);          // queues the red picture's release
  CopyImage(4);             // and the blue one is kept as an old picture
  // Gives the slots a known content, so the last check looks at what the reset wrote.
  std::memset(ctx->faceSlots, 0, sizeof ctx->faceSlots);
  AdvScriptReset(ctx);
  EXPECT_FALSE(Alive(red));
  EXPECT_EQ(QueueCount(), 0);
  EXPECT_EQ(SpritesNow(), sprites0);
  EXPECT_TRUE(FrameIs(0));
  // After the reset the layer must still point to its own entry in the table of text lists.
  EXPECT_EQ(L(4).VecTagTextPtr, &LayerTagTextLists[4]);
  EXPECT_EQ(ctx->faceSlots[0].dwLayer, kFaceSlotUnset) << "the reset unsets the face slots";
}

TEST_F(DisplayQueueTest, ResetInstructionAppliesTheQueueFirst) {
  const VelHandle s = VelSpriteCreate(ctx->hRenderTarget, 4, 4, 0);
  DisplayCommand cmd{};
  cmd.dwCode = kDisplaySpriteView;
  cmd.dwArg[0] = s;
  cmd.dwArg[1] = 1;
  ASSERT_EQ(AdvDisplayQueuePush(ctx, &cmd), 1);
  Place(5, kRed);
  // The mov after the reset proves that the script goes on running.
  h->Assemble("    reset\n    mov r1, 1\n    end\n");
  h->Run();
  EXPECT_EQ(ctx->script.RegisterFile[1], 1) << "execution goes on after the instruction";
  EXPECT_TRUE(Shown(s)) << "the queue was applied, not dropped";
  EXPECT_EQ(L(5).lpImage, nullptr) << "then the reset released the layers";
  // The one sprite left is s. It was created directly and belongs to no layer, so the reset does
  // not release it.
  EXPECT_EQ(SpritesNow(), sprites0 + 1);
}

}  // namespace
}  // namespace layers_test
