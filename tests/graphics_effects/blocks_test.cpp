// Snapshot blocks 13 and 14 through the real take, check, reset and restore: running effects
// and fx slots come back running, a second take is byte-identical, and the check refuses
// what the writer cannot produce without touching the context.
#include <cstring>
#include <vector>

#include "graphics/effect_snapshot.h"
#include "save/save_context_state.h"
#include "save/save_point.h"
#include "tests/graphics_effects/effects_fixture.h"

namespace effects_test {
namespace {

// Starts effects and fx slots, takes a snapshot, wipes the context and restores it, then compares
// state and bytes. Take and Load share the snapshot held in the save context: Load uses whatever
// the latest Take left there, not the vector that Take returned. Layers must have their pictures
// again before the restore, since fx slots attach to them. The last test skips this path and hands
// hand-made words straight to the two block loaders.
class BlocksTest : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    Files();
    ASSERT_EQ(AdvSaveContextInit(ctx), 1);
    pc_ = ctx->script.runner.dwCodeBase + 12;
  }
  void TearDown() override {
    // The reset ends running effects while the save context still exists.
    AdvScriptReset(ctx);
    AdvSaveContextUninit(ctx);
    EffectTest::TearDown();
  }
  std::vector<uint8_t> Take() {
    EXPECT_EQ(AdvSavePointTake(ctx, pc_), 1);
    const SaveContext& s = ctx->saveContext;
    // A copy of the written bytes, so a first take can still be compared after a second one has
    // been made.
    return std::vector<uint8_t>(s.lpSnapshot, s.lpSnapshot + s.dwCursor);
  }
  // The held snapshot loaded back as a save would be: checked, reset, restored. Layers are
  // not these blocks' business (block 12 brings them back): `layers` get pictures between the
  // reset and the restore.
  int Load(std::initializer_list<int> layers = {}) {
    SaveContext& s = ctx->saveContext;
    // Plays the part of the size read from a save file: the check gets just the bytes that the
    // take wrote.
    s.dwLoadedSize = s.dwCursor;
    SnapshotError why{};
    // The check comes before the reset, so a refused snapshot leaves the running state as it was.
    if (!AdvSnapshotCheck(ctx, s.lpSnapshot, s.dwLoadedSize, &why)) {
      ADD_FAILURE() << why.szWhat;
      return 0;
    }
    AdvScriptReset(ctx);
    PlaceLayers(layers);
    AdvSavePointRestore(ctx);
    return 1;
  }
  void PlaceLayers(std::initializer_list<int> layers) {
    for (int n : layers) Place(n, 0xFF000000u | static_cast<uint32_t>(n), 64, 64);
  }
  uint32_t pc_ = 0;
};

// Follows the list from its head and stops at a negative index, an index past the array or a free
// slot, so a broken link does not lead to a read outside the slots.
int UsedSlots() {
  int n = 0;
  for (int32_t i = FxAreaData.nHead; i >= 0 && i < kFxSlotCount && FxAreaData.slots[i].nState != kFxSlotFree;
       i = FxAreaData.slots[i].nNext)
    ++n;
  return n;
}

TEST_F(BlocksTest, RunningEffectsAndSlotsComeBackAndASecondTakeIsTheSame) {
  PlaceLayers({1, 2, 3});
  ASSERT_EQ(AdvShakeStart(ctx, ShakeArgs{2, 8, kShakeEndless, 3}), 1);
  ASSERT_EQ(AdvSnowStart(ctx, File("snow"), 0, 80, 120), 1);
  ASSERT_EQ(AdvSakuraStart(ctx, File("petals"), 0, -20, 60), 1);
  ASSERT_EQ(AdvRasterStart(ctx, RasterArgs{10, 500, 30, 800}), 1);
  for (int n : {1, 2, 3}) ASSERT_EQ(AdvFxRasterStart(ctx, n, 100 * n, 20, 0), 1);
  const std::vector<uint8_t> first = Take();
  AdvScriptReset(ctx);
  EXPECT_EQ(SpritesNow(), 0);
  // Without this, the snow line logged by the first start would satisfy the check below even if
  // the restore started nothing.
  ClearLogs();
  ASSERT_EQ(Load({1, 2, 3}), 1);
  EXPECT_TRUE(Logged("snow SNOW, 0, 80, 120", 10)) << "snow falls again";
  EXPECT_EQ(E().nShakeState, kEffectRunning);
  EXPECT_EQ(E().nSnowState, kEffectRunning);
  EXPECT_EQ(E().nSakuraState, kEffectRunning);
  EXPECT_EQ(E().nRasterState, kEffectRunning);
  EXPECT_EQ(E().dwActive, kEffectShake | kEffectSnow | kEffectSakura | kEffectRaster);
  EXPECT_EQ(VelGetFxEffectState(nullptr, VEL_FX_MASK_ANY), 1);
  EXPECT_EQ(UsedSlots(), 3);
  // Layers 1, 2 and 3 were started in that order and the newest stands at the head; a restore that
  // simply started them from head to tail would turn the list round.
  EXPECT_EQ(FxAreaData.slots[FxAreaData.nHead].dwLayer, 3u) << "the list keeps its order";
  // Three layer pictures, 255 sprites for the snow and 127 for the petals. The sprite numbers do
  // not follow the 120 and 60 asked for; they are one below the counts 256 and 128 that the check
  // refuses.
  EXPECT_EQ(SpritesNow(), 3 + 255 + 127);
  EXPECT_EQ(Take(), first);
}

TEST_F(BlocksTest, EightSlotsRoundTripStoppingOnesAreDroppedAndFadingEffectsAreNotKept) {
  PlaceLayers({0, 1, 2, 3, 4, 5, 6, 7});
  for (int n = 0; n < 8; ++n) ASSERT_EQ(AdvFxRasterStart(ctx, n, 10 + n, 5, 100), 1);
  ASSERT_EQ(AdvSnowStart(ctx, File("snow"), 0, 1, 3), 1);
  ASSERT_EQ(Call(AdvCmdEffectStop, {4, 500}), 1);
  const std::vector<uint8_t> first = Take();
  ASSERT_EQ(Load({0, 1, 2, 3, 4, 5, 6, 7}), 1) << "block 15 reads right after the eighth entry's terminator";
  EXPECT_EQ(UsedSlots(), 8);
  EXPECT_EQ(E().dwActive, 0u) << "a fading snow is not saved";
  EXPECT_EQ(Take(), first);
  ASSERT_EQ(Call(AdvCmdFxRasterStop, {5, 100}), 1);
  // Taken while layer 5 is still fading out. The returned bytes are not needed, but the call
  // replaces the held snapshot that the next Load reads, which gives 8 - 1 = 7 slots.
  Take();
  ASSERT_EQ(Load({0, 1, 2, 3, 4, 5, 6, 7}), 1);
  EXPECT_EQ(UsedSlots(), 7) << "the stopping slot is dropped";
  EXPECT_EQ(ctx->layers[5].lpFx, nullptr);
}

TEST_F(BlocksTest, AFullIntStackSurvivesAndARestoredFiniteShakeHoldsAtTheSavePoint) {
  // The stack is filled to its last place, so a restore that pushed even one value too many would
  // log an overflow.
  for (int i = 0; i < kIntStackSize; ++i) AdvStackPush(ctx, i * 3);
  ASSERT_EQ(AdvShakeStart(ctx, ShakeArgs{0, 5, 800, 2}), 1);
  ASSERT_EQ(AdvRasterStart(ctx, RasterArgs{0, 100, 10, 0}), 1);
  Take();
  AdvScriptReset(ctx);
  // Moved away from the save point so that the last check proves the restore has set the program
  // counter back.
  ctx->script.runner.dwPc = pc_ + 40;  // where a load command would be
  ASSERT_EQ(Load(), 1);
  EXPECT_FALSE(Logged("stack over"));
  ASSERT_EQ(ctx->script.nIntStackCount, kIntStackSize);
  for (int i = 0; i < kIntStackSize; ++i) ASSERT_EQ(ctx->script.IntStack[i], i * 3) << i;
  EXPECT_EQ(E().nShakeState, kEffectRunning);
  ASSERT_EQ(ctx->script.runner.nScriptPointDepth, 1);
  EXPECT_EQ(ctx->script.runner.dwScriptPoints[0], pc_) << "parked at the save point";
  EXPECT_EQ(ctx->script.runner.dwPc, pc_);
}

TEST_F(BlocksTest, TheCheckRefusesWhatTheWriterCannotProduceAndTouchesNothing) {
  const uint32_t snow = File("snow");
  struct Case {
    const char* what;
    std::vector<uint32_t> b13;
    std::vector<uint32_t> b14;
  } cases[] = {
      {"a flash bit", {0x2}, {0xFFFFFFFF}},
      {"an unknown bit", {0x20}, {0xFFFFFFFF}},
      {"snow count 0", {0x4, snow, 0, 0, 5}, {0xFFFFFFFF}},
      {"snow count 256", {0x4, snow, 0, 256, 5}, {0xFFFFFFFF}},
      {"snow wind 0", {0x4, snow, 0, 10, 0}, {0xFFFFFFFF}},
      {"snow wind 513", {0x4, snow, 0, 10, 513}, {0xFFFFFFFF}},
      {"sakura count 128", {0x8, snow, 0, 128, 0}, {0xFFFFFFFF}},
      {"sakura wind -513", {0x8, snow, 0, 5, static_cast<uint32_t>(-513)}, {0xFFFFFFFF}},
      {"a file word past File.dat", {0x4, 900, 0, 10, 5}, {0xFFFFFFFF}},
      {"a cut shake", {0x1, 0, 5}, {}},
      {"an fx state 3", {0}, {3, 0xFFFFFFFF}},
      {"an fx layer 128", {0}, {1, 128, 0, 1, 2, 3, 0xFFFFFFFF}},
      {"an fx sub kind 1", {0}, {1, 4, 1, 0xFFFFFFFF}},
      {"nine fx entries", {0}, {2, 2, 2, 2, 2, 2, 2, 2, 2, 0xFFFFFFFF}},
      {"no terminator", {0}, {2, 2}},
  };
  PlaceLayers({4});
  // With a slot and a shake running, a loader that cleared or overwrote state before refusing
  // would show up in the comparisons.
  ASSERT_EQ(AdvFxRasterStart(ctx, 4, 1, 1, 1), 1);
  ASSERT_EQ(AdvShakeStart(ctx, ShakeArgs{0, 3, kShakeEndless, 0}), 1);
  const ScreenEffectState before = E();
  const FxArea fx_before = FxAreaData;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes;
    // Words go out low byte first: 513, or 0x201, becomes 1, 2, 0, 0.
    for (uint32_t w : c.b13)
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(w >> (8 * k)));
    // Splits the buffer so that each reader ends with its own block. A cut shake then runs out of
    // bytes and cannot borrow words from block 14.
    const size_t b14_at = bytes.size();
    for (uint32_t w : c.b14)
      for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(w >> (8 * k)));
    platform::ByteReader r13(bytes.data(), b14_at);
    platform::ByteReader r14(bytes.data() + b14_at, bytes.size() - b14_at);
    const bool ok13 = AdvEffectLoad(r13, ctx, true);
    const bool ok14 = AdvFxLoad(r14, ctx, true);
    // A case spoils one block and the other may pass, so one refusal is enough. Both loaders have
    // run by now, so the comparisons cover the two of them.
    EXPECT_FALSE(ok13 && ok14);
    EXPECT_EQ(std::memcmp(&E(), &before, sizeof before), 0);
    EXPECT_EQ(std::memcmp(&FxAreaData, &fx_before, sizeof fx_before), 0);
  }
  // The string reference is a file word too.
  std::vector<uint8_t> ok{8, 0, 0, 0};
  // Far above the 900 refused earlier, yet accepted in the file's place. The wind of 0 is fine for
  // sakura, though snow refuses it.
  for (uint32_t w : {0x10000003u, 0u, 5u, 0u})
    for (int k = 0; k < 4; ++k) ok.push_back(static_cast<uint8_t>(w >> (8 * k)));
  platform::ByteReader r(ok.data(), ok.size());
  EXPECT_TRUE(AdvEffectLoad(r, ctx, false));
}

}  // namespace
}  // namespace effects_test
