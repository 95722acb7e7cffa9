// Attributes and queries of placed pictures, through scripts, and what they draw.
#include "tests/graphics_sprites/sprites_fixture.h"

namespace sprites_test {
namespace {

using graphics_test::Png;

class Attributes : public SpritesTest {
 protected:
  // A w x h colour picture on the layer at (x, y).
  void Put(int layer, const char* colour, int x = 0, int y = 0, int w = 16, int hh = 16) {
    // The colours used here are nine characters long, so the line fits well within the buffer, and
    // snprintf would cut a longer one instead of running over.
    char src[160];
    std::snprintf(src, sizeof src, "    call sp_create(%d, f\"%s\", %d, %d, %d, %d)\n", layer, colour, x, y, w, hh);
    Run(src);
    ASSERT_NE(Obj(layer), nullptr);
  }
};

TEST_F(Attributes, AlphaAndColourKeepTheOtherBytesAndDropTheLinkAlpha) {
  Put(5, "#FFFFFFFF");
  // The link part is given a value that is not zero, so that its removal by sp_set_alpha can be
  // seen.
  Obj(5)->a.nLinkColor[kColorA] = -40;
  Run("    call sp_set_alpha(5, 0x180)\n"
      "    call sp_get_alpha(5) -> r1\n");
  // Only the low byte of the alpha is used: 0x180 becomes 0x80.
  EXPECT_EQ(R(1), 0x80);
  EXPECT_EQ(Obj(5)->a.nLinkColor[kColorA], 0);
  Run("    call sp_set_color(5, 0x00FF0000)\n"
      "    call sp_get_color(5) -> r2\n");
  // The colour call replaces the lower three bytes and keeps the alpha of 0x80 set before. Reading
  // the colour back leaves the alpha out.
  EXPECT_EQ(Obj(5)->a.dwBaseColor, 0x80FF0000u);
  EXPECT_EQ(R(2), 0xFF0000);
  Run("    call sp_set_color(5, 0x01000000)\n");
  // 0x80 | 0x01 = 0x81, and the lower bytes of the argument are zero, so the colour turns black.
  EXPECT_EQ(Obj(5)->a.dwBaseColor, 0x81000000u) << "a top byte ORs into the alpha";
}

TEST_F(Attributes, InvalidImageIdsChangeNothingAndReadMinusOne) {
  ExpectError("fail original image no");
  ExpectError("not image : ");
  Put(5, "#FFFFFFFF");
  // 200, -1 and 0x05000000 name no picture in three different ways. The setter must do nothing and
  // the getters must write -1, which a script can tell from a real reading.
  Run("    call sp_set_alpha(200, 0)\n"
      "    call sp_get_alpha(200) -> r1\n"
      "    call sp_get_scale(-1) -> r2\n"
      "    call sp_get_width(0x05000000) -> r3\n");
  EXPECT_EQ(Obj(5)->a.dwBaseColor, 0xFFFFFFFFu);
  EXPECT_EQ(R(1), -1);
  EXPECT_EQ(R(2), -1);
  EXPECT_EQ(R(3), -1);
  // A refused setter also returns 0 to its caller.
  EXPECT_EQ(Call(AdvCmdSpSetOffset, {200, 1, 2}), 0);
  // A valid id of a free record reads its zeros.
  Run("    call sp_get_alpha(6) -> r4\n");
  EXPECT_EQ(R(4), 0);
}

TEST_F(Attributes, FiltersAccumulateAndZeroClearsOnlyThem) {
  Put(5, "#FFFFFFFF");
  Put(6, "#FFFFFFFF", 0, 0, 4, 4);
  // The child link, the lock and the endless shake each set a flag outside the filter bits, so the
  // test can show that clearing the filters leaves them standing.
  Run("    call sp_set_child(5, 6, 0, 0, 0)\n"
      "    call sp_lock(5)\n"
      "    call sp_set_shake(5, 0, 4, -1)\n"
      "    call set_filter(5, 6)\n"
      "    call set_filter(5, 7)\n");
  // The filters use the low 15 bits, one bit for each number. Filters 6 and 7 together give 0x40 |
  // 0x80 = 0xC0, so the second call added to the first.
  EXPECT_EQ(L(5).dwFlags & 0x7FFF, (1u << 6) | (1u << 7));
  EXPECT_NE(Info(Sprite(5)).dwWord[26], 0u) << "VEL has a mosaic level";
  Run("    call set_filter(5, 0)\n");
  EXPECT_EQ(L(5).dwFlags, kLayerShake | kLayerLocked | kLayerImageOps);
  EXPECT_EQ(Info(Sprite(5)).dwWord[26], 0u);
  // Layer -1 means the layers that hold a picture, so 5 and 6 both take filter 1. The call with 99
  // then acts as filter 0 and clears layer 6 again, while layer 7 has no picture and takes
  // nothing.
  Run("    call set_filter(-1, 1)\n"
      "    call set_filter(7, 3)\n"
      "    call set_filter(6, 99)\n");
  EXPECT_EQ(L(5).dwFlags & 0x7FFF, 1u << 1);
  EXPECT_EQ(L(6).dwFlags & 0x7FFF, 0u) << "filter 99 is filter 0";
  EXPECT_EQ(L(7).dwFlags, 0u) << "an empty layer is left alone";
}

TEST_F(Attributes, PriorityBaseStopsAtTheFront) {
  ExpectError("set_priorityで一番手前に設定されています");
  // One step is worth 134. From 4800 a single step gives 4934 and is accepted, while five would
  // give 5470 and are refused with the base left as it was.
  ctx->words.nSpritePriorityBase = 4800;
  EXPECT_EQ(Call(AdvCmdSetPriority, {5}), 0);
  EXPECT_EQ(ctx->words.nSpritePriorityBase, 4800);
  EXPECT_EQ(Call(AdvCmdSetPriority, {1}), 1);
  Run("    call get_priority -> r1\n");
  EXPECT_EQ(R(1), 4934);
  // The step count times 134 does not fit in 32 bits. A wrapped product could look like a small,
  // valid base, so the request has to be refused.
  EXPECT_EQ(Call(AdvCmdSetPriority, {0x7FFFFFFF}), 0) << "no wrap to a small base";
}

TEST_F(Attributes, ShakeStopsWithTimeZeroAndSkipsTimedShakesWhileSkipping) {
  Put(5, "#FFFFFFFF");
  // Offsets left over from a shake are planted here. Stopping with time 0 must clear them, or the
  // picture would stay displaced.
  Obj(5)->b.nShakeX = 3;
  Obj(5)->b.nShakeY = -2;
  Run("    call sp_set_shake(5, 2, 8, 0)\n");
  EXPECT_EQ(Obj(5)->b.nShakeX, 0);
  EXPECT_EQ(Obj(5)->b.nShakeY, 0);
  ctx->words.dwSkip = 1;
  Run("    call sp_set_shake(5, 2, 8, 500)\n");
  EXPECT_EQ(L(5).dwFlags & kLayerShake, 0u);
  // The time of -1 means endless, which the skip does not suppress. The third argument of 0 is
  // raised, so the stored amplitude is 1.
  Run("    call sp_set_shake(5, 2, 0, -1)\n");
  EXPECT_NE(L(5).dwFlags & kLayerShake, 0u) << "an endless shake starts even while skipping";
  EXPECT_EQ(L(5).nShakeAmp, 1);
  EXPECT_EQ(L(5).dwShakeStart, kT0);
  ctx->words.dwSkip = 0;
}

TEST_F(Attributes, PositionReadsIncludeActionsButNotTheShake) {
  Put(5, "#FFFFFFFF", 100, 50);
  // The action's 10 is added to the base x of 100 and gives 110. The shake's 7 is left out, so a
  // script reads a steady position while the picture trembles.
  Obj(5)->b.nActPos[0] = 10;
  Obj(5)->b.nShakeX = 7;
  ExpectError("TempMemory index out of range 4096");
  // The last three arguments are the places in TempMemory for x, y and z, and -1 names none. In
  // the second call the x index is one past the end: x is dropped with an error, but y and z are
  // still written.
  Run("    call sp_get_pos(5, 0, 1, -1)\n"
      "    call sp_get_pos(5, 4096, 2, 3)\n");
  EXPECT_EQ(ctx->script.TempMemory[0], 110);
  EXPECT_EQ(ctx->script.TempMemory[1], 50);
  EXPECT_EQ(ctx->script.TempMemory[2], 50);
  EXPECT_EQ(ctx->script.TempMemory[3], 0);
}

TEST_F(Attributes, IsSpAnswersForLayersAndImageIds) {
  ExpectError("graph error : ");
  Put(5, "#FFFFFFFF");
  Run("    call is_sp(5) -> r1\n"
      "    call is_sp(3) -> r2\n");
  EXPECT_EQ(R(1), 1);
  EXPECT_EQ(R(2), 0);
  // A 9 is planted in the register, so the 0 found afterwards must have been written by the
  // handler.
  ctx->script.RegisterFile[0] = 9;
  EXPECT_EQ(Call(AdvCmdIsSp, {3}), 1);
  EXPECT_EQ(R(0), 0);
  // The return value and the register say different things. The handler returns 0 when the number
  // is not acceptable and 1 when it is, and the register holds whether there is a picture.
  EXPECT_EQ(Call(AdvCmdIsSp, {-1}), 0);
  EXPECT_EQ(R(0), 0);
  EXPECT_EQ(Call(AdvCmdIsSp, {-2}), 0);
  EXPECT_EQ(Call(AdvCmdIsSp, {0x01000002}), 1);
  EXPECT_EQ(R(0), 0) << "a free system image has no sprite";
}

TEST_F(Attributes, ScaleRoundsAndRotationSumsBaseAndLink) {
  ExpectError("no = 3");
  Put(5, "#FFFFFFFF");
  // 0.995 is 99.5 percent and reads as 100. Cutting off the fraction would give 99.
  Obj(5)->a.fBaseScale = 0.995f;
  Run("    call sp_get_scale(5) -> r1\n");
  EXPECT_EQ(R(1), 100);
  Obj(5)->a.fBaseScale = 1.234f;
  Run("    call sp_get_scale(5) -> r1\n"
      "    call sp_set_rotate(5, 10, 20, 30)\n");
  EXPECT_EQ(R(1), 123);
  Obj(5)->a.nLinkRot[2] = 5;
  Run("    call sp_get_rotate(5, 2) -> r2\n"
      "    call sp_get_rotate(5, 0) -> r3\n");
  // The reading is the sum of the base angle 30 and the link's 5.
  EXPECT_EQ(R(2), 35);
  EXPECT_EQ(R(3), 10);
  // Axes are 0, 1 and 2. For 3 the handler returns 0 and also puts 0 in the register in place of
  // the planted 9.
  ctx->script.RegisterFile[0] = 9;
  EXPECT_EQ(Call(AdvCmdSpGetRotate, {5, 3}), 0);
  EXPECT_EQ(R(0), 0);
}

TEST_F(Attributes, GetFilenameCopiesTheNameAndRefusesANonStringDestination) {
  ExpectError("get_filename : string型以外の型を指定しました。");
  Write("pic.png", Png(4, 4, 0xFFFFFFFF));
  // The .file line gives FileId 0 to another name, so pic gets 1 and its id cannot be mistaken for
  // a zero result.
  Run(".file first \"a0\"\n"
      "    call sp_set_ex(f\"pic\", 5, 0, 0, 0)\n"
      "    call string(0) -> r1\n"
      "    call get_filename(5, r1) -> r2\n"
      "    call get_filename(5, 1) -> r3\n");
  EXPECT_STREQ(ctx->stringVariables.szSlots[0], "PIC");
  EXPECT_EQ(R(2), 1) << "its FileId";
  EXPECT_EQ(R(3), 1);
  // The number 1 is also a valid slot index, but a plain number is not a string and must not be
  // used as one. The FileId is still returned.
  EXPECT_STREQ(ctx->stringVariables.szSlots[1], "") << "nothing written";
}

TEST_F(Attributes, ValueLockAndVisibility) {
  Put(5, "#FFFFFFFF");
  // This run shows the picture first. Without it the sprite would be hidden anyway, and the later
  // sp_hide would prove nothing.
  Run("    call run_no_wait\n"
      "    call sp_set_value(5, 77)\n"
      "    call sp_get_value(5) -> r1\n"
      "    call sp_hide(5)\n");
  EXPECT_EQ(R(1), 77);
  EXPECT_TRUE(Shown(Sprite(5))) << "hidden at the run";
  Run("    call run_no_wait\n");
  EXPECT_FALSE(Shown(Sprite(5)));
  Run("    call sp_show(5)\n"
      "    call run_no_wait\n"
      "    call sp_lock(5)\n");
  EXPECT_TRUE(Shown(Sprite(5)));
  EXPECT_NE(L(5).dwFlags & kLayerLocked, 0u);
  Run("    call sp_unlock(5)\n");
  EXPECT_EQ(L(5).dwFlags & kLayerLocked, 0u);
}

TEST_F(Attributes, RectPosShowsOneCellOfASheet) {
  // A 2 x 2 sheet of 8 x 8 cells: red, green / blue, white; the rect is cell 0.
  std::vector<uint32_t> px(16 * 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      px[y * 16 + x] = y < 8 ? (x < 8 ? 0xFFFF0000 : 0xFF00FF00) : (x < 8 ? 0xFF0000FF : 0xFFFFFFFF);
  // The encoder is called twice: with no buffer it returns the size needed, which sizes the
  // vector, and the second call fills it.
  std::vector<uint8_t> png(VelImageTestEncodePng(px.data(), 16, 16, nullptr, 0));
  VelImageTestEncodePng(px.data(), 16, 16, png.data(), png.size());
  Write("sheet.png", png);
  Run("    call sp_set_ex(f\"sheet\", 5, 20, 20, 0)\n"
      "    call sp_set_rect(5, 0, 0, 8, 8)\n");
  Frame();  // the clip reaches the sprite: one cell shows
  Run("    call sp_set_rect_pos(5, 1, 1)\n"
      "    call run_no_wait\n");
  const GraphObject* o = Obj(5);
  // Cell (1, 1) of 8 x 8 cells is the rect from (8, 8) to (16, 16), so the left edge is 8 and the
  // bottom 16.
  EXPECT_EQ(o->a.rcBaseClip[0], 8);
  EXPECT_EQ(o->a.rcBaseClip[3], 16);
  Frame();
  EXPECT_EQ(Pixel(23, 23), 0xFFFFFFu) << "cell (1, 1) is the white one";
  // This point is 11 px into the picture, where the full sheet would show its white cell.
  EXPECT_EQ(Pixel(31, 31), 0x000000u) << "one cell only";
}

TEST_F(Attributes, CentreOffsetMovesThePivotOfTheScale) {
  Put(5, "#FFFFFFFF", 100, 100, 20, 20);
  // The picture's centre is (110, 110), and the offset of -10 moves the pivot to (100, 100). At
  // double size it covers 100..139. About its centre it would cover 90..129, which would light
  // (98, 98) and miss (138, 138).
  Run("    call sp_set_center(5, -10, -10)\n"
      "    call sp_set_scale(5, 200)\n"
      "    call run_no_wait\n");
  Frame();
  // Pivot at the top-left corner (100, 100): the picture grows to the right and down.
  EXPECT_EQ(Pixel(101, 101), 0xFFFFFFu);
  EXPECT_EQ(Pixel(138, 138), 0xFFFFFFu);
  EXPECT_EQ(Pixel(98, 98), 0x000000u);
  EXPECT_EQ(Info(Sprite(5)).dwWord[11], static_cast<uint32_t>(-10)) << "the description carries it";
}

TEST_F(Attributes, AChildFollowsItsParentsMoveAndScaleAndLoopsAreRefused) {
  ExpectError("no = 5");
  Put(5, "#FFFFFFFF", 100, 100, 40, 40);
  Put(6, "#FFFF0000", 0, 0, 10, 10);
  Put(7, "#FF00FF00", 0, 0, 4, 4);
  // The arguments are parent, child, the child's place on the parent and the slot, so layer 6 is
  // recorded in slot 1 of layer 5. Layer 7 hangs below 6, which makes a chain of three.
  Run("    call sp_set_alpha(6, 0x80)\n"
      "    call sp_set_child(5, 6, 5, 5, 1)\n"
      "    call sp_set_child(6, 7, 0, 0, 0)\n"
      "    call run_no_wait\n");
  EXPECT_EQ(L(5).ImageOps[1].dwKind, kImageOpChildLink);
  // The link keeps colour as a difference from full: an alpha of 128 gives -127, and a channel
  // that is full gives 0.
  EXPECT_EQ(Obj(6)->a.nLinkColor[kColorA], 0x80 - 255);
  EXPECT_EQ(Obj(6)->a.nLinkColor[kColorG], 0);
  // The chain is 5, 6, 7, so hanging 5 below 7 would close a loop that no walk over the links
  // could leave. A layer as its own child is the shortest such loop.
  EXPECT_EQ(Call(AdvCmdSpSetChild, {7, 5, 0, 0, 0}), 0) << "5 is an ancestor of 7";
  EXPECT_EQ(Call(AdvCmdSpSetChild, {5, 5, 0, 0, 2}), 0);
  Frame();
  EXPECT_EQ(AdvGraphObjectPosSum(Obj(6), 0), 105);
  Run("    call sp_set_pos_move(5, 50, 0, 0)\n"
      "    call sp_set_scale(5, 200)\n");
  Frame();
  Frame();
  EXPECT_FLOAT_EQ(AdvGraphObjectScaleSum(Obj(6)), 2.0f);
  // The 10 x 10 child at (155, 105), scaled x2 about the parent's centre (170, 120), covers
  // 140..160 x 90..110, its top-left corner under the grandchild.
  EXPECT_EQ(Pixel(157, 107), 0xFF7F7Fu) << "the half-transparent red child moved and grew with its parent";
  // The parent moved to x 150 and doubled about (170, 120), so it covers 130..210 x 80..160. This
  // point and the next are just outside the child on two sides.
  EXPECT_EQ(Pixel(138, 88), 0xFFFFFFu) << "the parent around it";
  EXPECT_EQ(Pixel(162, 112), 0xFFFFFFu);
  Shot("child_follow.png");
  // A child of -1 empties the slot, and its source goes back to 0xFFFFFFFF because 0 would name
  // layer 0.
  Run("    call sp_set_child(5, -1, 0, 0, 1)\n");
  EXPECT_EQ(L(5).ImageOps[1].dwKind, 0u);
  EXPECT_EQ(L(5).ImageOps[1].dwSource, 0xFFFFFFFFu);
}

TEST_F(Attributes, PositionScaleRotateOffsetAndAspectWriteTheirComponents) {
  Write("chara.png", Png(400, 600, 0xFFFFFFFF));
  Run("    call sp_set_ex(f\"chara\", 5, 1, 2, 3)\n"
      "    call sp_set_pos(5, 10)\n");
  EXPECT_EQ(Obj(5)->a.nBasePos[0], 440);
  EXPECT_EQ(Obj(5)->a.nBasePos[1], 120);
  // sp_set_pos_ex sets the position and sp_set_pos_move adds to it, so (7, 8, 9) becomes (8, 9,
  // 10). The offset is kept apart in the link part and leaves the base position alone.
  Run("    call sp_set_pos_ex(5, 7, 8, 9)\n"
      "    call sp_set_pos_move(5, 1, 1, 1)\n"
      "    call sp_set_offset(5, -3, 4)\n"
      "    call set_aspect_position_type(5, 2)\n"
      "    call sp_set_render_mode(5, 1)\n");
  const GraphObject* o = Obj(5);
  EXPECT_EQ(o->a.nBasePos[2], 10);
  EXPECT_EQ(o->a.fBasePos[0], 8.0f);
  EXPECT_EQ(o->a.nLinkPos[0], -3);
  EXPECT_EQ(o->a.nAspectType, 2u);
  EXPECT_EQ(Info(o->hSprite).dwWord[18], 2u);
  EXPECT_TRUE(Logged("set_aspect_position_type 21, 2", 10)) << "traced with the pool index";
}

}  // namespace
}  // namespace sprites_test
