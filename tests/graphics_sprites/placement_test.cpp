// Placement: standing positions, coordinates and the picture's own origin, graphic.dat presets,
// faces, colour pictures, painting, and the range checks shared by the sprite commands.
#include "tests/graphics_sprites/sprites_fixture.h"
#include "tools/ani/ani_asm.h"

namespace sprites_test {
namespace {

using graphics_test::Krx;
using graphics_test::Png;

class Placement : public SpritesTest {
 protected:
  void SetUp() override {
    SpritesTest::SetUp();
    Write("chara.png", Png(400, 600, 0xFF20A040));
  }
};

TEST_F(Placement, StandingPositionsOnBothGridsAndTheThreeVerticalModes) {
  struct Case {
    int fine, slot, mode;
    int32_t x, y;
  };
  const Case cases[] = {
      {1, 10, 2, 440, 120}, {1, 0, 2, -200, 120}, {1, 21, 2, 1280, 120}, {1, -1, 2, -400, 120},
      {0, 1, 2, -200, 120}, {0, 9, 2, 1080, 120}, {0, 0, 2, -400, 120},  {0, 10, 2, 1280, 120},
      {1, 10, 1, 440, 420}, {1, 10, 0, 440, 0},
  };
  for (const Case& c : cases) {
    // The grid is chosen by a global and read when the picture is placed, so it is set before each
    // script runs.
    bFinePosGrid = static_cast<uint8_t>(c.fine);
    Run("    call sp_set(f\"chara\", 5, " + std::to_string(c.slot) + ", " + std::to_string(c.mode) + ")\n");
    ASSERT_NE(Sprite(5), 0u);
    const GraphObject* o = Obj(5);
    EXPECT_EQ(o->a.nBasePos[0], c.x) << "fine " << c.fine << " slot " << c.slot;
    EXPECT_EQ(o->a.nBasePos[1], c.y) << "mode " << c.mode;
    EXPECT_EQ(o->a.fBasePos[0], static_cast<float>(c.x));
    const VelSpriteInfo i = Info(o->hSprite);
    EXPECT_EQ(F(i, 2), static_cast<float>(c.x)) << "pushed to the sprite";
    EXPECT_EQ(i.dwWord[13], static_cast<uint32_t>(4999 - 5));
  }
  EXPECT_TRUE(Logged("sp_set  CHARA, 5, 4994", 10));
  AdvDisplayQueueRun(ctx);
  // The ten cases all used layer 5. A replaced sprite is released through the queue, so the count
  // falls back to one only after this run.
  EXPECT_EQ(SpritesNow(), sprites0 + 1) << "each placement released the one before at the run";
}

TEST_F(Placement, AnUnknownVerticalModeStandsOnTop) {
  ExpectError("mode = 3");
  Run("    call sp_set(f\"chara\", 5, 10, 3)\n");
  ASSERT_NE(Obj(5), nullptr);
  // The unknown mode is reported, but the picture is still placed, in the same way as with mode 0.
  EXPECT_EQ(Obj(5)->a.nBasePos[1], 0);
}

TEST_F(Placement, SetExTakesThePicturesOwnOriginOnlyWhenBothAre65535) {
  Write("mark.krx", Krx(40, 30, 0xFFFFFFFF, nullptr, 100, 50));
  // The pair 65535, 65535 asks for the picture's origin, here (100, 50), and the z of 7 is then
  // dropped. With one of the two alone, 65535 is an ordinary coordinate.
  Run("    call sp_set_ex(f\"mark\", 3, 65535, 65535, 7)\n"
      "    call sp_set_ex(f\"mark\", 4, 65535, 0, 7)\n");
  ASSERT_NE(Obj(3), nullptr);
  EXPECT_EQ(Obj(3)->a.nBasePos[0], 100);
  EXPECT_EQ(Obj(3)->a.nBasePos[1], 50);
  EXPECT_EQ(Obj(3)->a.nBasePos[2], 0) << "z 0 with the picture's own position";
  EXPECT_EQ(Obj(3)->a.fBasePos[0], 100.0f);
  ASSERT_NE(Obj(4), nullptr);
  EXPECT_EQ(Obj(4)->a.nBasePos[0], 65535);
  EXPECT_EQ(Obj(4)->a.nBasePos[1], 0);
  EXPECT_EQ(Obj(4)->a.nBasePos[2], 7);
  EXPECT_TRUE(Logged("sp_set_ex  MARK, 4, 65535, 0, 7", 10));
}

TEST_F(Placement, APresetLoadsItsFileTwoBandsBackWithItsColourScaleAndOffset) {
  Presets("heroine file=chara step=2 colour=80FF0000 scale=50 x=10 y=-4\n");
  Run("    call sp_set_ex(f\"heroine\", 5, 100, 20, 0)\n");
  ASSERT_NE(Obj(5), nullptr);
  const GraphObject* o = Obj(5);
  // A step is 134, so two steps add 268 to the usual 4994. Larger values are further back.
  EXPECT_EQ(Info(o->hSprite).dwWord[13], static_cast<uint32_t>(4999 - 5 + 268));
  EXPECT_EQ(Info(o->hSprite).dwWord[7], 400u) << "the record's file was loaded";
  EXPECT_EQ(o->a.dwBaseColor, 0x80FF0000u);
  EXPECT_FLOAT_EQ(o->a.fBaseScale, 0.5f);
  // The preset's offset is added to the place given in the call: 100 + 10 and 20 - 4. It goes into
  // the base position, unlike the offset of a face.
  EXPECT_EQ(o->a.nBasePos[0], 110);
  EXPECT_EQ(o->a.nBasePos[1], 16);
  EXPECT_EQ(o->rcGraphic.nPriorityStep, 2);
}

TEST_F(Placement, AStepBackDrawsBehindTheNextLayersBand) {
  // Layer 10 is normally in front of layer 0; two steps put it behind.
  Write("red.png", Png(8, 8, 0xFFFF0000));
  Write("blue.png", Png(8, 8, 0xFF0000FF));
  // With two steps layer 10 gets 4999 - 10 + 268 = 5257, which is behind layer 0 at 4999. Layer 11
  // has no step and gets 4988, in front of layer 1 at 4998. The second pair lies 8 px to the right
  // so that both can be read in one frame.
  Presets("back file=blue step=2\n");
  Run("    call sp_set_ex(f\"red\", 0, 0, 0, 0)\n"
      "    call sp_set_ex(f\"back\", 10, 0, 0, 0)\n"
      "    call sp_set_ex(f\"blue\", 11, 8, 0, 0)\n"
      "    call sp_set_ex(f\"red\", 1, 8, 0, 0)\n"
      "    call run_no_wait\n");
  Frame();
  EXPECT_EQ(Pixel(2, 2), 0xFF0000u) << "the stepped layer 10 is behind layer 0";
  EXPECT_EQ(Pixel(10, 2), 0x0000FFu) << "unstepped, layer 11 is in front of layer 1";
}

TEST_F(Placement, FacesTakeTheSlotsLayerPriorityAndAnchor) {
  Write("face.krx", Krx(100, 80, 0xFFFFFFFF, nullptr, 30, 40));
  Presets("smile file=face step=1 x=3 y=4\n");
  // Slot 0 puts its faces on layer 20 with an anchor at (640, 700), and slot 1 uses layer 21 with
  // -1 for no anchor. The last argument brings the slot forward by that many steps.
  Run("    call face_init(0, 20, 640, 700, 1)\n"
      "    call face_init(1, 21, -1, -1, 0)\n"
      "    call face_set(f\"chara\", 0, 10, 5)\n"
      "    call face_set(f\"smile\", 1, 10, 5)\n");
  const GraphObject* a = Obj(20);
  ASSERT_NE(a, nullptr);
  // With the 400 x 600 picture this gives 10 + 640 - 200 = 450 and 5 + 700 - 600 = 105: the anchor
  // is the middle of the bottom edge.
  EXPECT_EQ(a->a.nBasePos[0], 10 + 640 - 200) << "anchor x less half the display width";
  EXPECT_EQ(a->a.nBasePos[1], 5 + 700 - 600) << "anchor y less the display height";
  EXPECT_EQ(Info(a->hSprite).dwWord[13], static_cast<uint32_t>(4999 - 20 - 134));
  const GraphObject* b = Obj(21);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->a.nBasePos[0], 10 + 30) << "no anchor: the picture's own origin";
  EXPECT_EQ(b->a.nBasePos[1], 5 + 40);
  EXPECT_EQ(b->a.nLinkPos[0], 3) << "the record's offset goes to Link";
  EXPECT_EQ(b->a.nLinkPos[1], 4);
  // The slot's step is subtracted and the preset's step is added. Slot 1 has none of its own, so
  // the preset alone moves this face back by 134.
  EXPECT_EQ(Info(b->hSprite).dwWord[13], static_cast<uint32_t>(4999 - 21 + 134));
  EXPECT_TRUE(Logged("face_set  SMILE, 1, 10, 5", 10));

  Run("    call face_cls(0)\n");
  // face_cls empties the layer at once, with no run in between.
  EXPECT_EQ(Obj(20), nullptr);
}

TEST_F(Placement, CreateMakesAColourRectangleShownAtTheRun) {
  Run("    call sp_create(7, f\"#FF00FF00\", 30, 40, 16, 8)\n"
      "    call run_no_wait\n");
  ASSERT_NE(Obj(7), nullptr);
  EXPECT_EQ(Info(Sprite(7)).dwWord[9], 16u);
  EXPECT_EQ(Obj(7)->a.nBasePos[0], 30);
  EXPECT_TRUE(Shown(Sprite(7)));
  Frame();
  // The rectangle covers x 30..45 and y 40..47, so (31, 41) is inside it and (29, 41) is just left
  // of it.
  EXPECT_EQ(Pixel(31, 41), 0x00FF00u);
  EXPECT_EQ(Pixel(29, 41), 0x000000u);
}

TEST_F(Placement, PaintFillsARectOrTheWholeSpriteAndForgetsTheDrawnTexts) {
  Run("    call sp_create(7, f\"#FFFF0000\", 0, 0, 4, 4)\n");
  ASSERT_NE(Obj(7), nullptr);
  // A text record is put in by hand, so the test can see the list emptied without drawing any
  // text. The bytes need no terminator, because dwLength gives their number.
  TagText t{};
  t.dwKind = 1;
  t.dwLength = 2;
  std::memcpy(t.szText, "ab", 2);
  L(7).VecTagTextPtr->push_back(t);
  int w = 0, hh = 0;
  Run("    call sp_paint(7, f\"#FF0000FF\", 1, 1, 2, 2)\n");
  const uint32_t* px = VelSpriteLock(Sprite(7), &w, &hh);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px[0], 0xFFFF0000u);
  // The picture is 4 px wide, so index 5 is column 1 of row 1, the first pixel of the painted
  // rect. Index 0 lies outside it and stays red.
  EXPECT_EQ(px[5], 0xFF0000FFu);
  VelSpriteUnlock(Sprite(7));
  EXPECT_TRUE(L(7).VecTagTextPtr->empty());

  L(7).VecTagTextPtr->push_back(t);
  // A width and height of 0 stand for the whole sprite. The colour replaces the pixels, alpha
  // included, and is not blended over them, so each reads exactly 0x8000FF00.
  Run("    call sp_paint(7, f\"#8000FF00\", 0, 0, 0, 0)\n");
  px = VelSpriteLock(Sprite(7), &w, &hh);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(px[i], 0x8000FF00u) << i;
  VelSpriteUnlock(Sprite(7));
  EXPECT_TRUE(L(7).VecTagTextPtr->empty());
  EXPECT_TRUE(Logged("sp_paint 7, 0x8000FF00, 0, 0, 0, 0", 10));
}

TEST_F(Placement, FillAlphaSetsEveryPixelAndLeavesInfoSpritesAlone) {
  Run("    call sp_create(7, f\"#FFFF0000\", 0, 0, 3, 2)\n"
      "    call sp_fill_alpha(7, 0x140)\n");
  int w = 0, hh = 0;
  const uint32_t* px = VelSpriteLock(Sprite(7), &w, &hh);
  ASSERT_NE(px, nullptr);
  // Only the low byte of 0x140 is used, so the alpha becomes 0x40 and the red below it stays.
  for (int i = 0; i < w * hh; ++i) EXPECT_EQ(px[i], 0x40FF0000u) << i;
  VelSpriteUnlock(Sprite(7));

  // While the scene is skipped, sp_set makes a sprite that knows its size but has no pixels.
  // sp_fill_alpha must pass over it, as there is nothing to lock.
  ctx->words.dwSceneSkip = 1;
  Run("    call sp_set(f\"chara\", 8, 10, 2)\n"
      "    call sp_fill_alpha(8, 0)\n");
  ASSERT_NE(Sprite(8), 0u);
  EXPECT_EQ(VelSpriteLock(Sprite(8), nullptr, nullptr), nullptr) << "a size-only sprite while skipping";
  ctx->words.dwSceneSkip = 0;
}

TEST_F(Placement, AMissingPictureLeavesTheLayerEmpty) {
  ExpectError("sprite load error [NOPE]");
  ExpectError("内部エラー");
  Run("    call sp_set(f\"nope\", 5, 10, 2) -> r1\n");
  EXPECT_EQ(Obj(5), nullptr);
  // The failed load must leave neither a live record nor a sprite behind, so both counts are
  // checked.
  EXPECT_EQ(AdvGraphObjectLiveCount(), 0);
  EXPECT_EQ(SpritesNow(), sprites0);
}

TEST_F(Placement, ClsTakesOneLayerAllOrARangeAtTheRun) {
  Run("    call sp_create(1, f\"#FFFF0000\", 0, 0, 4, 4)\n"
      "    call sp_create(2, f\"#FFFF0000\", 0, 0, 4, 4)\n"
      "    call sp_create(126, f\"#FFFF0000\", 0, 0, 4, 4)\n"
      "    call sp_create(127, f\"#FFFF0000\", 0, 0, 4, 4)\n"
      "    call run_no_wait\n"
      "    call sp_cls(1)\n");
  // The layer loses its record at once, but the sprite goes with the queue. The old picture
  // therefore stays on the screen until the run that may also bring its replacement.
  EXPECT_EQ(Obj(1), nullptr);
  EXPECT_EQ(SpritesNow(), sprites0 + 4) << "the picture stays until the run";
  Run("    call run_no_wait\n");
  // 126 + 0x7FFFFFFF does not fit in 32 bits. A wrapped sum would be negative, and no layer would
  // be cleared.
  EXPECT_EQ(Call(AdvCmdSpClsEx, {126, 0x7FFFFFFF}), 1);
  Run("    call run_no_wait\n");
  EXPECT_EQ(Obj(126), nullptr);
  EXPECT_EQ(Obj(127), nullptr) << "first + count is taken in 64 bits and cut at 128";
  EXPECT_NE(Obj(2), nullptr);
  // -1 clears all the layers, while -2 is refused, as the range test below shows.
  Run("    call sp_cls(-1)\n"
      "    call run_no_wait\n");
  EXPECT_EQ(Obj(2), nullptr);
  EXPECT_EQ(SpritesNow(), sprites0);
}

TEST_F(Placement, OutOfRangeArgumentsAreRefusedWithTheRangeLine) {
  ExpectError("graph error : ");
  struct Case {
    const char* what;
    int (*fn)(EngineContext*);
    std::initializer_list<int32_t> args;
    const char* line;
  };
  // Each row gives the arguments in script order and the number that the error line must name. The
  // values sit just outside their ranges where they can: layers end at 127 and image slots at 7.
  const Case cases[] = {
      {"layer 128", AdvCmdSpSet, {0, 128, 10, 2}, "no = 128"},
      {"layer -1", AdvCmdSpSetEx, {0, -1, 0, 0, 0}, "no = -1"},
      {"slot 8", AdvCmdSpMixFileToSprite, {3, 0, 0, 1, 1, 0, 0, 0, 8}, "no = 8"},
      {"face slot 9", AdvCmdFaceSet, {0, 9, 0, 0}, "no = 9"},
      {"unset face slot", AdvCmdFaceCls, {4}, "no = 4"},
      {"type 2", AdvCmdSpTransition, {3, 2, 100}, "no = 2"},
      {"cls -2", AdvCmdSpCls, {-2}, "no = -2"},
      {"child 128", AdvCmdSpSetChild, {1, 128, 0, 0, 0}, "no = 128"},
  };
  for (const Case& c : cases) {
    // Several rows expect the same text, such as no = 128, so the log is emptied to keep an
    // earlier row's line from counting.
    ClearLogs();
    EXPECT_EQ(Call(c.fn, c.args), 0) << c.what;
    EXPECT_TRUE(Logged(c.line, 0)) << c.what;
    // A refused command must still take all its arguments off the stack, or the next command would
    // read what was left there.
    EXPECT_EQ(ctx->script.nIntStackCount, 0) << c.what << ": every argument popped";
  }
}

TEST_F(Placement, RecordersStoreTheSlotAndItsName) {
  // No mask file: sp_set_mask fails, its slot stays.
  ExpectError("mask not found");
  ExpectError("code = [0x00030037]");
  // The mask is named by a string variable that is built up first. Its last argument chooses slot
  // 2. Both blits use slot 0, so the second overwrites the first.
  Run("    call sp_create(3, f\"#FFFF0000\", 0, 0, 4, 4)\n"
      "    call sp_create(4, f\"#FFFF0000\", 0, 0, 4, 4)\n"
      "    call string(0) -> r1\n"
      "    call strcat(r1, \"MASK01\")\n"
      "    call sp_set_mask(3, 1, 2, 30, 40, r1, 5, 6, 2)\n"
      "    call sp_bitblt(3, 7, 8, 9, 10, 4, 11, 12, 0)\n"
      "    call sp_bitblt_file(3, 0, 0, 1, 1, f\"chara\", 0, 0, 0)\n");
  const ImageOp& m = L(3).ImageOps[2];
  EXPECT_EQ(m.dwKind, 4u);
  // This mask is known by its name and not by a FileId, so the name has to be kept in the slot for
  // a later redraw.
  EXPECT_EQ(m.dwSource, 0x10000000u);
  EXPECT_EQ(m.nDx, 1);
  EXPECT_EQ(m.nDy, 2);
  EXPECT_EQ(m.nSx, 5);
  EXPECT_EQ(m.nSy, 6);
  EXPECT_EQ(m.nW, 30);
  EXPECT_EQ(m.nH, 40);
  EXPECT_STREQ(m.szName, "MASK01");
  const ImageOp& b = L(3).ImageOps[0];
  EXPECT_EQ(b.dwKind, 3u) << "a reused slot takes the new kind";
  EXPECT_EQ(b.szName[0], 0) << "a File.dat source keeps no name";
  EXPECT_NE(L(3).dwFlags & kLayerImageOps, 0u);
  // Slot 7 is the last one and is accepted. The 0 comes from applying the mask, which happens
  // after the slot has been filled in.
  EXPECT_EQ(Call(AdvCmdSpSetMask, {3, 0, 0, 1, 1, 0, 0, 0, 7}), 0) << "the apply's result: no mask file";
  EXPECT_EQ(L(3).ImageOps[7].dwKind, 4u) << "the slot stays recorded";
}

}  // namespace
}  // namespace sprites_test

namespace sprites_test {
namespace {

TEST_F(Placement, SetAnimeRecordsTheProgramAndDefersItsStartToTheRun) {
  ExpectError("not image : sp_set_anime 9");
  std::vector<uint8_t> wave;
  std::string error;
  // The program loops forever, so it cannot end by itself before the test clears it.
  ASSERT_TRUE(ani::Assemble("loop: move 4 0 0 100\nwait 100\njump loop\n", &wave, &error)) << error;
  Write("wave.ani", wave);
  // The first run empties the queue, so the single entry counted below must be the start of the
  // animation. Layer 9 has no picture, and its call queues nothing.
  Run("    call sp_create(7, f\"#FFFF0000\", 0, 0, 4, 4)\n"
      "    call run_no_wait\n"
      "    call sp_set_anime(7, f\"wave\", 1)\n"
      "    call sp_set_anime(9, f\"wave\", 0)\n");
  const GraphObject* o = Obj(7);
  EXPECT_NE(o->rcGraphic.dwFlags & kGraphicAnime, 0u);
  EXPECT_STREQ(o->rcGraphic.szAnime, "WAVE");
  EXPECT_EQ(VelListGetDataCount(ctx->hEngineList, 1), 1) << "the deferred start is queued";
  EXPECT_TRUE(Logged("sp_set_anime  7, WAVE, 1", 10));
  // Cleared while the start is still in the queue, so the object must be left without an animation
  // handle.
  Run("    call sp_anime_clear(7)\n");
  EXPECT_EQ(Obj(7)->hAnime, 0u);
}

}  // namespace
}  // namespace sprites_test
