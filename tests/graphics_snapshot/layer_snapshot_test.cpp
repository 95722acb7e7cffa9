// The layer block of a save point: a scene taken, reset and restored composes the same frame;
// the bytes it stores; filters, shakes and texts brought back; what the check refuses.
#include "tests/graphics_snapshot/snapshot_fixture.h"

#include <cmath>
#include <filesystem>

#include "graphics/anime.h"
#include "tests/save_points/save_fixture.h"
#include "tools/ani/ani_asm.h"

namespace snapshot_test {
namespace {

using save_test::BlockOffset;
using sprites_test::kH;
using sprites_test::kT0;
using sprites_test::kW;

// The scene of the round trip: a background with a caption, a character with alpha moved,
// scaled, turned, half transparent and filtered, a child linked to it, a clipped colour
// picture, a text on an empty layer, a hidden layer and a graphic.dat preset placed after a
// raised priority base.
const char* const kScene = R"(
.file bg "bg"
.file chara "chara"
.file child "#FFFFFF00"
.file tile "#FF336699"
.file red "#FFFF0000"
.file alias "alias"
.text caption "Caption"
.text on_bg "BG"
    call sp_set_ex(bg, 0, 0, 0, 0)
    call sp_text(0, on_bg, 40, 30, 0)
    call sp_set_ex(chara, 5, 300, 100, 0)
    call sp_set_pos_move(5, 20, 10, 0)
    call sp_set_scale(5, 125)
    call sp_set_rotate(5, 0, 0, 30)
    call sp_set_alpha(5, 0x80)
    call set_filter(5, 3)
    call set_filter(5, 6)
    call sp_create(6, child, 0, 0, 40, 40)
    call sp_set_child(5, 6, 10, 10, 0)
    call sp_create(10, tile, 700, 400, 200, 100)
    call sp_set_rect(10, 10, 10, 150, 80)
    call sp_text(20, caption, 100, 600, 0)
    call sp_create(12, red, 100, 100, 50, 50)
    call sp_hide(12)
    call set_priority(1)
    call sp_set_ex(alias, 15, 500, 200, 0)
    call run_no_wait
)";

class LayerSnapshot : public SnapshotTest {
 protected:
  void Scene() {
    WritePattern("bg", kW, kH, 0xFF);
    WritePattern("chara", 200, 300, 0xC0);
    WritePattern("pict", 120, 80, 0xFF);
    Presets("alias file=pict mode=1 x=30 y=40\n");
    Run(kScene);
    Frame();
  }
  size_t Block12() const { return BlockOffset(12, ctx->saveContext.dwThumbBytes); }
  // Where layer n's reference sits in block bytes, walking the saved layers before it.
  static size_t LayerAt(const std::vector<uint8_t>& b, int n) {
    size_t at = kLayersAt;
    for (int i = 0; i < n; ++i) {
      const uint32_t ref = Word(b, at);
      if (ref == 0) {
        at += 4;
        continue;
      }
      size_t p = at + kTextsAt;
      const uint32_t count = Word(b, p);
      p += 4;
      for (uint32_t t = 0; t < count; ++t) p += 36 + Word(b, p + 32);
      if (ref & 0x10000000u) p += 32;
      at = p;
    }
    return at;
  }
};

TEST_F(LayerSnapshot, ARestoredSceneComposesTheSameFrame) {
  Scene();
  ASSERT_NE(Obj(15), nullptr);
  EXPECT_EQ(Info(Sprite(15)).dwWord[18], 2u) << "the preset's render mode";
  const std::vector<uint32_t> before = Screen();
  const std::vector<uint8_t> block = Block();
  const int live = AdvGraphObjectLiveCount();

  TakeResetRestore();
  EXPECT_TRUE(reset_screen_ != before) << "the reset emptied the stage";
  EXPECT_EQ(AdvGraphObjectLiveCount(), live);
  Frame();
  const std::vector<uint32_t> after = Screen();
  size_t differ = 0;
  for (size_t i = 0; i < before.size(); ++i) differ += before[i] != after[i];
  EXPECT_EQ(differ, 0u) << "pixels that differ after the restore";
  Shot("layer_snapshot_after.png");

  EXPECT_EQ(Info(Sprite(12)).dwWord[0], 0u) << "the hidden layer stays hidden";
  EXPECT_EQ(ctx->words.nSpritePriorityBase, 134);
  // The text picture is remade as a colour picture: VEL's kind word is the one change.
  std::vector<uint8_t> again = Block();
  ASSERT_EQ(again.size(), block.size());
  const size_t kind = LayerAt(block, 20) + kInfoAt + 27 * 4;
  EXPECT_EQ(Word(block, kind), static_cast<uint32_t>(VEL_SPRITE_TEXT));
  EXPECT_EQ(Word(again, kind), static_cast<uint32_t>(VEL_SPRITE_COLOR));
  PutWord(again, kind, VEL_SPRITE_TEXT);
  EXPECT_TRUE(again == block) << "a second take stores the same block";
}

TEST_F(LayerSnapshot, TheBytesOfEmptyAndTextLayers) {
  EXPECT_EQ(Block().size(), 128u + 64 * 4) << "every layer empty";
  Run("    call sp_text(3, \"ABCD\", 7, 9, 0)\n"
      "    call sp_create(70, f\"#FF00FF00\", 0, 0, 8, 8)\n"
      "    call run_no_wait\n");
  const VelHandle original = Sprite(3);
  const int w = VelSpriteGetWidth(original), hh = VelSpriteGetHeight(original);
  std::vector<uint32_t> pixels(VelSpriteLock(original, nullptr, nullptr),
                               VelSpriteLock(original, nullptr, nullptr) + static_cast<size_t>(w) * hh);
  VelSpriteUnlock(original);

  const std::vector<uint8_t> b = Block();
  const size_t at = kLayersAt + 3 * 4;
  EXPECT_EQ(Word(b, at), 0x10000000u);
  EXPECT_EQ(Word(b, at + kTextsAt), 1u) << "one text";
  EXPECT_EQ(Word(b, at + kTextsAt + 4), 1u) << "kind: sp_text";
  EXPECT_EQ(Word(b, at + kTextsAt + 4 + 32), 4u) << "its length";
  EXPECT_EQ(std::memcmp(b.data() + at + kTextsAt + 40, "ABCD", 4), 0);
  char name[33] = {};
  std::memcpy(name, b.data() + at + kTextsAt + 44, 32);
  EXPECT_STREQ(name, "#00000000");
  EXPECT_EQ(b.size(), 128u + 64 * 4 + (kTextsAt - 4) + 44 + 32) << "layer 70 is not saved";

  TakeResetRestore();
  EXPECT_EQ(Obj(70), nullptr) << "layers 64..127 come back empty";
  ASSERT_NE(Sprite(3), 0u);
  EXPECT_EQ(VelSpriteGetWidth(Sprite(3)), w);
  EXPECT_EQ(VelSpriteGetHeight(Sprite(3)), hh);
  const uint32_t* now = VelSpriteLock(Sprite(3), nullptr, nullptr);
  ASSERT_NE(now, nullptr);
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), now)) << "transparent, the text at (0, 0)";
  EXPECT_EQ(now[static_cast<size_t>(w) * (hh - 1) + w - 1] >> 24, 0u);
  VelSpriteUnlock(Sprite(3));
  ASSERT_EQ(L(3).VecTagTextPtr->size(), 1u);
  EXPECT_EQ(std::string(L(3).VecTagTextPtr->at(0).szText, 4), "ABCD");
}

TEST_F(LayerSnapshot, APictureATransitionTakesAwayIsSavedEmpty) {
  Run("    call sp_create(4, f\"#FF00FF00\", 0, 0, 8, 8)\n"
      "    call run_no_wait\n"
      "    call sp_cls_transition(4, 0, 1000)\n"
      "    call run_no_wait\n");
  ASSERT_EQ(L(4).nTransState, static_cast<uint32_t>(kLayerTransRemove));
  EXPECT_EQ(Word(Block(), kLayersAt + 4 * 4), 0u);
}

// The filter flags are replayed in increasing order even when VEL's own words were lost.
TEST_F(LayerSnapshot, FiltersComeBackAsTheirOptions) {
  WritePattern("chara", 64, 64, 0xFF);
  Run("    call sp_set_ex(f\"chara\", 5, 0, 0, 0)\n"
      "    call set_filter(5, 3)\n"
      "    call set_filter(5, 6)\n"
      "    call run_no_wait\n");
  const VelSpriteInfo saved = Info(Sprite(5));
  EXPECT_NE(saved.dwWord[25], 0u);
  EXPECT_NE(saved.dwWord[26], 0u);
  ASSERT_EQ(AdvSavePointTake(ctx, ctx->script.runner.dwPc), 1);
  std::vector<uint8_t> b(ctx->saveContext.lpSnapshot, ctx->saveContext.lpSnapshot + ctx->saveContext.dwCursor);
  const size_t layer = Block12() + kLayersAt + 5 * 4;
  PutWord(b, layer + kInfoAt + 25 * 4, 0);
  PutWord(b, layer + kInfoAt + 26 * 4, 0);
  std::memcpy(ctx->saveContext.lpSnapshot, b.data(), b.size());
  ctx->saveContext.dwLoadedSize = static_cast<uint32_t>(b.size());
  ASSERT_EQ(AdvSavePointLoad(ctx), 1);
  const VelSpriteInfo back = Info(Sprite(5));
  EXPECT_EQ(back.dwWord[25], saved.dwWord[25]) << "option 3";
  EXPECT_EQ(back.dwWord[26], saved.dwWord[26]) << "option 6";
  EXPECT_EQ(L(5).dwFlags & 0x7FFF, (1u << 3) | (1u << 6));
}

TEST_F(LayerSnapshot, ShakesRunOutOnTheClockTheyComeBackTo) {
  struct Case {
    const char* name;
    int32_t time;       // sp_set_shake's time (-1: endless)
    int64_t restore_at;  // ms after the shake began
    bool at_first;       // still shaking after the first update
    bool later;          // still shaking 1400 ms later
  } cases[] = {
      {"endless", -1, 5000, true, true},
      {"2000 ms, restored after 2500", 2000, 2500, false, false},
      {"2000 ms, restored after 500", 2000, 500, true, true},
      {"start ahead of the clock", 2000, -10000, false, false},
  };
  WritePattern("chara", 64, 64, 0xFF);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetNow(kT0);
    char src[200];
    std::snprintf(src, sizeof src,
                  "    call sp_set_ex(f\"chara\", 5, 0, 0, 0)\n"
                  "    call sp_set_shake(5, 2, 8, %d)\n"
                  "    call run_no_wait\n",
                  c.time);
    Run(src);
    ASSERT_NE(L(5).dwFlags & kLayerShake, 0u);
    ASSERT_EQ(AdvSavePointTake(ctx, ctx->script.runner.dwPc), 1);
    SetNow(static_cast<uint32_t>(static_cast<int64_t>(kT0) + c.restore_at));
    ctx->saveContext.dwLoadedSize = ctx->saveContext.dwCursor;
    ASSERT_EQ(AdvSavePointLoad(ctx), 1);
    if (c.time == -1) {
      EXPECT_EQ(L(5).dwShakeStart, VeltimeGetTime()) << "restarts now";
    }
    Frame();
    EXPECT_EQ((L(5).dwFlags & kLayerShake) != 0, c.at_first);
    SetNow(VeltimeGetTime() + 1400);
    Frame();
    EXPECT_EQ((L(5).dwFlags & kLayerShake) != 0, c.later);
    if (c.time == 2000 && c.restore_at == 500) {
      SetNow(VeltimeGetTime() + 200);
      Frame();
      EXPECT_EQ(L(5).dwFlags & kLayerShake, 0u) << "1500 ms more, then it ends";
    }
  }
}

// One valid snapshot with a text picture, a colour picture and a child link, mutated: each
// mutation is refused in block 12 and leaves the engine as it was.
TEST_F(LayerSnapshot, TheCheckRefusesWhatTheWriterCannotProduce) {
  WritePattern("chara", 64, 64, 0xFF);
  Run("    call sp_text(2, \"Hi\", 0, 0, 0)\n"
      "    call sp_set_ex(f\"chara\", 5, 0, 0, 0)\n"
      "    call sp_create(6, f\"#FF00FF00\", 0, 0, 8, 8)\n"
      "    call sp_set_child(5, 6, 0, 0, 3)\n"
      "    call run_no_wait\n");
  ASSERT_EQ(AdvSavePointTake(ctx, ctx->script.runner.dwPc), 1);
  const std::vector<uint8_t> valid(ctx->saveContext.lpSnapshot,
                                   ctx->saveContext.lpSnapshot + ctx->saveContext.dwCursor);
  const size_t b12 = Block12();
  const std::vector<uint8_t> block = Block();
  const size_t text_layer = b12 + LayerAt(block, 2), link_layer = b12 + LayerAt(block, 5);
  const size_t colour_layer = b12 + LayerAt(block, 6);
  const size_t link = link_layer + kSlotsAt + 3 * 80;
  struct Case {
    const char* name;
    size_t at;  // word to replace (0: none)
    uint32_t value;
    size_t cut;  // snapshot cut to this size (0: none)
  } cases[] = {
      {"a text over 260 bytes", text_layer + kTextsAt + 4 + 32, 261, 0},
      {"a text count beyond the bytes", text_layer + kTextsAt, 0x01000000, 0},
      {"a face slot layer 128", b12 + 16, 128, 0},
      {"a child link to layer 128", link + 4, 128, 0},
      {"a child link to itself", link + 4, 5, 0},
      {"a colour picture 0 wide", colour_layer + kInfoAt + 7 * 4, 0, 0},
      {"a colour picture 8193 high", colour_layer + kInfoAt + 8 * 4, 8193, 0},
      {"a text picture 9000 wide", text_layer + kInfoAt + 7 * 4, 9000, 0},
      {"cut inside block A", 0, 0, link_layer + kBlockAAt + 10},
      {"cut inside a text", 0, 0, text_layer + kTextsAt + 4 + 38},
      {"cut inside a name", 0, 0, text_layer + kTextsAt + 4 + 38 + 20},
  };
  ExpectError("load error");
  ExpectError("snapshot block");
  ExpectError("error layerEx over string count=0");
  ctx->saveContext.dwLoadedSize = static_cast<uint32_t>(valid.size());
  std::vector<uint8_t> before(sizeof(EngineContext));
  std::memcpy(before.data(), ctx, sizeof(EngineContext));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bad = valid;
    if (c.at) PutWord(bad, c.at, c.value);
    if (c.cut) bad.resize(c.cut);
    SnapshotError why{};
    EXPECT_EQ(AdvSnapshotCheck(ctx, bad.data(), bad.size(), &why), 0);
    EXPECT_EQ(why.nBlock, 12) << why.szWhat;
    std::memcpy(ctx->saveContext.lpSnapshot, bad.data(), bad.size());
    ctx->saveContext.dwLoadedSize = static_cast<uint32_t>(bad.size());
    EXPECT_EQ(AdvSavePointLoad(ctx), 0);
    std::memcpy(ctx->saveContext.lpSnapshot, valid.data(), valid.size());
    ctx->saveContext.dwLoadedSize = static_cast<uint32_t>(valid.size());
    const uint8_t* now = reinterpret_cast<const uint8_t*>(ctx);
    size_t first = 0;
    while (first < before.size() && before[first] == now[first]) ++first;
    EXPECT_EQ(first, before.size()) << "the context changed at byte " << first;
  }
  EXPECT_TRUE(Logged("error layerEx over string count=0", 0));
  std::memcpy(ctx->saveContext.lpSnapshot, valid.data(), valid.size());
  ctx->saveContext.dwLoadedSize = static_cast<uint32_t>(valid.size());
  EXPECT_EQ(AdvSavePointLoad(ctx), 1);
  EXPECT_EQ(ctx->layers[5].ImageOps[3].dwSource, 6u);
}

// What a restore mends rather than refuses: a lost picture, a file id past File.dat, a float
// that is not a number, and state a restore finds that no reset cleared.
TEST_F(LayerSnapshot, ARestoreGoesOnPastWhatItCannotBringBack) {
  WritePattern("chara", 64, 64, 0xFF);
  WritePattern("other", 32, 32, 0xFF);
  Run("    call sp_set_ex(f\"chara\", 5, 0, 0, 0)\n"
      "    call sp_set_ex(f\"other\", 7, 0, 0, 0)\n"
      "    call sp_set_ex(f\"other\", 8, 0, 0, 0)\n"
      "    call run_no_wait\n");
  ASSERT_EQ(AdvSavePointTake(ctx, ctx->script.runner.dwPc), 1);
  std::vector<uint8_t> b(ctx->saveContext.lpSnapshot, ctx->saveContext.lpSnapshot + ctx->saveContext.dwCursor);
  const std::vector<uint8_t> block = Block();
  PutWord(b, Block12() + LayerAt(block, 7), 5000);  // a FileId past File.dat
  const float nan = std::nanf("");
  std::memcpy(b.data() + Block12() + LayerAt(block, 8) + kBlockAAt + 68, &nan, 4);  // base scale
  std::filesystem::remove(data_ + "/chara.png");
  ExpectError("sprite load error [CHARA]");
  ExpectError("file id out of range");
  ExpectError("sprite load error []");
  ExpectError("layer 8 base scale not finite");
  std::memcpy(ctx->saveContext.lpSnapshot, b.data(), b.size());
  ctx->saveContext.dwLoadedSize = static_cast<uint32_t>(b.size());
  ASSERT_EQ(AdvSavePointLoad(ctx), 1);
  ASSERT_NE(Obj(5), nullptr) << "the layer keeps its record and object";
  EXPECT_EQ(Sprite(5), 0u);
  ASSERT_NE(Obj(7), nullptr);
  EXPECT_EQ(Sprite(7), 0u);
  ASSERT_NE(Sprite(8), 0u);
  EXPECT_EQ(Obj(8)->a.fBaseScale, 1.0f);
  Frame();

  // A text list that a reset left filled is cleared, so nothing is drawn twice.
  AdvScriptReset(ctx);
  ExpectError("error AdvGraphicLoad: prev VecTagTextPtr");
  L(8).VecTagTextPtr->push_back(TagText{});
  AdvSavePointRestore(ctx);
  EXPECT_TRUE(Logged("error AdvGraphicLoad: prev VecTagTextPtr", 0));
  EXPECT_TRUE(L(8).VecTagTextPtr->empty());

  // Restored again without a reset: the live layers are released first and linked once.
  ExpectError("was not released before the restore");
  const int live = AdvGraphObjectLiveCount();
  AdvSavePointRestore(ctx);
  EXPECT_EQ(AdvGraphObjectLiveCount(), live);
  EXPECT_TRUE(Logged("layer 8 was not released before the restore", 0));
  EXPECT_NE(Sprite(8), 0u);
}

}  // namespace
}  // namespace snapshot_test

namespace snapshot_test {
namespace {

// A program comes back through the record that brought it: the graphic.dat preset found again,
// or, for a name no preset has, the record saved with the layer (sp_set_anime wrote it there).
TEST_F(SnapshotTest, ProgramsComeBackFromTheirRecordAndRun) {
  std::vector<uint8_t> ani;
  std::string error;
  ASSERT_TRUE(ani::Assemble("move 10 0 0 500\nwait forever\n", &ani, &error)) << error;
  Write("drift.ani", ani);
  WritePattern("pict", 32, 32, 0xFF);
  Presets("prog file=pict anime=drift\n");
  Run("    call sp_set_ex(f\"prog\", 5, 0, 0, 0)\n"
      "    call sp_set_ex(f\"pict\", 6, 0, 0, 0)\n"
      "    call sp_set_anime(6, f\"drift\", 0)\n"
      "    call sp_set_ex(f\"pict\", 7, 0, 0, 0)\n"
      "    call run_no_wait\n");
  ASSERT_NE(Obj(5)->hAnime, 0u);
  ASSERT_NE(Obj(6)->hAnime, 0u);
  TakeResetRestore();
  for (int n : {5, 6}) {
    SCOPED_TRACE(n);
    ASSERT_NE(Obj(n)->hAnime, 0u);
    EXPECT_NE(AdvAnimeStateGet(Obj(n)->hAnime), static_cast<uint32_t>(kAniStatePaused)) << "started";
  }
  EXPECT_EQ(Obj(7)->hAnime, 0u) << "no program was saved for it";
  EXPECT_STREQ(Obj(6)->rcGraphic.szAnime, "DRIFT");
}


// Face pictures come back with their slots but hidden: the window's next line shows them.
TEST_F(SnapshotTest, FacesComeBackHiddenWithTheirSlots) {
  WritePattern("face", 48, 48, 0xFF);
  Run("    call face_init(2, 50, 100, 600, 1)\n"
      "    call face_set(f\"face\", 2, 0, 0)\n"
      "    call run_no_wait\n");
  ASSERT_NE(Sprite(50), 0u);
  AdvFaceSlotShow(ctx, 1);  // as the window's line shows it
  ASSERT_TRUE(Shown(Sprite(50)));
  const FaceSlot slot = ctx->faceSlots[2];
  TakeResetRestore();
  EXPECT_EQ(std::memcmp(&ctx->faceSlots[2], &slot, sizeof slot), 0);
  EXPECT_EQ(ctx->faceSlots[0].dwLayer, kFaceSlotUnset);
  ASSERT_NE(Sprite(50), 0u);
  EXPECT_FALSE(Shown(Sprite(50)));
  AdvFaceSlotShow(ctx, 1);
  EXPECT_TRUE(Shown(Sprite(50)));
}

}  // namespace
}  // namespace snapshot_test
