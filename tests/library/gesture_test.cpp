// Gestures in the script: the labels gesture_call_set keeps, the jump the callback asks for and
// the script step takes (never while a background block owns pc), and gesture_get's fields.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "engine/library/gesture_commands.h"
#include "engine/script/call_stack.h"
#include "tests/frame/frame_fixture.h"

namespace frame_test {
namespace {

VelGestureInfo Record(uint32_t id, int x, int y, uint64_t args, uint32_t sequence = 7, uint32_t instance = 3) {
  VelGestureInfo g{};
  g.cbSize = sizeof g;
  g.dwFlags = VEL_GESTURE_BEGIN;
  g.dwID = id;
  g.ptsLocationX = static_cast<int16_t>(x);
  g.ptsLocationY = static_cast<int16_t>(y);
  g.dwInstanceID = instance;
  g.dwSequenceID = sequence;
  g.ullArguments = args;
  return g;
}

const DataEntry* TopEntry(EngineContext* ctx) {
  return static_cast<const DataEntry*>(VelListGetData(ctx->hEngineList, kEngineListCallStack, 0));
}
int Depth(EngineContext* ctx) { return VelListGetDataCount(ctx->hEngineList, kEngineListCallStack); }

class Gesture : public FrameTest {
 protected:
  void TearDown() override {
    VelHeadlessSetMonitors(nullptr, 0);
    VelHeadlessSetWorkSync(0);
    FrameTest::TearDown();
  }
  bool Stopped() { return std::atomic_ref<uint32_t>(ctx()->script.runner.bStop).load() != 0; }
};

// Reads fields -1..5 of the last record into r10..r16.
constexpr const char* kReadFields = R"(
    call gesture_get(-1) -> r10
    call gesture_get(0) -> r11
    call gesture_get(1) -> r12
    call gesture_get(2) -> r13
    call gesture_get(3) -> r14
    call gesture_get(4) -> r15
    call gesture_get(5) -> r16
)";

TEST_F(Gesture, FieldsFollowTheRecordAndTheMonitorUnderIt) {
  const VelRect monitors[] = {{0, 0, 1280, 1024}, {1280, 0, 3200, 1080}};
  VelHeadlessSetMonitors(monitors, 2);
  struct Case {
    const char* name;
    bool delivered;
    VelGestureInfo g;
    int32_t fields[7];  // -1, 0 .. 5
  } cases[] = {
      {"before any gesture every field is 0", false, {}, {0, 0, 0, 0, 0, 0, 0}},
      // Press and tap on the second monitor: the second finger's point less that monitor's corner.
      {"press and tap on the second monitor", true, Record(7, 1500, 300, 1600u | 320u << 16),
       {0, static_cast<int32_t>(1600u | 320u << 16), 1600 - 1280, 320, 7, 3, 0}},
      {"press and tap with a negative point", true, Record(7, 100, 100, 0xFF9Cu | 0xFFECu << 16),
       {0, static_cast<int32_t>(0xFFECFF9Cu), -100, -20, 7, 3, 0}},
      // Zoom, pan and two-finger tap lose the monitor's left from their distance: kept as is.
      {"zoom on the second monitor", true, Record(3, 1500, 300, 200), {0, 200 - 1280, 1500, 300, 7, 3, 0}},
      {"zoom on the primary monitor", true, Record(3, 300, 300, 200), {0, 200, 300, 300, 7, 3, 0}},
      {"pan on the second monitor", true, Record(4, 2000, 10, 90), {0, 90 - 1280, 2000, 10, 7, 3, 0}},
      {"two-finger tap on the second monitor", true, Record(6, 1300, 500, 60), {0, 60 - 1280, 1300, 500, 7, 3, 0}},
      {"rotate keeps its angle", true, Record(5, 1500, 300, 33289), {0, 33289, 1500, 300, 7, 3, 0}},
      {"beyond the monitors: the nearest one", true, Record(3, 4000, 300, 200), {0, 200 - 1280, 4000, 300, 7, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h = std::make_unique<sorvane_test::EngineHarness>();
    g_ctx = ctx();
    h->Assemble(kReadFields);
    if (c.delivered) AdvGestureCallback(&c.g, ctx());
    ASSERT_EQ(h->Run(), 1);
    for (int f = 0; f < 7; ++f) EXPECT_EQ(R(10 + f), c.fields[f]) << "field " << f - 1;
    EXPECT_EQ(ctx()->gesture.dwPendingId, 0u);  // no labels: nothing asked for
  }
}

TEST_F(Gesture, CallSetAndResetTakeIdsThreeToSevenAndCheckTheLabel) {
  ExpectError("gesture_call_set : 未定義コード[2]");
  ExpectError("gesture_call_set : 未定義コード[8]");
  ExpectError("gesture_call_reset : 未定義コード[-1]");
  ExpectError("label 99 out of range");
  ExpectError("gesture_call_set : offset 16777200 outside the script");
  h->Assemble(R"(
    call gesture_call_set(2, routine) -> r1
    call gesture_call_set(8, routine) -> r2
    call gesture_call_set(3, routine) -> r3
    call gesture_call_set(7, routine) -> r4
    call gesture_call_reset(7) -> r5
    call gesture_call_reset(-1) -> r6
    call gesture_call_set(4, 99) -> r7
    call gesture_call_set(5, far) -> r8
    call gesture_call_set(6, routine) -> r9
    call gesture_call_set(6, 0) -> r10
    end
routine:
    ret
far:
    ret
)");
  // Point "far" past the end of the script.
  DataListState& d = ctx()->dataLists;
  const uint32_t outside = 0x00FFFFF0;
  std::memcpy(d.lpPointList + d.dwPointListSize - 4u * h->Symbol("far"), &outside, 4);
  ASSERT_EQ(h->Run(), 1);
  const uint32_t routine = AdvLabelOffsetGet(ctx(), static_cast<int32_t>(h->Symbol("routine")));
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(R(2), 0);
  EXPECT_EQ(R(3), 1);
  EXPECT_EQ(R(4), 1);
  EXPECT_EQ(R(5), 1);
  EXPECT_EQ(R(6), 0);
  EXPECT_EQ(R(7), 0);
  EXPECT_EQ(R(8), 0);
  EXPECT_EQ(R(9), 1);
  EXPECT_EQ(R(10), 1);
  const GestureState& g = ctx()->gesture;
  EXPECT_EQ(g.dwLabels[3], routine);
  EXPECT_EQ(g.dwLabels[4], 0u);
  EXPECT_EQ(g.dwLabels[5], 0u);
  EXPECT_EQ(g.dwLabels[6], 0u);  // (6, 0) disabled it again
  EXPECT_EQ(g.dwLabels[7], 0u);
  // A zoom jumps; a tap on the disabled id only leaves its record.
  VelGestureInfo zoom = Record(3, 10, 10, 100), tap = Record(6, 10, 10, 40);
  AdvGestureCallback(&tap, ctx());
  EXPECT_EQ(g.dwPendingId, 0u);
  AdvGestureCallback(&zoom, ctx());
  AdvGestureCallback(&tap, ctx());  // a record without a label does not take the jump's place
  EXPECT_EQ(g.dwPendingId, 3u);
  EXPECT_EQ(g.info.dwID, 6u);
  EXPECT_TRUE(Logged("[1] gesture_call_set 3, ", 10));
}

constexpr const char* kJump = R"(
    call gesture_call_set(3, zoom) -> r1
loop:
    add r2, 1
    call wait_frame
    goto loop
zoom:
    add r5, 1
    call gesture_get(0) -> r6
    call wait_frame
    mov r8, 1
    ret
)";

TEST_F(Gesture, DispatchPushesTheInterruptedPcAndJumps) {
  h->Assemble(kJump);
  Step();
  ScriptRunner& r = ctx()->script.runner;
  const uint32_t pc = r.dwPc;
  VelGestureInfo zoom = Record(3, 10, 10, 100);
  AdvGestureCallback(&zoom, ctx());
  EXPECT_EQ(r.dwPc, pc);  // the callback never moves pc
  AdvGestureDispatch(ctx());
  EXPECT_EQ(r.dwPc, LabelPc("zoom"));
  ASSERT_EQ(Depth(ctx()), 1);
  EXPECT_EQ(TopEntry(ctx())->dwOffset, pc);
  EXPECT_EQ(TopEntry(ctx())->dwKind, kDataEntryGosub);
  AdvGestureDispatch(ctx());  // taken once
  EXPECT_EQ(Depth(ctx()), 1);
  // Reset between the record and the dispatch: no jump.
  r.dwPc = pc;
  AdvGestureCallback(&zoom, ctx());
  ctx()->gesture.dwLabels[3] = 0;
  AdvGestureDispatch(ctx());
  EXPECT_EQ(r.dwPc, pc);
  EXPECT_EQ(ctx()->gesture.dwPendingId, 0u);
}

TEST_F(Gesture, AFailedPushIsLoggedAndTheJumpStillRuns) {
  ExpectError("memory allocate error DataEntry");
  h->Assemble(kJump);
  Step();
  VelGestureInfo zoom = Record(3, 10, 10, 100);
  AdvGestureCallback(&zoom, ctx());
  VelHeadlessFailAllocAt(1);
  AdvGestureDispatch(ctx());
  VelHeadlessFailAllocAt(0);
  EXPECT_EQ(ctx()->script.runner.dwPc, LabelPc("zoom"));
  EXPECT_EQ(Depth(ctx()), 0);
}

TEST_F(Gesture, AHeadlessZoomRunsTheLabelOnTheNextFrameAndRetComesBack) {
  h->Assemble(kJump);
  Step();
  ASSERT_EQ(R(1), 1);
  VelHeadlessFinger(0, 1, 100, 100);
  VelHeadlessFinger(0, 2, 200, 100);
  Step();
  EXPECT_EQ(R(5), 0);
  const uint32_t pc = ctx()->script.runner.dwPc;
  const int32_t loops = R(2);
  VelHeadlessFinger(1, 2, 240, 100);
  Step();  // the zoom begins: this frame's script step jumps
  EXPECT_EQ(R(5), 1);
  EXPECT_EQ(R(6), 140);  // the finger distance (one monitor at the origin)
  EXPECT_EQ(R(8), 0);    // parked at the routine's wait
  EXPECT_EQ(R(2), loops);
  ASSERT_EQ(Depth(ctx()), 1);
  EXPECT_EQ(TopEntry(ctx())->dwOffset, pc);
  EXPECT_EQ(TopEntry(ctx())->dwKind, kDataEntryGosub);
  EXPECT_TRUE(Logged("gesture 3 : ", 10));
  Step();  // ret comes back and the loop goes on in the same pass
  EXPECT_EQ(R(8), 1);
  EXPECT_EQ(Depth(ctx()), 0);
  EXPECT_EQ(R(2), loops + 1);
  // The lift ends the zoom: one more record, one more run of the routine.
  VelHeadlessFinger(2, 2, 240, 100);
  Step();
  EXPECT_EQ(R(5), 2);
  EXPECT_EQ(ctx()->gesture.info.dwFlags, VEL_GESTURE_END);
}

TEST_F(Gesture, DuringABackgroundBlockTheJumpWaitsForItsEnd) {
  h->Assemble(R"(
    call gesture_call_set(3, zoom) -> r1
    call work_process_begin
    call wait(200, 0)
    mov r3, 1
    call work_process_end
loop:
    add r2, 1
    call wait_frame
    goto loop
zoom:
    add r5, 1
    mov r6, r3
    ret
)");
  Step();  // the main pass hands the block to the work thread
  ASSERT_TRUE(Stopped());
  VelHeadlessFinger(0, 1, 100, 100);
  VelHeadlessFinger(0, 2, 200, 100);
  Step();
  VelHeadlessFinger(1, 2, 240, 100);
  Step();
  ASSERT_TRUE(Stopped()) << "the block's 200 ms wait outlasts two frames";
  EXPECT_EQ(ctx()->gesture.dwPendingId, 3u);
  EXPECT_EQ(R(5), 0);
  for (int i = 0; i < 200000 && Stopped(); ++i) {
    Step();
    if (Stopped()) {
      ASSERT_EQ(R(5), 0) << "jumped while the block owned pc";
    }
  }
  ASSERT_FALSE(Stopped());
  for (int i = 0; i < 3 && R(5) == 0; ++i) Step();
  EXPECT_EQ(R(5), 1);
  EXPECT_EQ(R(6), 1);  // after the block's last word
  EXPECT_EQ(Depth(ctx()), 0);
  EXPECT_GT(R(2), 0);
}

}  // namespace
}  // namespace frame_test
