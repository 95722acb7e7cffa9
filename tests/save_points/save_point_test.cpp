// Save points through a headless engine: the round trip, the framing, the refusals, the
// overflow and the capture rules of a take.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "save/save_commands.h"
#include "tests/save_points/save_fixture.h"

namespace save_test {
namespace {

// Takes save points from a filled or an empty engine and checks what the snapshot holds, what a
// restore brings back and what a failed take or load leaves alone. The script is mostly labels:
// their offsets serve as save point, thread entry, load-after and return offsets, and the tests
// never run its instructions. FillState and ShowPattern supply the state and the picture, the
// fixture moves the snapshot bytes, and each test then compares bytes, context fields or logged
// lines.
const char* const kScript = R"(
.stamp 0x20240501
.start main
main:
    nop
    nop
here:
    nop
sub_a:
    nop
sub_b:
    nop
thread_entry:
    nop
routine:
    ret
)";

// A screen with something on it, so thumbnails are not all black.
void ShowPattern(EngineContext* ctx) {
  // The sprite covers the whole 1280 x 720 screen. Each pixel mixes its coordinates, for example x
  // = 300, y = 10 gives 0xFF2C0A26, so neighbours differ and a mosaic of the frame cannot look
  // like the plain thumbnail. The picture counts for thumbnails only after the next Present.
  VelHandle s = VelSpriteCreate(ctx->hRenderTarget, 1280, 720, 100);
  uint32_t* px = VelSpriteLock(s, nullptr, nullptr);
  for (int y = 0; y < 720; ++y)
    for (int x = 0; x < 1280; ++x) px[y * 1280 + x] = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x ^ y) & 0xFF);
  VelSpriteUnlock(s);
  VelSpriteViewCtrl(s, 1);
}

// Every block this module owns made non-trivial.
void FillState(SaveTest& t, EngineContext* ctx) {
  ScriptState& s = ctx->script;
  // The values run from negative to positive, so a restore that mishandles the sign shows up. Word
  // 5 becomes 35 - 300 = -265, which the round trip looks for.
  for (int i = 0; i < kUserMemoryWords; ++i) s.UserMemory[i] = i * 7 - 300;
  // The depth has to agree with the three slots filled below, just as nIntStackCount agrees with
  // its three values.
  ctx->callStack.nMemoryStackDepth = 3;
  for (int slot = 0; slot < 3; ++slot)
    for (int w = 0; w < kMemoryStackWords; ++w) ctx->callStack.MemoryStack[slot][w] = slot * 1000 + w;
  ctx->stringVariables.nStringIndex = 5;
  std::strcpy(ctx->stringVariables.szSlots[4], "slot four");
  ctx->words.nSpritePriorityBase = 40;
  ctx->words.dwKeyCancelMask = 0x6;
  ctx->words.dwSaveMarkWords[0] = 11;
  ctx->words.dwSaveMarkWords[1] = 12;
  // Word 509 is what the round trip later finds in dwRestoredHistoryNo instead of in SystemMemory.
  s.SystemMemory[509] = 77;
  s.SystemMemory[511] = 78;
  s.nIntStackCount = 3;
  s.IntStack[0] = 5, s.IntStack[1] = -6, s.IntStack[2] = 7;
  s.X = 2;
  s.T = 9;
  for (int i = 0; i < kFrameArrayWords; ++i) s.FrameArray[i] = -i;
  std::strcpy(ctx->playerName.szPlayerName, "Taro");
  ctx->playerName.nNameLength = 4;
  ctx->playerName.bNameChanged = 1;
  // The entry is stored relative to the code base, unlike the save point's pc, so the base is
  // taken off again. dwLoadAfterOffset below follows the same rule.
  ctx->scriptThread = {1, 1, 0, t.Label("thread_entry") - kScriptCodeBase, 4};
  ctx->faceSlots[2] = {5, -134, 10, 20};
  SaveContext& sc = ctx->saveContext;
  sc.dwTitleTextId = 0x40;
  std::strcpy(sc.szSaveText, "chapter one");
  sc.dwLoadAfterOffset = t.Label("routine") - kScriptCodeBase;
  // Kinds 0, 1, 2 oldest first: sub_a is the oldest, "here" the newest.
  AdvDataEntryPush(ctx, t.Label("sub_a"), kDataEntryGosub);
  AdvDataEntryPush(ctx, t.Label("sub_b"), kDataEntryClick);
  AdvDataEntryPush(ctx, t.Label("here"), kDataEntryHandler);
}

TEST_F(SaveTest, TakeResetRestoreTakeGivesTheSameSnapshot) {
  Assemble(kScript);
  ShowPattern(ctx_);
  Present();
  FillState(*this, ctx_);
  const uint32_t pc = Label("here");
  // The offset passed here is what the snapshot records as its pc; the runner itself still stands
  // at the script's start.
  ASSERT_EQ(AdvSavePointTake(ctx_, pc), 1);
  const std::vector<uint8_t> first = Held();
  EXPECT_EQ(ctx_->saveContext.bSavePointHeld, 1u);
  EXPECT_EQ(ctx_->saveContext.dwSavePointPc, pc);

  AdvScriptReset(ctx_);
  ctx_->script.runner.dwPc = Label("main");
  // Shows that the reset really cleared the state; without this the checks after the restore could
  // pass on values that had never gone away.
  EXPECT_EQ(ctx_->script.UserMemory[5], 0);
  SnapshotError why{};
  ASSERT_EQ(AdvSnapshotCheck(ctx_, first.data(), first.size(), &why), 1) << why.nBlock << " " << why.szWhat;
  // The check above read the copy, but the restore works from the context's own buffer, which
  // still holds the bytes of the take. Only the loaded size has to be set, so Put is not needed.
  ctx_->saveContext.dwLoadedSize = static_cast<uint32_t>(first.size());
  AdvSavePointRestore(ctx_);

  EXPECT_EQ(ctx_->script.runner.dwPc, pc);
  // The cursor ends at the full length, so Held would return the whole snapshot after a restore
  // too.
  EXPECT_EQ(ctx_->saveContext.dwCursor, first.size());
  EXPECT_EQ(ctx_->script.UserMemory[5], 35 - 300);
  EXPECT_STREQ(ctx_->stringVariables.szSlots[4], "slot four");
  EXPECT_EQ(ctx_->words.dwRestoredHistoryNo, 77u);  // block 5 never reaches SystemMemory
  EXPECT_STREQ(ctx_->playerName.szPlayerName, "Taro");
  ASSERT_EQ(CallDepth(), 3);
  EXPECT_EQ(CallEntry(0)->dwOffset, Label("here"));  // the same newest entry on top
  EXPECT_EQ(CallEntry(2)->dwOffset, Label("sub_a"));
  // The entries were pushed with three different kinds but return as gosubs: the snapshot keeps
  // one word per entry, the offset, and no kind.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(CallEntry(i)->dwKind, kDataEntryGosub);

  // Comparing a second take covers the blocks that have no check of their own above. It also fails
  // if the restore turns the call stack round, because the entries are written oldest first.
  ASSERT_EQ(AdvSavePointTake(ctx_, pc), 1);
  const std::vector<uint8_t> second = Held();
  ASSERT_EQ(first.size(), second.size());
  EXPECT_TRUE(first == second);
}

TEST_F(SaveTest, AnEmptyEngineHasTheFixedFraming) {
  Assemble(kScript);
  AdvDataEntryPush(ctx_, Label("sub_a"), kDataEntryGosub);
  AdvDataEntryPush(ctx_, Label("sub_b"), kDataEntryGosub);
  ctx_->script.UserMemory[0] = 0x1234;
  ASSERT_EQ(AdvSavePointTake(ctx_, Label("here")), 1);
  const std::vector<uint8_t> b = Held();
  const uint32_t n = 128 * 72 * 4;
  // 4132 bytes of header, 128 x 72 x 4 = 36864 of thumbnail, 138404 for blocks 1 to 20 and 4 for
  // the call stack count make 179404. Each of the two call stack entries adds one word.
  EXPECT_EQ(b.size(), 179404u + 4 * 2);
  EXPECT_EQ(WordAt(b, 0x0000), 0u);  // lock word
  EXPECT_EQ(WordAt(b, 0x100C), Label("here"));
  EXPECT_EQ(WordAt(b, 0x1010), kLoadAfterNone);
  EXPECT_EQ(WordAt(b, 0x1014), 128u);
  EXPECT_EQ(WordAt(b, 0x1018), 72u);
  EXPECT_EQ(WordAt(b, 0x101C), n);
  EXPECT_EQ(WordAt(b, 0x1020), 1u);
  EXPECT_EQ(WordAt(b, 0x1024), 0xFF000000u);  // black: nothing presented yet
  EXPECT_EQ(WordAt(b, BlockOffset(1, n)), 0x1234u);
  EXPECT_EQ(WordAt(b, BlockOffset(14, n)), 0xFFFFFFFFu);  // the raster fx terminator
  const size_t b21 = BlockOffset(21, n);
  EXPECT_EQ(WordAt(b, b21), 2u);
  EXPECT_EQ(WordAt(b, b21 + 4), Label("sub_a"));  // oldest first
  EXPECT_EQ(WordAt(b, b21 + 8), Label("sub_b"));
}

// One valid snapshot, mutated: each mutation is refused, names its block, and leaves the
// engine as it was.
TEST_F(SaveTest, TheCheckRefusesWhatTheWriterCannotProduce) {
  Assemble(kScript);
  FillState(*this, ctx_);
  ASSERT_EQ(AdvSavePointTake(ctx_, Label("here")), 1);
  const std::vector<uint8_t> valid = Held();
  const uint32_t n = ctx_->saveContext.dwThumbBytes;
  const size_t end = valid.size();
  const size_t b21 = BlockOffset(21, n);
  const uint32_t image = ctx_->script.runner.dwImageSize;
  // Describes one mutation and the block the check must blame. Block 0 stands for the header and
  // thumbnail, and 22 for bytes left over after the last block. Because 0 means no replacement,
  // the word at offset 0 cannot be a target.
  struct Case {
    const char* name;
    int block;
    size_t size;  // 0: as valid
    size_t at;    // word to replace (0: none)
    uint32_t value;
  };
  // Most rows put a value just past its limit into one word. Some depend on FillState: it pushes
  // three return offsets, so a count of 4 asks for 16 bytes where 12 remain. The cut button group
  // keeps its count word, set to 1, and only 2 bytes after it.
  const Case cases[] = {
      {"cut in the header", 0, 0x800, 0, 0},
      {"cut in the thumbnail", 0, 0x1024 + 100, 0, 0},
      {"cut in block 3", 3, BlockOffset(3, n) + 100, 0, 0},
      {"cut in block 21", 21, end - 2, 0, 0},
      {"one byte extra", 22, end + 1, 0, 0},
      {"thumbnail bytes not w*h*4", 0, 0, 0x101C, n - 4},
      {"thumbnail size overflowing", 0, 0, 0x1014, 0x40000000},
      {"negative thumbnail size", 0, 0, 0x1018, 0xFFFFFFFF},
      {"save point pc outside", 0, 0, 0x100C, image + 4},
      {"save point pc off a word", 0, 0, 0x100C, Label("here") + 1},
      {"load-after outside", 0, 0, 0x1010, image},
      {"memory stack depth 33", 2, 0, BlockOffset(2, n), 33},
      {"IntStack count 65", 6, 0, BlockOffset(6, n), 65},
      {"X 513", 7, 0, BlockOffset(7, n), 513},
      {"T negative", 7, 0, BlockOffset(7, n) + 4, 0xFFFFFFFF},
      {"name length 33", 8, 0, BlockOffset(8, n) + 32, 33},
      {"a button group cut short", 9, BlockOffset(9, n) + 6, BlockOffset(9, n), 1},
      {"thread entry outside", 11, 0, BlockOffset(11, n) + 12, image},
      {"face slot layer 200", 12, 0, BlockOffset(12, n) + 32, 200},
      {"a flash in the effect mask", 13, 0, BlockOffset(13, n), 2},
      {"an fx entry in state 3", 14, 0, BlockOffset(14, n), 3},
      {"an open message window", 19, 0, BlockOffset(19, n), 1},
      {"a running action", 20, 0, BlockOffset(20, n) + 132 + 4 * 3, 1},
      {"call stack count 4097", 21, 0, b21, 4097},
      {"call stack count above the bytes left", 21, 0, b21, 4},
      {"return offset off a word", 21, 0, b21 + 4, Label("sub_a") + 2},
      {"return offset outside", 21, 0, b21 + 8, image + 8},
  };
  // Set before the context is copied, because Put(valid) writes this same size in every round.
  // Otherwise the compare would differ in this field alone.
  ctx_->saveContext.dwLoadedSize = static_cast<uint32_t>(end);
  std::vector<uint8_t> before(sizeof(EngineContext));
  // A bytewise copy of the context struct. Data that it reaches through handles and pointers, such
  // as the call stack list, is not part of the compare.
  std::memcpy(before.data(), ctx_, sizeof(EngineContext));
  ExpectError("load error");
  ExpectError("snapshot block");
  // The window and action blocks' own readers say what they refused.
  ExpectError("message window block");
  ExpectError("action snapshot");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bad = valid;
    // Only the row with one extra byte grows the snapshot; the new byte is 0.
    if (c.size > end) bad.resize(c.size, 0);
    if (c.size && c.size < end) bad.resize(c.size);
    if (c.at) PutWord(bad, c.at, c.value);
    SnapshotError why{};
    EXPECT_EQ(AdvSnapshotCheck(ctx_, bad.data(), bad.size(), &why), 0);
    // The block number matters as much as the refusal: a mutation caught by a later block would
    // mean that its own block let it through.
    EXPECT_EQ(why.nBlock, c.block) << why.szWhat;
    // The load entry refuses it before anything is reset.
    Put(bad);
    EXPECT_EQ(AdvSavePointLoad(ctx_), 0);
    // Putting the bad bytes in may have changed dwLoadedSize, which lies inside the compared
    // struct, so the valid snapshot goes back before the compare.
    Put(valid);
    EXPECT_EQ(std::memcmp(before.data(), ctx_, sizeof(EngineContext)), 0);
  }
  // The snapshot itself still loads.
  EXPECT_EQ(AdvSavePointLoad(ctx_), 1);
  EXPECT_EQ(ctx_->script.runner.dwPc, Label("here"));
}

TEST_F(SaveTest, RestoreEndsStringsAndGrowsTheThumbnail) {
  Assemble(kScript);
  ASSERT_EQ(AdvSaveThumbnailSizeSet(ctx_, 200, 100), 1);
  ASSERT_EQ(AdvSavePointTake(ctx_, Label("here")), 1);
  std::vector<uint8_t> b = Held();
  // The text starts at byte 8 and fills 4096 bytes. Such strings pass the check, and the restore
  // then gives up the last byte for the NUL, which leaves 4095 characters.
  std::memset(b.data() + 8, 'a', 4096);  // save text without its NUL
  // The 4 skips the word in front of the slots. A slot has 2047 bytes, so 2046 characters remain
  // after the restore.
  std::memset(b.data() + BlockOffset(3, 200 * 100 * 4) + 4, 'b', 2047);  // slot 0 full
  // Shrinks the current thumbnail to 400 bytes, so the load has to bring back the 80000 of the
  // snapshot.
  ASSERT_EQ(AdvSaveThumbnailSizeSet(ctx_, 10, 10), 1);
  const uint32_t capacity = ctx_->saveContext.dwThumbCapacity;
  Put(b);
  ASSERT_EQ(AdvSavePointLoad(ctx_), 1);
  const SaveContext& s = ctx_->saveContext;
  EXPECT_EQ(std::strlen(s.szSaveText), 4095u);
  EXPECT_EQ(std::strlen(ctx_->stringVariables.szSlots[0]), 2046u);
  EXPECT_EQ(s.dwThumbBytes, 200u * 100 * 4);
  EXPECT_GE(s.dwThumbCapacity, s.dwThumbBytes);
  EXPECT_EQ(capacity, s.dwThumbCapacity);  // 200 x 100 was allocated before and kept
}

TEST_F(SaveTest, ATakeThatDoesNotFitIsDroppedWhole) {
  Assemble(kScript);
  ASSERT_EQ(AdvSavePointTake(ctx_, Label("main")), 1);
  const std::vector<uint8_t> held = Held();
  ASSERT_EQ(AdvSaveThumbnailSizeSet(ctx_, 1280, 720), 1);
  ExpectError("save buffer over");
  EXPECT_EQ(AdvSavePointTake(ctx_, Label("here")), 0);
  EXPECT_TRUE(Logged("save buffer over [block 0 thumbnail]", 0));
  // The earlier snapshot and its pc must both survive, so a failed take never leaves a mix of old
  // and new.
  EXPECT_TRUE(Held() == held);
  EXPECT_EQ(ctx_->saveContext.dwSavePointPc, Label("main"));
  // A block that does not fit names itself: the spare buffer is full but for the thumbnail.
  ASSERT_EQ(AdvSaveThumbnailSizeSet(ctx_, 1000, 500), 1);  // 2,000,000 bytes: block 18 cannot follow
  // Header, thumbnail and blocks 1 to 17 need 4132 + 2000000 + 75224 = 2079356 bytes, which still
  // fit. Block 18 adds 62980 and would end at 2142336, past the buffer.
  EXPECT_EQ(AdvSavePointTake(ctx_, Label("here")), 0);
  EXPECT_TRUE(Logged("save buffer over [block 18 history log]", 0));
  EXPECT_TRUE(Held() == held);
  // Back at the first size the same take succeeds, so the two failures left nothing behind that
  // blocks later takes.
  ASSERT_EQ(AdvSaveThumbnailSizeSet(ctx_, 128, 72), 1);
  EXPECT_EQ(AdvSavePointTake(ctx_, Label("here")), 1);
  EXPECT_EQ(ctx_->saveContext.dwSavePointPc, Label("here"));
}

TEST_F(SaveTest, CaptureRules) {
  Assemble(kScript);
  ShowPattern(ctx_);
  Present();
  SaveContext& s = ctx_->saveContext;
  const uint32_t n = s.dwThumbBytes;
  std::vector<uint8_t> plain(n), mosaic(n);
  ASSERT_EQ(VelThumbnailCreate(plain.data(), n, 128, 72), 1);
  ASSERT_EQ(VelThumbnailCreateMosaic(mosaic.data(), n, 128, 72, 6), 1);
  // If the two references were equal, the comparisons below could not tell which kind of capture a
  // take had made.
  ASSERT_FALSE(plain == mosaic);
  // Reads lpSnapshot anew at each call, so it follows the buffer that holds the latest take. The
  // thumbnail begins right after the header, at 0x1024.
  auto thumb = [&] { return std::vector<uint8_t>(s.lpSnapshot + 0x1024, s.lpSnapshot + 0x1024 + n); };

  ASSERT_EQ(AdvSavePointTake(ctx_, Label("here")), 1);
  EXPECT_TRUE(thumb() == plain);
  EXPECT_EQ(std::memcmp(s.lpThumbPixels, plain.data(), n), 0);

  s.bMosaic = 1;
  ASSERT_EQ(AdvSavePointTake(ctx_, Label("here")), 1);
  EXPECT_TRUE(thumb() == mosaic);

  s.bMosaic = 0;
  // The per-save flag is off again here, so this setting alone has to bring the mosaic.
  root_->settings.bAllMosaicThumbnails = 1;
  ASSERT_EQ(AdvSavePointTake(ctx_, Label("here")), 1);
  EXPECT_TRUE(thumb() == mosaic);
  root_->settings.bAllMosaicThumbnails = 0;

  // A thumbnail made from an image file is kept as it is.
  s.bScreenCapture = 0;
  // A fill value that the presented frame cannot produce throughout, so a capture made by mistake
  // would be noticed.
  std::memset(s.lpThumbPixels, 0x5A, n);
  ASSERT_EQ(AdvSavePointTake(ctx_, Label("here")), 1);
  EXPECT_TRUE(thumb() == std::vector<uint8_t>(n, 0x5A));
  EXPECT_EQ(s.lpThumbPixels[n - 1], 0x5A);
  EXPECT_EQ(WordAt(Held(), 0x1020), 0u);
}

// A full 32-byte name has no NUL and must come back whole; a length past 32 is refused.
TEST_F(SaveTest, AFullPlayerNameRoundTripsThroughBlockEight) {
  Assemble(kScript);
  PlayerName& p = ctx_->playerName;
  // Fills all 32 bytes in pairs, with second bytes from 0xA0 to 0xBE. None is 0, so only
  // nNameLength tells where the name ends.
  for (int i = 0; i < kPlayerNameBytes; i += 2) {
    p.szPlayerName[i] = '\x82';
    p.szPlayerName[i + 1] = static_cast<char>(0xA0 + i);
  }
  p.nNameLength = kPlayerNameBytes;
  p.bNameChanged = 1;
  const PlayerName saved = p;
  ASSERT_EQ(AdvSavePointTake(ctx_, Label("here")), 1);
  std::vector<uint8_t> snap = Held();
  AdvScriptReset(ctx_);
  SnapshotError why{};
  ASSERT_EQ(AdvSnapshotCheck(ctx_, snap.data(), snap.size(), &why), 1) << why.nBlock << " " << why.szWhat;
  ctx_->saveContext.dwLoadedSize = static_cast<uint32_t>(snap.size());
  AdvSavePointRestore(ctx_);
  // Compared by length, since a string compare would look for a NUL and run on into the fields
  // after the name. The same goes for the explicit length in the last check.
  EXPECT_EQ(std::memcmp(p.szPlayerName, saved.szPlayerName, kPlayerNameBytes), 0);
  EXPECT_EQ(p.nNameLength, kPlayerNameBytes);
  EXPECT_EQ(p.bNameChanged, 1u);
  EXPECT_EQ(std::string(AdvPlayerNameGet(ctx_)), std::string(saved.szPlayerName, kPlayerNameBytes));
}

}  // namespace
}  // namespace save_test
