// The action snapshot block: the exact bytes, a round trip that replays the lines, and every
// malformed input the reader must survive.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/byte_io.h"
#include "tests/graphics_actions/actions_fixture.h"

namespace actions_test {
namespace {

using Block = ActionTest;

// Saves a prepared action manager to bytes, edits or cuts those bytes, loads them back and checks
// what the reader kept. Fill sets up the shared starting state, Save and Load wrap the two calls
// under test, and Patch overwrites a word at an offset built from the k constants. Put appends
// words low byte first and is used to write the expected block by hand. Several tests wipe the
// manager before loading, so that what they find afterwards can only come from the bytes.
void Put(std::vector<uint8_t>& v, uint32_t w) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(w >> (8 * i)));
}
// Overwrites four bytes in place without growing the vector, so at + 4 must not pass its end.
void Patch(std::vector<uint8_t>& v, size_t at, uint32_t w) { std::memcpy(v.data() + at, &w, 4); }

std::vector<uint8_t> Save(const ActionManager& m) {
  platform::ByteWriter w;
  AdvActionStateSave(w, m);
  return w.Take();
}

// Loads from a heap block of exactly the input's size, so a read past it shows under ASan.
int Load(const std::vector<uint8_t>& bytes, ActionManager& m) {
  // An empty input gets a one-byte block but is still passed to the reader with length 0.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size() + (bytes.empty() ? 1 : 0)]);
  if (!bytes.empty()) std::memcpy(exact.get(), bytes.data(), bytes.size());
  platform::ByteReader r(exact.get(), bytes.size());
  return AdvActionStateLoad(r, m);
}

// 132 is the active context word plus two tables of 16 words (4 + 64 + 64). An idle context takes
// a single word, so the two before context 2 add 8.
constexpr size_t kContext2 = 132 + 8;  // after the header and two idle contexts
// Skips the run word of context 2 and the six words after it: 140 + 4 + 24 = 168.
constexpr size_t kLine0 = kContext2 + 4 + 24;
// The line index, then a count, a state word and 120 sections of 72 bytes: 4 + 4 + 8640 = 8648.
constexpr size_t kLineRecord = 4 + 8648;

class BlockTest : public Block {
 protected:
  // Context 2 running (sync_run is not used: its point would need the script) with lines 0 and
  // 5; the active context 2, a clear mark on 4 and a stop mode on 9.
  void Fill() {
    Layer(5);
    Layer(6);
    Script("");
    Step();
    // Appending goes to the active context, so this has to be set before the sections are added.
    M().nActive = 2;
    ActionSection s{};
    s.nType = kActionStraight;
    s.dwParam[0] = 5;
    s.dwParam[1] = 40;
    s.dwTime = 100;
    ASSERT_EQ(AdvActionSectionAppend(ctx(), 0, s), 1);
    // A second section on the same line, with no duration: it adds 2 once the 40 of the first is
    // done, which gives the 42 checked later.
    s.dwParam[1] = 2;
    s.dwTime = 0;
    ASSERT_EQ(AdvActionSectionAppend(ctx(), 0, s), 1);
    s.dwParam[0] = 6;
    s.dwParam[1] = static_cast<uint32_t>(-30);
    s.dwTime = 200;
    ASSERT_EQ(AdvActionSectionAppend(ctx(), 5, s), 1);
    C(2).dwTime = 1000;
    C(2).nMode = kActionRun;
    ActionContextStart(&C(2));
    M().bClear[4] = 1;
    M().nStopMode[9] = 1;
    Step(0);
    Step(50);  // sections running: their state is held but never stored
  }
};

TEST_F(BlockTest, ContextTwoWithLinesZeroAndFiveIsExactly17528Bytes) {
  Fill();
  std::vector<uint8_t> want;
  Put(want, 2);
  for (int i = 0; i < 16; ++i) Put(want, i == 4);
  for (int i = 0; i < 16; ++i) Put(want, i == 9);
  Put(want, 0);
  Put(want, 0);
  Put(want, 1);
  // The six words after the run word. The fourth is the start time, the fifth the run time and the
  // sixth the run mode, which other tests patch at + 12 and + 20.
  for (uint32_t w : {0u, 60u, 0u, frame_test::kT0, 1000u, 1u}) Put(want, w);
  // Object, distance, time and an unused filler for each section. The image ids 5 and 6 given in
  // Fill are stored as pool indexes 21 and 22.
  const uint32_t lines[2][2][4] = {{{21, 40, 100, 0}, {21, 2, 0, 0}}, {{22, static_cast<uint32_t>(-30), 200, 0}, {}}};
  for (int k = 0; k < 2; ++k) {
    Put(want, k == 0 ? 0 : 5);
    Put(want, k == 0 ? 2 : 1);
    Put(want, 0);  // the state word
    // Every section slot is written, used or not, so a line record has the same length whatever
    // its count.
    for (int n = 0; n < kActionSectionCount; ++n) {
      const uint32_t* sec = n < 2 ? lines[k][n] : nullptr;
      for (int p = 0; p < 16; ++p) Put(want, sec && p < 2 ? sec[p] : 0);
      Put(want, 0);  // type 0
      Put(want, sec ? sec[2] : 0);
    }
  }
  // Stands where the next line index would be and ends the lines of context 2. The 13 contexts
  // after it are idle, one word each.
  Put(want, 0xFFFFFFFF);
  for (int i = 3; i < 16; ++i) Put(want, 0);
  ASSERT_EQ(want.size(), 17528u);
  const std::vector<uint8_t> got = Save(M());
  ASSERT_EQ(got.size(), 17528u);
  EXPECT_TRUE(got == want);
}

TEST_F(BlockTest, RoundTripReplaysTheLinesFromTheStart) {
  Fill();
  const std::vector<uint8_t> bytes = Save(M());
  ActionManager& m = M();
  std::memset(static_cast<void*>(&m), 0, sizeof m);
  // The clock moves on without a frame. With the 50 ms from Fill this makes the 5050 expected
  // below.
  VelHeadlessAdvanceTime(5000);
  ASSERT_EQ(Load(bytes, m), 1);
  const uint32_t now = VeltimeGetTime();
  EXPECT_EQ(now, frame_test::kT0 + 5050) << "the reader updates the clock";
  EXPECT_EQ(m.nActive, 2u);
  EXPECT_EQ(m.bClear[4], 1u);
  EXPECT_EQ(m.nStopMode[9], 1u);
  EXPECT_EQ(C(2).bRun, 1u);
  EXPECT_EQ(C(2).nMode, kActionRun);
  EXPECT_EQ(C(2).dwTime, 1000u) << "the run time is not shortened";
  // The start time is taken from the clock at loading, not from the block, so the lines run again
  // from their beginning.
  EXPECT_EQ(C(2).dwStartTime, now);
  EXPECT_EQ(C(2).lines[0].nCount, 2u);
  EXPECT_EQ(C(2).lines[5].sections[0].dwParam[1], static_cast<uint32_t>(-30));
  EXPECT_EQ(C(2).status[0].bBusy, 0u);
  EXPECT_EQ(C(2).lines[0].state.dwStarted, 0u);
  EXPECT_EQ(C(2).bPointPushed, 0u);
  std::vector<uint8_t> again = Save(m);
  // The start time is the one word that may differ between the two saves, so it is set back before
  // comparing.
  Patch(again, kContext2 + 4 + 12, frame_test::kT0);
  EXPECT_TRUE(again == bytes);
  GraphObject* a = AdvGraphObjectGet(21);
  GraphObject* b = AdvGraphObjectGet(22);
  Step(0);
  Step(100);
  EXPECT_EQ(Commit(a), 42);
  Step(100);
  // 100 + 100 + 800 ms reaches the run time of 1000. The context then ends and the moves show up
  // in the base positions.
  Step(800);
  EXPECT_EQ(C(2).bRun, 0u);
  EXPECT_EQ(Base(a), 42);
  EXPECT_EQ(Base(b), -30);
}

// A restored sync_run holds the script for its time and ends without popping a point it never
// pushed (here a point of someone else's stays on the stack).
TEST_F(BlockTest, RestoredSyncRunPopsNoPoint) {
  Fill();
  // Set by hand after the start, so no script point was ever pushed for this context.
  C(2).nMode = kActionSyncRun;
  const std::vector<uint8_t> bytes = Save(M());
  std::memset(static_cast<void*>(&M()), 0, sizeof(ActionManager));
  ScriptRunner& r = ctx()->script.runner;
  // Stands for another owner's entry on the stack. If the end of the run popped a point, this
  // would be the one lost.
  r.dwScriptPoints[0] = 0x00FFFFF0;
  r.nScriptPointDepth = 1;
  ASSERT_EQ(Load(bytes, M()), 1);
  EXPECT_EQ(AdvActionSyncRunIs(ctx()), 1);
  ASSERT_GT(StepUntil([&] { return C(2).bRun == 0; }), 0);
  EXPECT_EQ(r.nScriptPointDepth, 1);
  EXPECT_EQ(r.dwScriptPoints[0], 0x00FFFFF0u);
}

TEST_F(BlockTest, IdleEntriesChangeOnlyTheRunWord) {
  Fill();
  std::vector<uint8_t> bytes = Save(M());
  Patch(bytes, kContext2, 0);
  // Cuts the block right after the run word of context 2, now 0. Thirteen idle words then complete
  // it, since an idle context has nothing else stored.
  bytes.resize(kContext2 + 4);
  for (int i = 3; i < 16; ++i) Put(bytes, 0);
  // A value the block does not contain, so finding it afterwards shows that the reader left the
  // field alone.
  C(2).dwTime = 777;
  ASSERT_EQ(Load(bytes, M()), 1);
  EXPECT_EQ(C(2).bRun, 0u);
  EXPECT_EQ(C(2).dwTime, 777u);
  EXPECT_EQ(C(2).lines[0].nCount, 2u);
}

// Each malformed line is logged and dropped (its bytes skipped); the lines after it are read.
TEST_F(BlockTest, MalformedLinesAreDroppedAndTheRestRead) {
  ExpectError("action snapshot");
  struct Case {
    const char* what;
    // Within a record the index is at 0, the count at 4 and the sections start at 12. Each section
    // has 64 bytes of parameters before its type, so the second section's type is at 12 + 72 + 64.
    size_t at;  // offset within line 0's record
    uint32_t value;
    const char* log;
  } cases[] = {
      {"index 60", 0, 60, "line index 60 out of range"},
      {"index 0x7FFFFFFF", 0, 0x7FFFFFFF, "line index 2147483647 out of range"},
      {"count 121", 4, 121, "holds 121 sections"},
      {"type 28", 12 + 64, 28, "has type 28"},
      {"type of the second section", 12 + 72 + 64, 0xFFFFFFFF, "section 1 has type"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Takes the fixture down and sets it up again by hand, so each case starts from a new engine
    // and its own logs. The frame counter is reset between the two.
    TearDown();
    frames_ = 0;
    SetUp();
    ExpectError("action snapshot");
    Fill();
    std::vector<uint8_t> bytes = Save(M());
    Patch(bytes, kLine0 + k.at, k.value);
    std::memset(static_cast<void*>(&M()), 0, sizeof(ActionManager));
    ASSERT_EQ(Load(bytes, M()), 1);
    EXPECT_TRUE(Logged(k.log, 0));
    EXPECT_EQ(C(2).bRun, 1u);
    EXPECT_EQ(C(2).lines[0].nCount, 0u);
    EXPECT_EQ(C(2).lines[5].nCount, 1u);
  }
}

TEST_F(BlockTest, ObjectIndexesOutsideThePoolBecomeNone) {
  Fill();
  // For type 0 the first parameter is an object index: 2182 is kept and 2183 turns into
  // 0xFFFFFFFF. For types 22, 9, 3 and 24 the same parameter passes through unchanged, even at
  // 5000.
  struct Case {
    uint32_t type, index, want;
  } cases[] = {{0, 2182, 2182}, {0, 2183, 0xFFFFFFFF}, {0, 0xFFFFFFFE, 0xFFFFFFFF}, {0, 0xFFFFFFFF, 0xFFFFFFFF},
               {22, 5000, 5000}, {9, 5000, 5000}, {3, 5000, 5000}, {24, 0x20000001, 0x20000001}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.index);
    std::vector<uint8_t> bytes = Save(M());
    Patch(bytes, kLine0 + 12, k.index);
    Patch(bytes, kLine0 + 12 + 64, k.type);
    ActionManager& m = M();
    ASSERT_EQ(Load(bytes, m), 1);
    EXPECT_EQ(C(2).lines[0].sections[0].dwParam[0], k.want);
    Patch(bytes, kLine0 + 12 + 64, 0);
  }
}

TEST_F(BlockTest, BadActiveContextAndRunModes) {
  ExpectError("action snapshot");
  Fill();
  std::vector<uint8_t> bytes = Save(M());
  // 16 is one past the last context. The load goes on with context 0 active instead.
  Patch(bytes, 0, 16);
  ASSERT_EQ(Load(bytes, M()), 1);
  EXPECT_EQ(M().nActive, 0u);
  EXPECT_TRUE(Logged("active context 16", 0));
  for (uint32_t mode : {0u, 4u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(mode);
    Patch(bytes, kContext2 + 4 + 20, mode);
    ClearLogs();
    ASSERT_EQ(Load(bytes, M()), 1);
    EXPECT_TRUE(Logged("run mode", 0));
    EXPECT_EQ(C(2).bRun, 0u);
    // The load before this loop had put two sections here, so the 0 shows that a bad mode also
    // empties the lines.
    EXPECT_EQ(C(2).lines[0].nCount, 0u);
    EXPECT_EQ(AdvActionSyncRunIs(ctx()), 0);
  }
}

// A block cut anywhere leaves the contexts it did not finish idle and reads nothing past it.
TEST_F(BlockTest, CutShortBlocksLeaveTheRestIdle) {
  ExpectError("action snapshot: block cut short");
  Fill();
  const std::vector<uint8_t> whole = Save(M());
  // The offset just past the end mark of context 2, after its two line records: 168 + 17304 + 4 =
  // 17476.
  const size_t end2 = kLine0 + 2 * kLineRecord + 4;
  for (size_t cut : {size_t{0}, size_t{3}, size_t{131}, size_t{132}, kContext2, kContext2 + 4, kLine0 - 2, kLine0,
                     kLine0 + 4, kLine0 + 5000, kLine0 + kLineRecord, end2 - 1, end2, end2 + 7, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<long>(cut));
    std::memset(static_cast<void*>(&M()), 0, sizeof(ActionManager));
    // With each context marked as running, an idle one afterwards has to be the reader's doing.
    for (ActionContext& c : M().contexts) c.bRun = 1;  // running before the restore
    EXPECT_EQ(Load(bytes, M()), 0);
    // Context 2 counts as finished once its end mark has been read. One byte less and it is idle
    // too, although both its lines were complete.
    for (int i = 0; i < kActionContextCount; ++i)
      EXPECT_EQ(C(i).bRun, i == 2 && cut >= end2 ? 1u : 0u) << "context " << i;
    // Holds even for cuts of 0 and 3 bytes, where the active context word itself is incomplete.
    EXPECT_LT(M().nActive, 16u);
  }
}

}  // namespace
}  // namespace actions_test
