// The per-frame layer update (shake, finished transitions, children following their parents)
// and the releases that must leave no sprite behind.
#include <cstring>

#include "graphics/graph_object_update.h"
#include "tests/graphics_layers/layers_fixture.h"

namespace layers_test {
namespace {

using LayerUpdateTest = LayersTest;

// Makes a layer the parent of another through an image-op slot, with the child's layer number in
// dwSource. The slot's kind is overwritten, so an operation recorded there is lost. Without the
// layer flag the record would not be marked as having slots in use.
void Link(LayerRecord& parent, int slot, uint32_t child) {
  parent.ImageOps[slot].dwKind = kImageOpChildLink;
  parent.ImageOps[slot].dwSource = child;
  parent.dwFlags |= kLayerImageOps;
}

// Starts a shake now, for ms milliseconds or without end with kShakeEndless. Mode 0 moves only y,
// mode 1 only x and mode 2 both.
void Shake(LayerRecord& rec, uint32_t mode, int32_t amp, uint32_t ms) {
  rec.dwFlags |= kLayerShake;
  rec.nShakeMode = mode;
  rec.nShakeAmp = amp;
  rec.dwShakeTime = ms;
  rec.dwShakeStart = VeltimeGetTime();
}

TEST_F(LayerUpdateTest, AmplitudeOneMovesByNothingAndZeroOrNegativeDoNotDivideByZero) {
  struct Case {
    int32_t amp;
    int32_t lo, hi;  // the offset range each frame
  };
  // An amplitude of 6 spans six values from -3 to 2, and -6 gives the same range. With 1 the
  // single value is 0. INT32_MIN has no positive counterpart in 32 bits, so any offset is accepted
  // there and the case only has to run through.
  const Case cases[] = {{1, 0, 0}, {0, 0, 0}, {-1, 0, 0}, {-6, -3, 2}, {6, -3, 2}, {INT32_MIN, INT32_MIN, INT32_MAX}};
  for (const Case& c : cases) {
    Place(2, kRed);
    Shake(L(2), 2, c.amp, kShakeEndless);
    GraphObject* obj = L(2).lpImage;
    // Many frames, since a single offset could lie in the range by chance.
    for (int f = 0; f < 40; ++f) {
      // The per-frame values are cleared before each update, so every check sees the offset of its
      // own frame.
      AdvGraphObjectFrameClear();
      AdvLayerUpdate(ctx);
      EXPECT_TRUE(obj->b.nShakeX >= c.lo && obj->b.nShakeX <= c.hi) << c.amp << ": " << obj->b.nShakeX;
      EXPECT_TRUE(obj->b.nShakeY >= c.lo && obj->b.nShakeY <= c.hi) << c.amp << ": " << obj->b.nShakeY;
    }
    AdvLayerRelease(ctx, &L(2));
  }
}

TEST_F(LayerUpdateTest, AVerticalParentGivesItsChildrenItsOffsetInTheSameFrame) {
  Place(10, kRed);
  Place(5, kBlue);   // a child before the parent in layer order ...
  Place(20, kBlue);  // ... and one after it
  Link(L(10), 0, 5);
  Link(L(10), 3, 20);
  Shake(L(10), 0, 40, kShakeEndless);
  Shake(L(5), 1, 30, kShakeEndless);  // its own shake: y is overwritten, x stays its own
  // An offset may be 0 in one frame, so movement is collected over all twenty.
  bool moved = false, own_x = false;
  for (int f = 0; f < 20; ++f) {
    AdvGraphObjectFrameClear();
    AdvLayerUpdate(ctx);
    const GraphObject* p = L(10).lpImage;
    EXPECT_EQ(p->b.nShakeX, 0);
    // Layer 5 is lower than its parent. Its y can match in the same frame only if the parent's
    // offset is handed down after the child's own shake was computed.
    EXPECT_EQ(L(5).lpImage->b.nShakeY, p->b.nShakeY);
    EXPECT_EQ(L(20).lpImage->b.nShakeY, p->b.nShakeY);
    EXPECT_EQ(L(20).lpImage->b.nShakeX, 0);
    moved = moved || p->b.nShakeY != 0;
    own_x = own_x || L(5).lpImage->b.nShakeX != 0;
  }
  EXPECT_TRUE(moved);
  EXPECT_TRUE(own_x);
}

TEST_F(LayerUpdateTest, ATimedShakeEndsAndClearsItsChildren) {
  Place(1, kRed);
  Place(2, kRed);
  Link(L(1), 0, 2);
  Shake(L(1), 2, 8, 100);
  Shake(L(2), 0, 8, kShakeEndless);
  // At 99 ms of 100 the shake still runs; at exactly 100 it is over.
  SetNow(kT0 + 99);
  AdvLayerUpdate(ctx);
  EXPECT_NE(L(1).dwFlags & kLayerShake, 0u);
  SetNow(kT0 + 100);
  AdvLayerUpdate(ctx);
  EXPECT_EQ(L(1).dwFlags & kLayerShake, 0u);
  // The child's shake had no end of its own, yet its settings are cleared together with the
  // parent's.
  for (int n : {1, 2}) {
    EXPECT_EQ(L(n).nShakeMode, 0u) << n;
    EXPECT_EQ(L(n).nShakeAmp, 0) << n;
    EXPECT_EQ(L(n).dwShakeTime, 0u) << n;
    EXPECT_EQ(L(n).dwShakeStart, 0u) << n;
  }
  // The child's flag stays, its time now over: it stops on its own next frame, no division by 0.
  AdvLayerUpdate(ctx);
  EXPECT_EQ(L(2).dwFlags & kLayerShake, 0u);
}

TEST_F(LayerUpdateTest, ChildrenFollowTheirParentOnlyFromTheFirst64Layers) {
  // Layer 3 is among the first 64 (0 to 63) and layer 70 is not. Each has a child and a base
  // position other than 0, so a child that follows can be told from one that stays.
  Place(3, kRed);
  Place(70, kRed);
  Place(8, kBlue);
  Place(9, kBlue);
  L(3).lpImage->a.nBasePos[0] = 11;
  L(3).lpImage->a.nBasePos[1] = 7;
  L(70).lpImage->a.nBasePos[0] = 50;
  Link(L(3), 1, 8);
  Link(L(70), 0, 9);
  // Links from scripts or saves naming no layer, or the parent itself, are passed over.
  Link(L(3), 2, 128);
  // 128 is one past the last layer, and 0xFFFFFFFF is -1 as an unsigned word. Used as an index,
  // either would leave the layer table.
  Link(L(3), 4, 0xFFFFFFFFu);
  Link(L(3), 5, 3);
  Shake(L(3), 2, 9, kShakeEndless);
  AdvLayerUpdate(ctx);
  EXPECT_EQ(L(8).lpImage->a.nBasePos[0], 11);
  EXPECT_EQ(L(8).lpImage->a.nBasePos[1], 7);
  EXPECT_EQ(L(3).lpImage->a.nBasePos[0], 11) << "a parent naming itself does not follow itself";
  EXPECT_EQ(L(9).lpImage->a.nBasePos[0], 0) << "layer 70 moves no children";
  EXPECT_EQ(L(8).lpImage->b.nShakeX, L(3).lpImage->b.nShakeX);
}

TEST_F(LayerUpdateTest, AFinishedRemovalReleasesTheLayer) {
  Place(1, kRed);
  AdvDisplayQueueRun(ctx);
  ClsTransition(1, 0, 400);
  ASSERT_EQ(Call(AdvCmdRunNoWait), 1);
  // Halfway through the 400 ms that began with the run.
  SetNow(kT0 + 200);
  // The old picture fades out to what is beneath: w = 128.
  EXPECT_TRUE(FrameIs(0x800000));
  AdvLayerUpdate(ctx);
  EXPECT_NE(L(1).lpImage, nullptr);
  SetNow(kT0 + 400);
  // The release happens in the layer update that finds the time over, not in the run that started
  // the removal.
  AdvLayerUpdate(ctx);
  EXPECT_EQ(L(1).lpImage, nullptr);
  EXPECT_EQ(SpritesNow(), sprites0);
}

TEST_F(LayerUpdateTest, ARemovalKeepsAPicturePlacedBeforeTheRun) {
  Place(1, kRed);
  AdvDisplayQueueRun(ctx);
  ClsTransition(1, 0, 400);
  const VelHandle blue = Place(1, kBlue);
  ASSERT_EQ(Call(AdvCmdRunNoWait), 1);
  SetNow(kT0 + 400);
  AdvLayerUpdate(ctx);
  ASSERT_NE(L(1).lpImage, nullptr);
  // The removal applies to the picture that was there when it was requested, so its end must
  // release red and leave blue on the layer.
  EXPECT_EQ(L(1).lpImage->hSprite, blue);
  EXPECT_EQ(L(1).nTransState, 0u);
  EXPECT_TRUE(FrameIs(kBlue));
  EXPECT_EQ(SpritesNow(), sprites0 + 1);

  // The same through a cancel while the removal runs.
  ClsTransition(1, 0, 400);               // removes blue again ...
  const VelHandle red = Place(1, kRed);  // ... and a newer picture arrives
  ASSERT_EQ(Call(AdvCmdRunNoWait), 1);
  // The cancel ends the removal before its time. It must drop the outgoing picture and keep the
  // newer one, just as the normal end does.
  ASSERT_EQ(AdvLayerTransitionCancel(ctx, &L(1)), 1);
  ASSERT_NE(L(1).lpImage, nullptr);
  EXPECT_EQ(L(1).lpImage->hSprite, red);
  EXPECT_TRUE(FrameIs(kRed));
  AdvLayerRelease(ctx, &L(1));
  EXPECT_EQ(SpritesNow(), sprites0);
}

TEST_F(LayerUpdateTest, KeptOldPicturesAreReleasedWithTheLayer) {
  // sp_copy_image then a new picture, or sp_set_transition, then sp_cls before the run; and
  // the same released at once. The new picture's queued show then finds the layer empty.
  ExpectError("drawlayer = 6");
  ExpectError("name= / voice= / ");  // the current line follows the error
  // Four combinations: the old picture is kept by a transition or by a copy, and the layer is
  // released at the run or at once. In each one the old and the new sprite must both go.
  for (bool set_transition : {false, true}) {
    for (bool wait : {true, false}) {
      Place(6, kRed);
      AdvDisplayQueueRun(ctx);
      if (set_transition) {
        SetTransition(6, kBlue, 0, 500);
      } else {
        CopyImage(6);
        Place(6, kBlue);
      }
      if (wait) {
        AdvLayerReleaseWait(ctx, &L(6));
        EXPECT_TRUE(FrameIs(kRed)) << "the old picture stays until the run";
        AdvDisplayQueueRun(ctx);
      } else {
        AdvLayerRelease(ctx, &L(6));
        AdvDisplayQueueRun(ctx);
      }
      EXPECT_TRUE(FrameIs(0)) << set_transition << wait;
      EXPECT_EQ(SpritesNow(), sprites0) << set_transition << wait;
    }
  }
}

// Both the pending removal and the layer's release could lay claim to red. The sprite count shows
// that it is released, and that the two together do not take away one too many.
TEST_F(LayerUpdateTest, ARemovalReleasedBeforeItsRunReleasesItsPictureOnce) {
  Place(1, kRed);
  AdvDisplayQueueRun(ctx);
  ClsTransition(1, 0, 400);
  AdvLayerReleaseWait(ctx, &L(1));
  EXPECT_TRUE(FrameIs(kRed));
  AdvDisplayQueueRun(ctx);
  EXPECT_TRUE(FrameIs(0));
  EXPECT_EQ(SpritesNow(), sprites0);
}

TEST_F(LayerUpdateTest, AReleaseDuringATransitionLeavesNothing) {
  for (bool wait : {false, true}) {
    Place(4, kRed);
    AdvDisplayQueueRun(ctx);
    SetTransition(4, kBlue, 0, 1000);
    ASSERT_EQ(Call(AdvCmdRunNoWait), 1);
    SetNow(kT0 + 500);
    // Makes sure the release really falls into a running transition, when the old picture, the new
    // one and the transition all exist.
    ASSERT_EQ(VelSpriteGetTransitionState(L(4).hTransition), VEL_TRANSITION_RUNNING);
    if (wait) {
      AdvLayerReleaseWait(ctx, &L(4));
      AdvDisplayQueueRun(ctx);
    } else {
      AdvLayerRelease(ctx, &L(4));
    }
    EXPECT_TRUE(FrameIs(0)) << wait;
    EXPECT_EQ(SpritesNow(), sprites0) << wait;
    // The clock goes back so that the second round starts its transition at the same time as the
    // first.
    SetNow(kT0);
  }
}

TEST_F(LayerUpdateTest, FaceSlotShowTogglesFacesAndTheirPendingOldPictures) {
  Place(4, kRed);
  Place(9, kRed);
  AdvDisplayQueueRun(ctx);
  const VelHandle old_face = L(4).lpImage->hSprite;
  const VelHandle new_face = SetTransition(4, kBlue, 0, 300);
  // The new picture is still waiting for its run, so it is made visible by hand; otherwise the
  // hide below would prove nothing for it.
  VelSpriteViewCtrl(new_face, 1);
  // The first field is the layer, which makes layer 4 a face. Layer 9 has no slot and must keep
  // its state.
  ctx->faceSlots[2] = {4, -134, -1, -1};
  ctx->faceSlots[5] = {200, 0, -1, -1};  // a slot naming no layer is passed over
  AdvFaceSlotShow(ctx, 0);
  EXPECT_FALSE(Shown(old_face));
  EXPECT_FALSE(Shown(new_face));
  EXPECT_TRUE(Shown(L(9).lpImage->hSprite)) << "not a face";
  AdvFaceSlotShow(ctx, 1);
  EXPECT_TRUE(Shown(old_face));
  EXPECT_TRUE(Shown(new_face));
}

TEST_F(LayerUpdateTest, PrioritiesCountFromTheBaseAndFacesComeForward) {
  // The layer number is subtracted, so higher layers get lower numbers and lie nearer.
  ctx->words.nSpritePriorityBase = 268;
  EXPECT_EQ(AdvLayerPriorityGet(ctx, 0), 268 + 4999);
  EXPECT_EQ(AdvLayerPriorityGet(ctx, 127), 268 + 4999 - 127);
  ctx->faceSlots[1] = {30, -134 * 2, -1, -1};
  // The slot's second field is added to the priority of its layer: 268 + 4999 - 30 is 5237, and
  // 268 less is 4969.
  EXPECT_EQ(AdvFacePriorityGet(ctx, 1), 268 + 4999 - 30 - 268);
  EXPECT_LT(AdvFacePriorityGet(ctx, 1), AdvLayerPriorityGet(ctx, 30)) << "a lower number is nearer";
}

TEST_F(LayerUpdateTest, ReleaseClearsTheTextListAndIndexOfStaysInTheTable) {
  // The text list lives in a table outside the record. The release must empty it and keep the
  // pointer to it, as the layer will be used again.
  L(12).VecTagTextPtr->push_back(TagText{});
  Place(12, kRed);
  AdvLayerRelease(ctx, &L(12));
  EXPECT_TRUE(LayerTagTextLists[12].empty());
  EXPECT_EQ(L(12).VecTagTextPtr, &LayerTagTextLists[12]);
  EXPECT_EQ(AdvLayerIndexOf(ctx, &L(127)), 127);
  LayerRecord outside{};
  EXPECT_EQ(AdvLayerIndexOf(ctx, &outside), -1);
  // This address lies inside the table but 4 bytes into record 3. Only the start of a record
  // counts, so dividing the distance and rounding down to 3 would be wrong.
  EXPECT_EQ(AdvLayerIndexOf(ctx, reinterpret_cast<const LayerRecord*>(reinterpret_cast<const char*>(&L(3)) + 4)),
            -1);
}

}  // namespace
}  // namespace layers_test
