// The slot commands: what they record, their range checks, the apply by kind, and the replay
// after a restore in the order the slots were recorded.
#include "tests/graphics_imageop/imageop_fixture.h"
#include "engine/strings/string_variable_state.h"
#include "vel/render/render_control.h"

namespace imageop_test {
namespace {

using ImageOps = ImageOpTest;

// The box blur of a picture, as VEL gives it (the engine hands VEL the slot's words).
Pixels Blurred(const Pixels& px, int w, int h, int a, int b, int c) {
  // A scratch sprite of the same size is blurred by VEL itself, so the tests carry no blur
  // arithmetic of their own. px must hold w * h pixels.
  VelHandle s = VelSpriteCreate(VelRenderGetActive(), w, h, 0);
  uint32_t* p = VelSpriteLock(s, nullptr, nullptr);
  std::copy(px.begin(), px.end(), p);
  // Source and target are the same sprite, as in sp_boxblur(3, 3, ...).
  VelBoxBlurFilter(s, s, a, b, c);
  // The pixels are copied out before the release, because p points into the sprite's own memory.
  Pixels out(p, p + px.size());
  VelSpriteRelease(VelRenderGetActive(), s);
  return out;
}

TEST_F(ImageOps, SlotCommandsRecordTheirWordsAndApply) {
  Picture(3, 4, 4, Pattern(1));
  Picture(4, 4, 4, Pattern(2));
  // The last argument is the slot in all six commands. They are mixed over two layers and slots
  // out of order, so that neither layer nor slot number can stand in for the recording order.
  Run("    call sp_boxblur(3, 4, 1, 2, 3, 5)\n"
      "    call sp_channel_copy(4, 1, 0, 2, 3, 2, 3, 0, 1, 3, 6)\n"
      "    call sp_delete_no_alpha255(3, 0, 1, 4, 2, 7)\n"
      "    call sp_gaussianblur(4, 3, 2, 0)\n"
      "    call sp_alpha_copy(3, 4, 128, 1)\n"
      "    call sp_delete_no_alpha(4, 2, 2, 9, 9, 2)\n");
  struct Want {
    int layer, slot;
    uint32_t kind, source;
    int32_t dx, dy, sx, sy, w, h;
    uint32_t ch, sch;
  };
  // The rows follow the script. The blurs and the alpha copy reuse the position words:
  // sp_boxblur(3, 4, 1, 2, 3, 5) keeps source 4, puts its target layer 3 in nDx and its parameters
  // 1, 2, 3 in nDy, nSx and nSy. The rectangle commands use these words as positions and sizes,
  // and the deletes have no source, so theirs is 0.
  const Want wants[] = {
      {3, 5, 5, 4, 3, 1, 2, 3, 0, 0, 0, 0},   {4, 6, 6, 3, 1, 0, 0, 1, 2, 3, 2, 3},
      {3, 7, 9, 0, 0, 1, 0, 0, 4, 2, 0, 0},   {4, 0, 10, 3, 4, 2, 0, 0, 0, 0, 0, 0},
      {3, 1, 11, 4, 3, 128, 0, 0, 0, 0, 0, 0}, {4, 2, 7, 0, 2, 2, 0, 0, 9, 9, 0, 0},
  };
  // Starting from 0 also demands that the first stamp is not 0.
  uint32_t stamp = 0;
  for (const Want& w : wants) {
    const ImageOp& op = L(w.layer).ImageOps[w.slot];
    EXPECT_EQ(op.dwKind, w.kind) << w.slot;
    EXPECT_EQ(op.dwSource, w.source) << w.kind;
    EXPECT_EQ((Pixels{uint32_t(op.nDx), uint32_t(op.nDy), uint32_t(op.nSx), uint32_t(op.nSy), uint32_t(op.nW),
                      uint32_t(op.nH), op.dwChannel, op.dwSourceChannel}),
              (Pixels{uint32_t(w.dx), uint32_t(w.dy), uint32_t(w.sx), uint32_t(w.sy), uint32_t(w.w), uint32_t(w.h),
                      w.ch, w.sch}))
        << "kind " << w.kind;
    // None of these commands reads a file, so the name stays empty.
    EXPECT_EQ(op.szName[0], 0);
    EXPECT_GT(op.dwStamp, stamp) << "stamps follow the recording order";
    stamp = op.dwStamp;
  }
  EXPECT_NE(L(3).dwFlags & kLayerImageOps, 0u);
  EXPECT_TRUE(Logged("sp_boxblur  3, 4, 1, 2, 3", 10));
  EXPECT_TRUE(Logged("sp_channel_copy 4, xywhc(1, 0, 2, 3, 2), 3, xyc(0, 1, 6)", 10));
  EXPECT_TRUE(Logged("sp_delete_no_alpha255 3, xywh(0, 1, 4, 2), 7", 10));
  EXPECT_TRUE(Logged("sp_gaussianblur  4, 3, 2", 10));
  EXPECT_TRUE(Logged("sp_alpha_copy  3, 4, 128", 10));
  EXPECT_TRUE(Logged("sp_delete_no_alpha 4, xywh(2, 2, 9, 9), 2", 10));
}

TEST_F(ImageOps, TheBlurChangesTheLayerAsVelWould) {
  // Source and target hold different patterns, so a blur of the wrong layer would show, and so
  // would one that altered its source.
  Picture(3, 4, 4, Pattern(1));
  Picture(4, 4, 4, Pattern(2));
  Run("    call sp_boxblur(3, 4, 1, 1, 2, 0)\n");
  EXPECT_EQ(Get(3), Blurred(Pattern(2), 4, 4, 1, 1, 2)) << "layer 4 blurred into layer 3";
  EXPECT_EQ(Get(4), Pattern(2));
}

TEST_F(ImageOps, RangeErrorsRecordNothing) {
  Picture(3, 4, 4, Pattern(1));
  struct Case {
    const char* script;
    const char* line;
  };
  // One argument at a time is out of range: layers run from 0 to 127, slots from 0 to 7 and
  // channels from 0 to 3. The second text is the offending value as the log prints it.
  const Case cases[] = {
      {"sp_boxblur(128, 3, 1, 1, 1, 0)", "no = 128"},       {"sp_boxblur(3, -1, 1, 1, 1, 0)", "no = -1"},
      {"sp_boxblur(3, 3, 1, 1, 1, 8)", "no = 8"},           {"sp_gaussianblur(3, 128, 2, 0)", "no = 128"},
      {"sp_alpha_copy(3, 3, 9, -1)", "no = -1"},            {"sp_delete_no_alpha(-1, 0, 0, 1, 1, 0)", "no = -1"},
      {"sp_delete_no_alpha255(3, 0, 0, 1, 1, 8)", "no = 8"}, {"sp_channel_copy(3, 0, 0, 1, 1, 4, 3, 0, 0, 0, 0)", "no = 4"},
      {"sp_channel_copy(3, 0, 0, 1, 1, 0, 3, 0, 0, -1, 0)", "no = -1"},
  };
  for (const Case& c : cases) {
    ClearLogs();
    ExpectError("範囲外");
    ExpectError("内部エラー");
    Run(std::string("    call ") + c.script + "\n");
    EXPECT_TRUE(Logged(c.line, 0)) << c.script;
  }
  // Neither a slot nor the layer's flag may be left behind, or a later restore would replay an
  // operation that never took place.
  for (const ImageOp& op : L(3).ImageOps) EXPECT_EQ(op.dwKind, 0u);
  EXPECT_EQ(L(3).dwFlags & kLayerImageOps, 0u);
  EXPECT_EQ(Get(3), Pattern(1));
  // An empty layer: nothing recorded, the command succeeds.
  EXPECT_EQ(Call(AdvCmdSpBoxblur, {3, 9, 1, 1, 1, 0}), 1);
  // Here the target layer is the empty one; in the call before it the target has a picture and the
  // source is empty.
  EXPECT_EQ(Call(AdvCmdSpDeleteNoAlpha, {9, 0, 0, 1, 1, 0}), 1);
  EXPECT_EQ(L(3).ImageOps[0].dwKind, 0u);
}

TEST_F(ImageOps, ABlurRecordedInSceneSkipChangesNothingAndTheRestoreAppliesIt) {
  Picture(3, 4, 4, Pattern(1));
  ctx->words.dwSceneSkip = 1;
  Run("    call sp_boxblur(3, 3, 1, 1, 1, 0)\n");
  EXPECT_EQ(Get(3), Pattern(1)) << "no pixels change in a skip";
  EXPECT_EQ(L(3).ImageOps[0].dwKind, 5u) << "but the slot is recorded";
  // The skip ends before the restore, so that the replay may change pixels.
  ctx->words.dwSceneSkip = 0;
  Restore();
  EXPECT_EQ(Get(3), Blurred(Pattern(1), 4, 4, 1, 1, 1));
}

TEST_F(ImageOps, RestoredFramesEqualTheLiveOnes) {
  struct Case {
    const char* what;
    const char* script;
  };
  // In the second case slot 1 is recorded before slot 0, so the result matches only if the blur is
  // replayed first, by stamp. The next two do the same across layers. Going through the layers by
  // number would let layer 3 copy layer 10 before its blur, or blur layer 3 before layer 10 has
  // copied it.
  const Case cases[] = {
      {"slot 1 sees slot 0", "    call sp_bitblt(3, 1, 1, 2, 2, 4, 0, 0, 0)\n    call sp_boxblur(3, 3, 1, 0, 1, 1)\n"},
      {"slots replay in slot order", "    call sp_boxblur(3, 3, 1, 0, 1, 1)\n    call sp_bitblt(3, 1, 1, 2, 2, 4, 0, 0, 0)\n"},
      {"layer 10 blurred, then copied by layer 3",
       "    call sp_gaussianblur(10, 10, 2, 0)\n    call sp_bitblt(3, 0, 0, 4, 4, 10, 0, 0, 0)\n"},
      {"layer 3 copies, then layer 10 blurs what it had",
       "    call sp_bitblt(10, 0, 0, 4, 4, 3, 0, 0, 0)\n    call sp_boxblur(3, 3, 2, 2, 1, 0)\n"},
      {"the alpha copy replays as itself", "    call sp_alpha_copy(3, 4, 100, 2)\n"},
      {"channels and deletes",
       "    call sp_channel_copy(3, 0, 0, 4, 4, 3, 4, 0, 0, 1, 4)\n    call sp_delete_no_alpha(3, 0, 0, 4, 4, 5)\n"},
  };
  for (const Case& c : cases) {
    // Each case begins with empty layers and nothing remembered, then loads its own three
    // pictures.
    for (int n : {3, 4, 10}) Call(AdvCmdSpCls, {n});
    base_.clear();
    Picture(3, 4, 4, Pattern(1));
    Picture(4, 4, 4, Pattern(2));
    Picture(10, 4, 4, Pattern(3));
    Run(c.script);
    const Pixels l3 = Get(3), l10 = Get(10);
    // If the operation had done nothing, the comparison after the restore would pass without
    // proving anything.
    EXPECT_NE(l3, Pattern(1)) << c.what << ": the operation changed the picture";
    Restore();
    EXPECT_EQ(Get(3), l3) << c.what;
    EXPECT_EQ(Get(10), l10) << c.what;
    // 10 is the kind of a Gaussian blur and 11 that of an alpha copy. The only Gaussian blur in
    // these scripts is on layer 10, so layer 3 must not hold a 10.
    for (const ImageOp& op : L(3).ImageOps) EXPECT_NE(op.dwKind, 10u) << c.what << ": no alpha copy as a blur";
  }
}

TEST_F(ImageOps, ANewKindReplacesTheOldOneAndTheChildLinkStays) {
  Picture(3, 4, 4, Pattern(1));
  Picture(4, 4, 4, Pattern(2));
  Run("    call sp_set_child(3, 4, 0, 0, 0)\n"
      "    call sp_bitblt(3, 0, 0, 2, 2, 4, 0, 0, 0)\n"
      "    call sp_boxblur(3, 3, 1, 1, 1, 0)\n");
  // The slot's kind is replaced and not merged: 5 | 2 would be 7, the kind of sp_delete_no_alpha.
  // The child link is a separate bit in the same word and survives the new operation.
  EXPECT_EQ(L(3).ImageOps[0].dwKind, kImageOpChildLink | 5u) << "5 over 2 is 5, not 7";
  Restore();
  // A slot remembers one operation, so the blit it held before does not come back with the
  // restore.
  EXPECT_EQ(Get(3), Blurred(Pattern(1), 4, 4, 1, 1, 1)) << "replayed as a blur alone, no delete";
}

TEST_F(ImageOps, TheCounterGoesOnFromTheLargestRestoredStamp) {
  Picture(3, 4, 4, Pattern(1));
  Run("    call sp_boxblur(3, 3, 1, 1, 1, 0)\n    call sp_boxblur(3, 3, 1, 1, 1, 3)\n");
  const uint32_t last = L(3).ImageOps[3].dwStamp;
  Restore();
  // Restore sets the counter to 0, and the replay must raise it to the largest stamp it meets.
  // Otherwise the next command would get a low stamp and be replayed before the older slots.
  EXPECT_EQ(ctx->imageOps.dwLastStamp, last);
  Run("    call sp_delete_no_alpha(3, 0, 0, 1, 1, 1)\n");
  EXPECT_EQ(L(3).ImageOps[1].dwStamp, last + 1);
}

TEST_F(ImageOps, MasksCutTheAlphaAndReplayWithTheNameTheyHad) {
  // Grey masks: A keeps the left half, B the right half.
  std::vector<uint8_t> a(16), b(16);
  // i % 4 is the column, so columns 0 and 1 form the left half.
  for (int i = 0; i < 16; ++i) {
    a[i] = (i % 4) < 2 ? 255 : 0;
    b[i] = (i % 4) < 2 ? 0 : 255;
  }
  Write("MASKA.tga", graphics_test::Tga(4, 4, 8, a));
  Write("MASKB.tga", graphics_test::Tga(4, 4, 8, b));
  Picture(3, 4, 4, Pixels(16, 0xFF204060));
  // The variable is changed to the other mask after the command. The slot must therefore hold its
  // own copy of the name; reading the variable again at the restore would keep the right half.
  Run("    call string(0) -> r1\n"
      "    call strcat(r1, \"maska\")\n"
      "    call sp_set_mask(3, 0, 0, 4, 4, r1, 0, 0, 0)\n"
      "    call strcpy(r1, \"maskb\", -1)\n");
  EXPECT_EQ(L(3).ImageOps[0].dwKind, 4u);
  EXPECT_STREQ(AdvStringVariableGet(ctx, static_cast<uint32_t>(R(1))), "maskb");
  const Pixels live = Get(3);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(live[i] >> 24, (i % 4) < 2 ? 0xFFu : 0u) << i;
  Restore();
  EXPECT_EQ(Get(3), live) << "the name captured when the command ran";
}

TEST_F(ImageOps, AMissingMaskFailsAndKeepsThePixelsAndTheSlot) {
  ExpectError("mask not found [NOMASK.tga]");
  Picture(3, 4, 4, Pattern(1));
  Run("    call string(0) -> r1\n    call strcat(r1, \"NOMASK\")\n");
  // The command fails, yet its slot is recorded, unlike after a range error: the operation is
  // noted before the mask is loaded.
  EXPECT_EQ(Call(AdvCmdSpSetMask, {3, 0, 0, 4, 4, static_cast<int32_t>(0x10000000), 0, 0, 2}), 0);
  EXPECT_EQ(Get(3), Pattern(1));
  EXPECT_EQ(L(3).ImageOps[2].dwKind, 4u);
  EXPECT_STREQ(L(3).ImageOps[2].szName, "NOMASK");
  Restore();
  EXPECT_EQ(Get(3), Pattern(1)) << "the replay tries again and fails the same way";
}

TEST_F(ImageOps, FilesMixAndCopyFromTheirPictures) {
  Write("over.png", graphics_test::Png(8, 8, 0x80FF0000));
  Picture(3, 4, 4, Pixels(16, 0xFF0000FF));
  // The mix blends a 2 x 2 area at (1, 1), and the file blit then copies one pixel to (0, 0). They
  // use slots 0 and 1, so both are replayed.
  Run("    call sp_mix_file_to_sprite(3, 1, 1, 2, 2, f\"over\", 0, 0, 0)\n"
      "    call sp_bitblt_file(3, 0, 0, 1, 1, f\"over\", 0, 0, 1)\n");
  const Pixels live = Get(3);
  EXPECT_EQ(live[0], 0x80FF0000u) << "copied whole";
  // Index 5 is (1, 1). With alpha 0x80 the red becomes 255 * 128 / 255 = 128 = 0x80, the blue
  // keeps 127 = 0x7F, and the picture stays opaque. The plain copy above takes over the source's
  // alpha instead.
  EXPECT_EQ(live[5], 0xFF80007Fu) << "half red over blue";
  EXPECT_EQ(live[15], 0xFF0000FFu);
  Restore();
  EXPECT_EQ(Get(3), live);
}

TEST_F(ImageOps, InfoSpritesChangeNothing) {
  ctx->words.dwSceneSkip = 1;
  Run("    call sp_create(3, f\"#FF102030\", 0, 0, 4, 4)\n");
  ctx->words.dwSceneSkip = 0;
  // The layer does have a sprite, so the command does not take the path for an empty layer: it
  // records and logs as usual and finds no pixels to change.
  ASSERT_NE(Sprite(3), 0u);
  Run("    call sp_boxblur(3, 3, 1, 1, 1, 0)\n");
  EXPECT_EQ(L(3).ImageOps[0].dwKind, 5u);
  EXPECT_TRUE(Logged("sp_boxblur  3, 3, 1, 1, 1", 10));
  EXPECT_EQ(VelSpriteLock(Sprite(3), nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace imageop_test
