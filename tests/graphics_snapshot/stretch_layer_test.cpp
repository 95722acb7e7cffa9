// stretch_layer: the slot it records, its range check before any layer is read, the skip that
// records without stretching, and the same pixels after a save point is taken and restored.
#include "graphics/image_op.h"
#include "graphics/layer_stretch.h"
#include "tests/graphics_snapshot/snapshot_fixture.h"

namespace snapshot_test {
namespace {

using StretchLayer = SnapshotTest;
using Pixels = std::vector<uint32_t>;

// Returns a copy, so later drawing cannot change it. A failed lock gives an empty vector, and two
// empty vectors compare equal, so tests check the size where that could hide a failure.
Pixels Get(VelHandle s) {
  int w = 0, hh = 0;
  const uint32_t* p = VelSpriteLock(s, &w, &hh);
  return p ? Pixels(p, p + static_cast<size_t>(w) * hh) : Pixels();
}

// The 2x nearest stretch of a w x h picture.
Pixels Doubled(const Pixels& src, int w, int hh) {
  // Twice the width times twice the height: 8 x 6 gives 16 x 12, or 192 pixels. Integer division
  // picks the source, so output (5, 3) reads source (2, 1).
  Pixels out(static_cast<size_t>(4) * w * hh);
  for (int y = 0; y < 2 * hh; ++y)
    for (int x = 0; x < 2 * w; ++x) out[static_cast<size_t>(y) * 2 * w + x] = src[static_cast<size_t>(y / 2) * w + x / 2];
  return out;
}

// Layer 6 is 16 x 12, exactly double the 8 x 6 picture on layer 5, and starts opaque black so that
// a stretch shows.
constexpr const char* kTwoLayers =
    "    call sp_set_ex(f\"chara\", 5, 0, 0, 0)\n"
    "    call sp_create(6, f\"#FF000000\", 0, 0, 16, 12)\n";

TEST_F(StretchLayer, ANearestStretchRecordsSlotZeroAndDoublesThePixels) {
  WritePattern("chara", 8, 6, 0xFF);
  // The slot is filled with stale values before the script runs, so the checks below can tell the
  // words the stretch overwrites from those it leaves.
  ImageOp& slot = L(6).ImageOps[0];
  slot.dwKind = kImageOpChildLink | kImageOpMask;  // an older kind under a child link
  slot.dwChannel = 3;
  slot.nSx = slot.nW = 9;
  std::memcpy(slot.szName, "OLD", 4);
  Run(std::string(kTwoLayers) + "    call stretch_layer(6, 5, 1)\n");
  const Pixels src = Get(Sprite(5));
  ASSERT_EQ(src.size(), 48u);
  EXPECT_EQ(Get(Sprite(6)), Doubled(src, 8, 6));
  EXPECT_EQ(slot.dwKind, kImageOpChildLink | kImageOpStretch) << "the kind replaced, the link kept";
  EXPECT_EQ(slot.dwSource, 5u);
  // nDx holds the destination layer and nDy the command's last argument, here 1 for nearest.
  EXPECT_EQ(slot.nDx, 6);
  EXPECT_EQ(slot.nDy, 1);
  EXPECT_EQ((std::vector<int32_t>{slot.nSx, slot.nSy, slot.nW, slot.nH}), (std::vector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(slot.szName[0], 0);
  EXPECT_EQ(slot.dwChannel, 3u) << "a word the stretch does not use stays";
  EXPECT_NE(L(6).dwFlags & kLayerImageOps, 0u);
  // The slot carries the latest stamp handed out, which marks it as the newest image operation.
  EXPECT_EQ(slot.dwStamp, ctx->imageOps.dwLastStamp);
  EXPECT_EQ(L(5).ImageOps[0].dwKind, 0u) << "the source records nothing";
}

TEST_F(StretchLayer, OutOfRangeLayersAreRefusedBeforeAnyRecordIsRead) {
  WritePattern("chara", 8, 6, 0xFF);
  ExpectError("graph error");
  ExpectError("内部エラー");  // the command fails as every sprite range error does
  Run(kTwoLayers);
  const Pixels before = Get(Sprite(6));
  // A byte copy of the whole layer array, so a stray write to any record shows, not just one to
  // layer 6.
  LayerRecord saved[kLayerCount];
  std::memcpy(saved, ctx->layers, sizeof saved);
  // The cases are a destination far past the end, a negative source, and 128, the first number
  // past the last layer.
  for (const char* call : {"stretch_layer(200, 0, 0)", "stretch_layer(6, -1, 0)", "stretch_layer(128, 5, 1)"}) {
    // Cleared for each call, so a message left by an earlier case cannot satisfy the check.
    ClearLogs();
    Run(std::string("    call ") + call + "\n");
    EXPECT_TRUE(Logged("graph error : 範囲外の値を指定しています。no = ", 0)) << call;
  }
  EXPECT_EQ(std::memcmp(saved, ctx->layers, sizeof saved), 0) << "every layer untouched";
  EXPECT_EQ(Get(Sprite(6)), before);
}

TEST_F(StretchLayer, ALayerWithoutAPictureDoesNothing) {
  WritePattern("chara", 8, 6, 0xFF);
  // Layer 7 is an empty destination and layer 9 an empty source; either one missing must leave no
  // record.
  Run("    call sp_set_ex(f\"chara\", 5, 0, 0, 0)\n"
      "    call stretch_layer(7, 5, 1)\n"
      "    call stretch_layer(5, 9, 1)\n");
  EXPECT_EQ(L(7).ImageOps[0].dwKind, 0u);
  EXPECT_EQ(L(5).ImageOps[0].dwKind, 0u);
  EXPECT_EQ(L(5).dwFlags & kLayerImageOps, 0u);
}

TEST_F(StretchLayer, AForcedSkipRecordsButDoesNotStretch) {
  WritePattern("chara", 8, 6, 0xFF);
  Run(kTwoLayers);
  const Pixels before = Get(Sprite(6));
  // Set only after the scene is built, so the skip affects nothing but the stretch.
  ctx->words.dwSceneSkip = 1;
  Run("    call stretch_layer(6, 5, 1)\n");
  ctx->words.dwSceneSkip = 0;
  EXPECT_EQ(L(6).ImageOps[0].dwKind, kImageOpStretch);
  EXPECT_EQ(Get(Sprite(6)), before) << "no pixel changed";
}

TEST_F(StretchLayer, ARestoredSavePointStretchesAgain) {
  WritePattern("chara", 8, 6, 0xFF);
  Run(std::string(kTwoLayers) + "    call stretch_layer(6, 5, 0)\n");
  const Pixels stretched = Get(Sprite(6));
  ASSERT_EQ(stretched.size(), 16u * 12u);
  // Without this, a stretch that drew nothing would still pass the comparison after the restore.
  EXPECT_NE(stretched, Pixels(stretched.size(), 0xFF000000)) << "the bilinear stretch drew";
  TakeResetRestore();
  ASSERT_NE(Sprite(6), 0u);
  EXPECT_EQ(L(6).ImageOps[0].dwKind, kImageOpStretch);
  // Layer 6 is created from a plain colour, so matching pixels mean the recorded stretch was drawn
  // again.
  EXPECT_EQ(Get(Sprite(6)), stretched);
}

TEST_F(StretchLayer, TheReplayChecksTheLayersItReads) {
  WritePattern("chara", 8, 6, 0xFF);
  ExpectError("graph error : 範囲外の値を指定しています。no = 300");
  Run(kTwoLayers);
  // The slot is filled by hand and replayed directly, bypassing the command's own range check. The
  // destination is valid, so only source 300 can cause the refusal.
  ImageOp& slot = L(6).ImageOps[0];
  slot.dwKind = kImageOpStretch;
  slot.dwSource = 300;  // as a damaged save could hold it
  slot.nDx = 6;
  EXPECT_EQ(AdvLayerStretch(ctx, &L(6), 0), 0);
  EXPECT_TRUE(Logged("no = 300", 0));
}

}  // namespace
}  // namespace snapshot_test
