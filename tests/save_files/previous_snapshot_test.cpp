// The previous snapshot through the commands: kept by save_point (1000), loaded by load (1000),
// dropped by the loads, save_point_clear and a history skip's end; damaged ones refused with the
// held save point untouched.
#include <gtest/gtest.h>

#include "engine/script/history_skip.h"
#include "save/previous_snapshot.h"
#include "tests/save_files/save_files_fixture.h"

namespace save_files_test {
namespace {

using save_test::WordAt;

// user[0]: 11 at `kept` (the previous snapshot), 22 at `held` (the held save point), then 33.
constexpr const char* kPrevScript = R"(
.start main
main:
    call set_load_after_process(-1)
    mov user[r0], 11
    call save_point(0)
kept:
    call save_point(1000)
    mov user[r0], 22
    call save_point(0)
held:
    mov user[r0], 33
)";

// The tests use the snapshot that Play leaves behind or plant a coded one in the same buffer.
// After Play the previous snapshot holds 11, the held one 22 and the live game 33, so user[0]
// tells which state came back.
class PreviousSnapshotTest : public SaveFileTest {
 protected:
  void Play() {
    Assemble(kPrevScript);
    AdvScriptRun(ctx_);
    ASSERT_EQ(ctx_->script.UserMemory[0], 33);
    // save_point(1000) has to have kept something, or the tests on dropping it would prove
    // nothing.
    ASSERT_NE(ctx_->saveContext.dwPrevRawSize, 0u);
  }
  int IsPrev() { return Cmd(AdvCmdIsPrevData, {}); }
  // Replaces the kept snapshot with any bytes and any claimed raw size, which need not agree. The
  // coded bytes must fit the buffer that the save context owns.
  void Plant(const std::vector<uint8_t>& coded, uint32_t raw) {
    SaveContext& s = ctx_->saveContext;
    ASSERT_LE(coded.size(), kPreviousSnapshotCapacity);
    std::memcpy(s.lpPrevious, coded.data(), coded.size());
    s.dwPrevCodedSize = static_cast<uint32_t>(coded.size());
    s.dwPrevRawSize = raw;
  }
  // Returns a copy, since Plant overwrites the buffer it is read from.
  std::vector<uint8_t> Coded() {
    const SaveContext& s = ctx_->saveContext;
    return std::vector<uint8_t>(s.lpPrevious, s.lpPrevious + s.dwPrevCodedSize);
  }
};

TEST_F(PreviousSnapshotTest, LoadOfTheSlot1000ReturnsToTheKeptLineAndHoldsItAgain) {
  Play();
  const SaveContext& s = ctx_->saveContext;
  EXPECT_EQ(IsPrev(), 1);
  EXPECT_TRUE(Logged("save_point 1000", 10));
  // The coded form is the held snapshot of that moment, unrounded.
  Cmd(AdvCmdLoad, {1000});
  EXPECT_TRUE(Logged("load prev", 10));
  EXPECT_EQ(ctx_->script.UserMemory[0], 11);
  EXPECT_EQ(ctx_->script.runner.dwPc, Label("kept"));
  EXPECT_EQ(ctx_->script.runner.bYield, 1u);
  EXPECT_EQ(IsPrev(), 0) << "the load dropped it";
  EXPECT_EQ(s.bSavePointHeld, 1u);
  EXPECT_EQ(WordAt(Held(), 0x100C), Label("kept")) << "the loaded point is the held one";
  EXPECT_EQ(ctx_->buttonManager.dwInvalidTime, 100u);
  // Reading on from there keeps a new previous snapshot.
  ctx_->script.runner.bYield = 0;
  // The script resumes at `kept`, where its next call is save_point(1000), so a previous snapshot
  // exists again.
  AdvScriptRun(ctx_);
  EXPECT_EQ(ctx_->script.UserMemory[0], 33);
  EXPECT_EQ(IsPrev(), 1);
}

TEST_F(PreviousSnapshotTest, EveryDropLeavesNoneAndTheEngineResetKeepsIt) {
  Play();
  // Unlike the loads, save_point_clear and a skip's end, the engine reset must leave the previous
  // snapshot usable.
  AdvScriptReset(ctx_);
  EXPECT_EQ(IsPrev(), 1) << "the reset keeps it";
  ctx_->script.UserMemory[0] = 77;
  ASSERT_EQ(AdvSaveLoad(ctx_, 1000), 1) << "reset, then load (1000)";
  EXPECT_EQ(ctx_->script.UserMemory[0], 11);

  // Each way of dropping starts with a new Play, because the step before has left no previous
  // snapshot.
  Play();
  Cmd(AdvCmdSavePointClear, {});
  EXPECT_EQ(IsPrev(), 0) << "save_point_clear";

  Play();
  Cmd(AdvCmdSave, {4, 0});
  ASSERT_EQ(AdvSaveLoad(ctx_, 4), 1);
  EXPECT_EQ(IsPrev(), 0) << "a slot load";

  Play();
  ctx_->words.dwHistorySkip = 1;
  AdvHistorySkipEnd(ctx_);
  EXPECT_EQ(IsPrev(), 0) << "a history skip's end";
}

TEST_F(PreviousSnapshotTest, NoneKeptLogsLoadErrorAndGoesBackToTheHeldSavePoint) {
  Assemble(kPrevScript);
  AdvScriptRun(ctx_);
  Cmd(AdvCmdSavePointClear, {});
  // save_point_clear drops both points. Setting the flag again brings back the held one, whose
  // bytes are still in place, so that just the previous snapshot is missing.
  ctx_->saveContext.bSavePointHeld = 1;
  ctx_->script.UserMemory[0] = 99;
  ExpectError("load error");
  EXPECT_EQ(AdvSaveLoad(ctx_, 1000), 0);
  EXPECT_TRUE(Logged("load prev", 10));
  EXPECT_EQ(ctx_->script.UserMemory[0], 22);
  EXPECT_EQ(ctx_->script.runner.dwPc, Label("held"));
}

TEST_F(PreviousSnapshotTest, ADamagedPreviousSnapshotIsRefusedAndTheHeldOneStaysByteForByte) {
  Play();
  const std::vector<uint8_t> good = Coded();
  const uint32_t raw = ctx_->saveContext.dwPrevRawSize;
  // The coding works in words of 4 bytes, and the cases with raw + 4 and raw - 4 are meant to be
  // off by exactly one word.
  ASSERT_EQ(raw % 4, 0u);
  std::vector<uint8_t> run_past;  // 2049 items of 256 words: 2 MB and one run more
  for (int i = 0; i < 2049; ++i) {
    // A flag byte stands before each group of eight items. A set bit means a word followed by a
    // count byte, and count 255 gives 256 words. So 2048 items fill 2048 x 1024 bytes = 2 MB and
    // the last one runs past it.
    if (i % 8 == 0) run_past.push_back(0xFF);
    for (int k = 0; k < 4; ++k) run_past.push_back(0);
    run_past.push_back(255);
  }
  // One flag byte and 32 data bytes make 8 plain words, which matches the raw size of 32. The
  // extra flag byte is then the only thing wrong.
  std::vector<uint8_t> flag_only(33, 0x11);  // a whole group of 8 words, then a lone flag byte
  flag_only[0] = 0x00;
  flag_only.push_back(0x00);
  struct Case {
    const char* name;
    std::vector<uint8_t> coded;
    uint32_t raw;
    const char* reason;
  };
  // The reason expected in the log differs by the stage that refuses: the size check, the
  // decoding, the length comparison or the snapshot check. The raw - 1 case gets through decoding
  // and is stopped by the snapshot check.
  const Case cases[] = {
      {"cut inside a word", {0x00, 1, 2, 3}, 4, "inside a word"},
      {"set bit without its count", {0x01, 1, 2, 3, 4}, 4, "no count byte"},
      {"count byte 0", {0x01, 1, 2, 3, 4, 0}, 8, "count byte is 0"},
      {"a flag byte with no item", flag_only, 32, "no item"},
      {"run past the capacity", run_past, raw, "buffer's end"},
      {"shorter than the raw size", good, raw + 4, "expected"},
      {"longer than the raw size", good, raw - 4, "expected"},
      {"good length, the check fails", good, raw - 1, "snapshot block"},
      {"raw size past the buffer", good, 0x200001, "beyond the buffers"},
  };
  ExpectError("load error");
  ExpectError("previous snapshot");
  ExpectError("snapshot block");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A refused snapshot is dropped, so each round has to plant its own.
    Plant(c.coded, c.raw);
    const std::vector<uint8_t> held = Held();
    ClearLogs();
    ctx_->script.UserMemory[0] = 99;
    EXPECT_EQ(AdvSaveLoad(ctx_, 1000), 0);
    EXPECT_TRUE(Logged("load error", 0));
    EXPECT_TRUE(Logged(c.reason, 0)) << "the reason is told";
    EXPECT_EQ(ctx_->script.UserMemory[0], 22) << "back at the held save point";
    EXPECT_EQ(ctx_->script.runner.dwPc, Label("held"));
    const std::vector<uint8_t> after = Held();
    // Equal sizes are required first, so the memcmp stays within both copies.
    ASSERT_EQ(after.size(), held.size());
    EXPECT_EQ(std::memcmp(after.data(), held.data(), held.size()), 0);
    // After a refusal no previous snapshot is offered any more.
    EXPECT_EQ(IsPrev(), 0);
  }
}

}  // namespace
}  // namespace save_files_test
