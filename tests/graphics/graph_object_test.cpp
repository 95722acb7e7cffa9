// The graph-object pool: ranges and ids, the live list, and the sums pushed to real sprites.
#include "graphics/display_queue.h"
#include "graphics/graph_object_update.h"
#include "tests/graphics/graphics_fixture.h"

namespace {

using graphics_test::GraphicsTest;

// Checks how the separate terms of a pooled graph object become the values of its sprite. Most
// tests set terms in the base and link block, the frame block, ActCommit or AniAccum, run an
// update and read the result back from the sprite. Others check what happens to the terms between
// updates: a commit moves ActCommit into the base, a frame clear empties the frame block, and a
// follow writes a parent's transform into a child's base. The rest cover image ids, the live list,
// and immediate and queued release, where sprite counts reveal leaks.
class GraphObjectTest : public GraphicsTest {};

TEST_F(GraphObjectTest, FreshObjectPushesTheDefaults) {
  GraphObject* o = Layer(3);
  // Layer entries follow the 16 entries of range 0, so layer 3 is entry 16 + 3 = 19.
  EXPECT_EQ(o->nIndex, 19u);
  AdvGraphObjectUpdateAll();
  VelSpriteInfo i = Info(o->hSprite);
  EXPECT_EQ(F(i, 2), 0.0f);
  EXPECT_EQ(F(i, 3), 0.0f);
  EXPECT_EQ(F(i, 4), 0.0f);
  EXPECT_EQ(F(i, 15) + F(i, 16) + F(i, 17), 0.0f);
  EXPECT_EQ(F(i, 14), 1.0f);
  EXPECT_EQ(i.dwWord[1], 0xFFFFFFFFu);
  EXPECT_EQ(i.dwWord[19], 0u);
  EXPECT_EQ(i.dwWord[21], 100u) << "default rect";
  EXPECT_EQ(i.dwWord[22], 50u);
}

TEST_F(GraphObjectTest, PositionIsTheSixTermSumPlusShakeInXAndY) {
  GraphObject* o = Layer(0);
  // Each term is a different power of two, so a term left out or added twice changes the sum of
  // 63. With shake, x is 63 + 100 = 163 and y is 63 - 200 = -137.
  for (int ax = 0; ax < 3; ++ax) {
    o->a.nBasePos[ax] = 1;
    o->a.nLinkPos[ax] = 2;
    o->b.nActPos[ax] = 4;
    o->b.nAniPos[ax] = 8;
    o->ActCommit.nPos[ax] = 16;
    o->AniAccum.nPos[ax] = 32;
  }
  o->a.fBasePos[0] = 500.0f;  // floats are never pushed
  o->b.nShakeX = 100;
  o->b.nShakeY = -200;
  AdvGraphObjectUpdate(o);
  VelSpriteInfo i = Info(o->hSprite);
  EXPECT_EQ(F(i, 2), 163.0f);
  EXPECT_EQ(F(i, 3), -137.0f);
  EXPECT_EQ(F(i, 4), 63.0f) << "no shake in z";
}

TEST_F(GraphObjectTest, PositionSumsWrapInsteadOfOverflowing) {
  GraphObject* o = Layer(0);
  o->a.nBasePos[0] = INT32_MAX;
  o->a.nLinkPos[0] = 1;
  AdvGraphObjectUpdate(o);
  EXPECT_EQ(F(Info(o->hSprite), 2), static_cast<float>(INT32_MIN));
}

TEST_F(GraphObjectTest, ColourChannelsAreClampedOneByOne) {
  // The channel arrays run alpha, red, green, blue. In the third case red is 0x10 - 0x20, held at
  // 0, green is 0x20 + 0x10 = 0x30, and blue passes 0xFF and is held there. The last case adds up
  // to 0x100FD, which cut to 16 bits would be 0x00FD, so the sum has to be kept wider than its
  // terms.
  struct Case {
    uint32_t base;
    int16_t link[4], act[4];
    uint32_t pushed;
  } cases[] = {
      {0x20FFFFFF, {0, 0, 0, 0}, {-0x30, 0, 0, 0}, 0x00FFFFFF},
      {0xF0808080, {0x20, 0, 0, 0}, {0, 0, 0, 0}, 0xFF808080},
      {0x80102030, {0, -0x20, 0x10, 0x7FFF}, {0, 0, 0, 0}, 0x800030FF},
      {0x10101010, {0x7FFF, 0, 0, 0}, {0, 0, 0, 0}, 0xFF101010},  // 0x10 + 0x7FFF wraps in 16 bits
      {0xFFFFFFFF, {0x7FFF, 0, 0, 0}, {0x7FFF, 0, 0, 0}, 0xFFFFFFFF},
  };
  GraphObject* o = Layer(0);
  // Every case overwrites all the terms it uses, so one object serves the whole table.
  for (const Case& c : cases) {
    o->a.dwBaseColor = c.base;
    std::memcpy(o->a.nLinkColor, c.link, sizeof c.link);
    std::memcpy(o->b.nActColor, c.act, sizeof c.act);
    AdvGraphObjectUpdate(o);
    EXPECT_EQ(Info(o->hSprite).dwWord[1], c.pushed) << std::hex << c.base;
  }
}

TEST_F(GraphObjectTest, RotationTakesTheIntegerOrTheFloatTerms) {
  GraphObject* o = Layer(0);
  o->a.nBaseRot[2] = 30;
  o->b.nAniRot[2] = 15;
  o->a.fBaseRot[2] = 10.5f;
  o->AniAccum.fRot[2] = 0.25f;
  AdvGraphObjectUpdate(o);
  EXPECT_EQ(F(Info(o->hSprite), 17), 45.0f);
  // Both sets of terms stay filled, so only the flag decides: 30 + 15 = 45 before, 10.5 + 0.25 =
  // 10.75 after. A mix of the two would match neither.
  b3DRender = 1;
  AdvGraphObjectUpdate(o);
  EXPECT_EQ(F(Info(o->hSprite), 17), 10.75f);
}

TEST_F(GraphObjectTest, ClipIsPushedOnlyWhenSet) {
  GraphObject* o = Layer(0);
  // Each edge sums its own terms: 10 + 2 = 12, 5, 60 - 10 = 50 and 40 - 5 = 35.
  const int32_t base[4] = {10, 5, 60, 40};
  std::memcpy(o->a.rcBaseClip, base, sizeof base);
  o->b.rcActClip[2] = -10;
  o->ActCommit.rcClip[0] = 2;
  o->AniAccum.rcClip[3] = -5;
  AdvGraphObjectUpdate(o);
  EXPECT_EQ(Info(o->hSprite).dwWord[21], 100u) << "bClip 0: rect untouched";
  o->a.bClip = 1;
  AdvGraphObjectUpdate(o);
  VelSpriteInfo i = Info(o->hSprite);
  EXPECT_EQ(i.dwWord[19], 12u);
  EXPECT_EQ(i.dwWord[20], 5u);
  EXPECT_EQ(i.dwWord[21], 50u);
  EXPECT_EQ(i.dwWord[22], 35u);
}

TEST_F(GraphObjectTest, CommitFoldsActCommitIntoBaseWithoutAJump) {
  GraphObject* o = Layer(0);
  o->a.nBasePos[0] = 5;
  o->ActCommit.nPos[0] = 10;
  o->ActCommit.fScale = 0.5f;
  o->ActCommit.nColor[kColorR] = -0x200;  // clamps at 0
  o->ActCommit.fPos[1] = 2.5f;
  AdvGraphObjectUpdate(o);
  EXPECT_EQ(F(Info(o->hSprite), 2), 15.0f);
  // The commit must clear ActCommit as it adds it to the base; otherwise the next update would
  // count the 10 twice and show 25 instead of 15.
  AdvGraphObjectCommit();
  AdvGraphObjectUpdate(o);
  EXPECT_EQ(F(Info(o->hSprite), 2), 15.0f);
  EXPECT_EQ(o->a.nBasePos[0], 15);
  EXPECT_EQ(o->a.fBaseScale, 1.5f);
  EXPECT_EQ(o->a.dwBaseColor, 0xFF00FFFFu);
  EXPECT_EQ(o->a.fBasePos[1], 2.5f);
  // Comparing the whole struct also catches a term that this test never set.
  const GraphTransform zero{};
  EXPECT_EQ(std::memcmp(&o->ActCommit, &zero, sizeof zero), 0);
}

TEST_F(GraphObjectTest, FrameClearKeepsTheCommittedAndAccumulatedTerms) {
  GraphObject* o = Layer(0);
  o->b.nActPos[0] = 7;
  o->b.nShakeY = 3;
  o->b.fAniScale = 1.0f;
  o->ActCommit.nPos[0] = 10;
  o->AniAccum.nPos[1] = 20;
  // Without the clear the sprite would land at x 17 and y 23, from the action move of 7 and the
  // shake of 3.
  AdvGraphObjectFrameClear();
  const GraphFrameBlock zero{};
  EXPECT_EQ(std::memcmp(&o->b, &zero, sizeof zero), 0);
  AdvGraphObjectUpdate(o);
  VelSpriteInfo i = Info(o->hSprite);
  EXPECT_EQ(F(i, 2), 10.0f);
  EXPECT_EQ(F(i, 3), 20.0f);
}

TEST_F(GraphObjectTest, FollowScalesTheChildAboutTheParentCentre) {
  GraphObject* parent = Layer(0);
  GraphObject* child = Layer(1);
  child->a.nLinkPos[0] = 10;  // its centre 10 px right of the parent's
  parent->a.fBaseScale = 2.0f;
  AdvGraphObjectFollow(child, parent);
  EXPECT_EQ(AdvGraphObjectPosSum(child, 0), 20);
  EXPECT_EQ(AdvGraphObjectPosSum(child, 1), 0);
  EXPECT_EQ(child->a.fBaseScale, 2.0f);

  parent->a.fBaseScale = 1.0f;
  // Follow stores its result in the child's base, so the child is reset before the second run. The
  // reset also zeroes the scale, which has to be put back to 1.
  child->a = {};
  child->a.fBaseScale = 1.0f;
  child->a.nLinkPos[0] = 10;
  AdvGraphObjectFollow(child, parent);
  EXPECT_EQ(AdvGraphObjectPosSum(child, 0), 10) << "scale 1: not moved";
}

TEST_F(GraphObjectTest, FollowUsesIntegerHalvesAndCarriesTheFloatsAndLooks) {
  // Odd parent sizes show the rounding: 101 / 2 is 50 and 51 / 2 is 25. Exact halves would put the
  // child's float x half a pixel further left.
  GraphObject* parent = Layer(0, 101, 51);
  GraphObject* child = Layer(1, 50, 20);
  parent->a.fBaseScale = 1.5f;
  parent->b.fActScale = 0.5f;  // six-term scale 2
  parent->a.dwBaseColor = 0x80FF00FF;
  parent->a.nLinkColor[kColorG] = 0x40;
  parent->a.nBaseRot[2] = 90;
  parent->a.nAspectType = 3;
  parent->a.fBasePos[0] = 1.5f;
  AdvGraphObjectFollow(child, parent);
  // Centres: parent (50, 25), child (25, 10): d = (25, 15), the child ends at 2 d.
  EXPECT_EQ(child->a.nBasePos[0], -25);
  // The child's centre is 10 - 25 = -15 from the parent's. Doubled, that is -30, so the centre
  // moves to 25 - 30 = -5 and the top edge to -5 - 10 = -15.
  EXPECT_EQ(child->a.nBasePos[1], -15);
  EXPECT_EQ(child->a.fBasePos[0], 1.5f + (25.0f - 50.0f));
  EXPECT_EQ(child->a.fBasePos[1], -15.0f);
  // The parent's link green of 0x40 is already added in: the child's base receives the summed
  // colour, not the parent's base colour.
  EXPECT_EQ(child->a.dwBaseColor, 0x80FF40FFu);
  EXPECT_EQ(child->a.nBaseRot[2], 90);
  EXPECT_EQ(child->a.nAspectType, 3u);
}

TEST_F(GraphObjectTest, ImageIdsMapToPoolIndexes) {
  // The top byte picks the range: 1 starts at entry 0, 0 at 16 and 2 at 144. In range 2, bits
  // 20-23 choose a group of 128, so 0x02F00076 is 144 + 15 * 128 + 118 = 2182. One more,
  // 0x02F00077, would be the sentinel's entry 2183 and is refused.
  struct Case {
    uint32_t id;
    int index;
  } cases[] = {
      {0x02F00076, 2182}, {5, 21},   {0x01000003, 3},   {0x02100002, 274}, {127, 143},
      {0x020F0076, 262},  // bits 16-19 are not part of the id
      {0x03000000, -1},   {128, -1}, {0x01000010, -1},  {0x02000080, -1},  {0x02F00077, -1},
      {0x0200FFFF, -1},   {0x0F000000, -1},
  };
  ExpectError("fail original image no : 0x");
  for (const Case& c : cases) {
    // Cleared for each case, so an earlier refusal cannot count for this id; accepted ids must log
    // nothing.
    ClearLogs();
    EXPECT_EQ(AdvImageNoToIndex(c.id), c.index) << std::hex << c.id;
    char line[64];
    std::snprintf(line, sizeof line, "fail original image no : 0x%08X", c.id);
    EXPECT_EQ(Logged(line, 0), c.index < 0) << line;
  }
  EXPECT_EQ(AdvImageNoMake(15, 118), 0x02F00076);
  EXPECT_EQ(AdvImageNoMake(16, 0), -1);
  EXPECT_EQ(AdvImageNoMake(0, 128), -1);
}

TEST_F(GraphObjectTest, PoolRangesAndTheLiveList) {
  EXPECT_EQ(AdvGraphObjectGet(-1), nullptr);
  EXPECT_EQ(AdvGraphObjectGet(2183), nullptr) << "the sentinel is never handed out";
  EXPECT_EQ(AdvGraphObjectGet(2182), &GraphObjectPool[2182]);
  // 144 + 15 * 128 + 119 = 2183, the sentinel again, this time reached through the allocator.
  EXPECT_EQ(AdvGraphObjectAlloc(2, 15 * 128 + 119), nullptr);
  EXPECT_EQ(AdvGraphObjectAlloc(3, 0), nullptr);

  GraphObject* a = AdvGraphObjectAlloc(0, 2);
  GraphObject* b = AdvGraphObjectAlloc(2, 0);
  GraphObject* c = AdvGraphObjectAlloc(1, 127);
  EXPECT_EQ(b->nIndex, 144u);
  EXPECT_EQ(c->nIndex, 143u);
  EXPECT_EQ(AdvGraphObjectFirst(), c) << "newest first";
  EXPECT_EQ(c->lpNext, b);
  EXPECT_EQ(b->lpNext, a);
  EXPECT_EQ(AdvGraphObjectLiveCount(), 3);
  // b sits between c and a, so its release has to rejoin both directions of the list.
  AdvGraphObjectRelease(b);
  EXPECT_EQ(c->lpNext, a);
  EXPECT_EQ(a->lpPrev, c);
  EXPECT_EQ(b->nIndex, 0u);
  AdvGraphObjectRelease(nullptr);

  // Allocating an entry still live releases the occupant instead of linking it twice.
  a->hSprite = VelSpriteCreate(ctx->hRenderTarget, 4, 4, 0);
  // Counted with a's sprite present; the drop by one below shows that reallocation released it.
  const int sprites = VelRenderTestSpriteCount();
  GraphObject* again = AdvGraphObjectAlloc(0, 2);
  EXPECT_EQ(again, a);
  EXPECT_EQ(VelRenderTestSpriteCount(), sprites - 1);
  EXPECT_EQ(AdvGraphObjectLiveCount(), 2);
}

TEST_F(GraphObjectTest, ReleaseFreesTheSpriteNowAndQueuedReleaseAtTheRun) {
  const int before = VelRenderTestSpriteCount();
  GraphObject* o = Layer(4);
  o->hAnime = 0;
  AdvGraphObjectRelease(o);
  EXPECT_EQ(VelRenderTestSpriteCount(), before);

  o = Layer(4);
  const VelHandle s = o->hSprite;
  // The object leaves the pool at once, while its sprite handle passes to the queued command,
  // which frees the sprite when the queue runs.
  AdvGraphObjectReleaseQueued(ctx, o);
  EXPECT_EQ(o->hSprite, 0u);
  EXPECT_EQ(AdvGraphObjectLiveCount(), 0);
  EXPECT_EQ(VelSpriteGetWidth(s), 100) << "stays on screen until the run";
  ASSERT_EQ(VelListGetDataCount(ctx->hEngineList, 1), 1);
  const auto* cmd = static_cast<const DisplayCommand*>(VelListGetData(ctx->hEngineList, 1, 0));
  EXPECT_EQ(cmd->dwCode, 0x30005u);
  EXPECT_EQ(cmd->dwArg[0], s);
  AdvDisplayQueueRun(ctx);
  EXPECT_EQ(VelSpriteGetWidth(s), 0);
  EXPECT_EQ(VelRenderTestSpriteCount(), before);
}

TEST_F(GraphObjectTest, QueuePushOutOfMemoryIsLoggedAndTheSpriteNotLeaked) {
  DisplayCommand cmd{};
  cmd.dwCode = 0x30002;
  cmd.dwArg[0] = 7;
  ASSERT_EQ(AdvDisplayQueuePush(ctx, &cmd), 1);
  const auto* copy = static_cast<const DisplayCommand*>(VelListGetData(ctx->hEngineList, 1, 0));
  // The queue holds its own copy, so a caller may push a command from its stack.
  EXPECT_NE(copy, &cmd);
  EXPECT_EQ(copy->dwArg[0], 7u);

  ExpectError("メモリ不足発生 : code[0x00030005]");
  const int before = VelRenderTestSpriteCount();
  GraphObject* o = Layer(9);
  // Armed only after the layer and its sprite exist, so the failure falls in the queued release.
  // With no command to free the sprite later, it must go now, which brings the count back to its
  // value before the layer was made.
  VelHeadlessFailAllocAt(1);
  AdvGraphObjectReleaseQueued(ctx, o);
  EXPECT_TRUE(Logged("メモリ不足発生 : code[0x00030005]", 0));
  EXPECT_EQ(VelListGetDataCount(ctx->hEngineList, 1), 1);
  EXPECT_EQ(VelRenderTestSpriteCount(), before);
}

TEST_F(GraphObjectTest, UpdateAllPushesEveryLiveObjectAndObjectsWithoutSpritesQuietly) {
  GraphObject* a = Layer(0);
  // Allocated without a sprite and placed between two that have one, so the update must pass over
  // it and still reach the others.
  GraphObject* none = AdvGraphObjectAlloc(1, 1);
  GraphObject* b = Layer(2);
  a->a.nBasePos[0] = 11;
  b->a.nBasePos[0] = 22;
  none->a.nBasePos[0] = 33;
  AdvGraphObjectUpdateAll();
  EXPECT_EQ(F(Info(a->hSprite), 2), 11.0f);
  EXPECT_EQ(F(Info(b->hSprite), 2), 22.0f);
  EXPECT_FALSE(Logged("invalid handle")) << "handle 0 is no sprite, not a bug";
}

}  // namespace
