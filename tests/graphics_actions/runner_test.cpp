// The runner through the engine frame: section timing, zero-time chains, run ends with both
// stop modes, loop passes, sync_run holding the script, late frames and the clock wrap.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/graphics_actions/actions_fixture.h"

namespace actions_test {
namespace {

using Runner = ActionTest;

// A [100, 0, 100] line: the zero-time section is created and finished in the frame the first
// ends, the third starts in that frame, and the line is done 200 ms in. Also across the wrap.
TEST_F(Runner, HundredZeroHundredLine) {
  for (uint32_t start : {frame_test::kT0, 0xFFFFFE00u, 0xFFFFFF9Cu}) {
    char trace[32];
    std::snprintf(trace, sizeof trace, "start 0x%08X", start);
    SCOPED_TRACE(trace);
    TearDown();
    frames_ = 0;
    SetUp();
    VelHeadlessSetTime(start);
    GraphObject* o = Layer(5);
    Script(
        "    call action_straight(0, 5, 10, 0, 0, 100)\n"
        "    call action_straight(0, 5, 20, 0, 0, 0)\n"
        "    call action_straight(0, 5, 30, 0, 0, 100)\n"
        "    call action_run(0, 1000)\n");
    struct Row {
      uint32_t step;
      int32_t act, commit;
      uint32_t section;
    } rows[] = {{0, 0, 0, 0}, {50, 5, 0, 0}, {50, 0, 30, 2}, {50, 15, 30, 2}, {50, 0, 60, 3}};
    uint32_t e = 0;
    for (const Row& r : rows) {
      Step(r.step);
      e += r.step;
      EXPECT_EQ(E(0), e);
      EXPECT_EQ(Act(o), r.act) << "e " << e;
      EXPECT_EQ(Commit(o), r.commit) << "e " << e;
      EXPECT_EQ(C(0).status[0].nSection, r.section) << "e " << e;
      EXPECT_EQ(AdvGraphObjectPosSum(o, 0), r.act + r.commit);
    }
    EXPECT_FLOAT_EQ(o->ActCommit.fPos[0], 60.0f);
    Step(799);
    EXPECT_EQ(C(0).bRun, 1u);
    Step(1);
    EXPECT_EQ(C(0).bRun, 0u) << "run ends at e >= its time";
    EXPECT_EQ(Base(o), 60);
    EXPECT_EQ(Commit(o), 0);
    EXPECT_EQ(C(0).lines[0].nCount, 0u) << "an ended context is empty";
  }
}

TEST_F(Runner, LoneZeroTimeSectionShowsItsEndInTheFirstFrame) {
  GraphObject* o = Layer(5);
  Script("    call action_straight(0, 5, 7, -3, 0, 0)\n    call action_run(0, 100)\n");
  Step();
  EXPECT_EQ(Act(o), 0);
  EXPECT_EQ(AdvGraphObjectPosSum(o, 0), 7);
  EXPECT_EQ(AdvGraphObjectPosSum(o, 1), -3);
  EXPECT_EQ(C(0).status[0].nSection, 1u);
  EXPECT_EQ(C(0).status[0].bBusy, 0u);
}

TEST_F(Runner, NegativeDeltasRoundTowardZeroWithTheirBias) {
  GraphObject* o = Layer(5);
  Script("    call action_straight(0, 5, -10, 10, 0, 100)\n    call action_run(0, 100)\n");
  Step();
  Step(50);
  EXPECT_EQ(o->b.nActPos[0], -5);
  EXPECT_EQ(o->b.nActPos[1], 5);
  EXPECT_FLOAT_EQ(o->b.fActPos[0], -5.25f);
  Step(50);
  EXPECT_EQ(Base(o), -10);
  EXPECT_EQ(o->a.nBasePos[1], 10);
}

// run 500 over lines of 1000 ms: stop 0 completes every section, stop 1 freezes the running
// ones where they are and drops the rest.
TEST_F(Runner, RunEndsItsLinesWithTheStopMode) {
  struct Case {
    uint32_t stop;
    int32_t a, b;
  } cases[] = {{0, 100, 90}, {1, 50, 47}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.stop);
    TearDown();
    frames_ = 0;
    SetUp();
    GraphObject* a = Layer(5);
    GraphObject* b = Layer(6);
    Script(
        "    call action_straight(0, 5, 100, 0, 0, 1000)\n"
        "    call action_straight(1, 6, 40, 0, 0, 300)\n"
        "    call action_straight(1, 6, 50, 0, 0, 700)\n"
        "    call action_run(0, 500)\n");
    Step();
    M().nStopMode[0] = k.stop;
    Step(400);  // the second section of line 1 starts here
    EXPECT_EQ(C(0).status[1].nSection, 1u);
    Step(100);
    EXPECT_EQ(C(0).bRun, 0u);
    EXPECT_EQ(Base(a), k.a);
    EXPECT_EQ(Base(b), k.b);
    EXPECT_EQ(Act(a), 0) << "no Run in the end frame";
    EXPECT_EQ(M().nStopMode[0], 0u) << "the stop mode is used up";
  }
}

// Loop passes accumulate in ActCommit until the context ends; counts 0 and 0xFFFFFFFF loop
// without end (only the endless count marks each pass).
TEST_F(Runner, LoopRunCounts) {
  struct Case {
    uint32_t count;
    bool ends;
    int32_t base;
  } cases[] = {{1, true, 10}, {2, true, 20}, {0, false, 0}, {0xFFFFFFFF, false, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    TearDown();
    frames_ = 0;
    SetUp();
    GraphObject* o = Layer(5);
    Script("    call action_straight(0, 5, 10, 0, 0, 100)\n");
    Step();
    C(0).dwTime = k.count;
    C(0).nMode = kActionLoopRun;
    ActionContextStart(&C(0));
    int marks = 0;
    for (int i = 0; i < 100; ++i) {
      Step();
      marks += C(0).bPassDone ? 1 : 0;
    }
    EXPECT_EQ(C(0).bRun != 0, !k.ends);
    EXPECT_EQ(Base(o), k.base);
    if (!k.ends) {
      EXPECT_GE(Commit(o), 80) << "passes accumulate";
      EXPECT_EQ(Commit(o) % 10, 0);
      EXPECT_EQ(marks, Commit(o) / 10 - (k.count == 0 ? 1 : 0));
    }
  }
}

TEST_F(Runner, EmptyLoopRunEndsAfterItsCountOfFrames) {
  Script("");
  Step();
  C(1).dwTime = 3;
  C(1).nMode = kActionLoopRun;
  ActionContextStart(&C(1));
  for (int i = 0; i < 2; ++i) {
    Step();
    EXPECT_EQ(C(1).bRun, 1u);
  }
  Step();
  EXPECT_EQ(C(1).bRun, 0u);
}

// sync_run holds the script until its time has passed; it ends before its lines move and the
// next instruction runs in the following frame.
TEST_F(Runner, SyncRunHoldsTheScript) {
  GraphObject* o = Layer(5);
  Script(
      "    call action_straight(0, 5, 100, 0, 0, 500)\n"
      "    call action_sync_run(0, 500)\n"
      "    mov r1, 1\n");
  Step();
  EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, 1);
  int ended = StepUntil([&] { return C(0).bRun == 0; });
  EXPECT_EQ(ended, 33);  // 512 ms in
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(Base(o), 100);
  EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, 0);
  Step();
  EXPECT_EQ(R(1), 1);
}

TEST_F(Runner, SyncRunOfZeroOrUnderCtrlYieldsOnce) {
  for (bool ctrl : {false, true}) {
    SCOPED_TRACE(ctrl ? "ctrl" : "time 0");
    TearDown();
    frames_ = 0;
    SetUp();
    GraphObject* o = Layer(5);
    Script(std::string("    call action_straight(0, 5, 100, 0, 0, 500)\n") + "    call action_sync_run(0, " +
           (ctrl ? "500" : "0") + ")\n    mov r1, 1\n");
    if (ctrl) VelHeadlessKeyDown(VEL_KEY_CTRL);
    Step();
    EXPECT_EQ(C(0).bRun, 0u);
    EXPECT_EQ(Base(o), 100) << "the sections jump to their end";
    EXPECT_EQ(R(1), 0);
    EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, 0);
    Step();
    EXPECT_EQ(R(1), 1);
  }
}

TEST_F(Runner, CtrlEndsARunningSyncRunBeforeItsLinesMove) {
  GraphObject* o = Layer(5);
  Script("    call action_straight(0, 5, 100, 0, 0, 500)\n    call action_sync_run(0, 500)\n    mov r1, 1\n");
  Step();
  Step();
  EXPECT_EQ(Act(o), 3);
  VelHeadlessKeyDown(VEL_KEY_CTRL);
  Step();
  EXPECT_EQ(C(0).bRun, 0u);
  EXPECT_EQ(Act(o), 0);
  EXPECT_EQ(Base(o), 100);
}

// After a stall the line catches up one section per frame and keeps its planned end.
TEST_F(Runner, StallCatchesUpOneSectionPerFrame) {
  GraphObject* o = Layer(5);
  std::string body;
  for (int i = 0; i < 4; ++i) body += "    call action_straight(0, 5, 10, 0, 0, 100)\n";
  Script(body + "    call action_run(0, 10000)\n");
  Step();
  struct Row {
    uint32_t step, section, end;
    int32_t commit;
  } rows[] = {{350, 1, 200, 10}, {16, 2, 300, 20}, {16, 3, 400, 30}, {16, 3, 400, 30}, {16, 4, 400, 40}};
  for (const Row& r : rows) {
    Step(r.step);
    SCOPED_TRACE(E(0));
    EXPECT_EQ(C(0).status[0].nSection, r.section);
    EXPECT_EQ(C(0).status[0].dwEndTime, r.end);
    EXPECT_EQ(Commit(o), r.commit);
  }
  EXPECT_EQ(E(0), 414u);
}

TEST_F(Runner, MissingSpriteLogsEveryRunningFrame) {
  ExpectError("ActionStraightのレイヤーがない");
  ExpectError("name= / voice= / ");  // the current line follows the error
  GraphObject* o = Layer(5, false);
  Script("    call action_straight(0, 5, 10, 0, 0, 100)\n    call action_run(0, 100)\n");
  Step();
  ClearLogs();
  Step(30);
  Step(30);
  int count = 0;
  for (const auto& l : Logs()) count += l.text.find("ActionStraightのレイヤーがない") != std::string::npos;
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Act(o), 0);
  Step(40);
  EXPECT_EQ(Base(o), 10) << "the end needs no sprite";
}

TEST_F(Runner, WaitSectionsAndUnbuiltTypesHoldTheLine) {
  GraphObject* o = Layer(5);
  Script("    call action_wait(0, 100)\n    call action_straight(0, 5, 10, 0, 0, 0)\n    call action_run(0, 500)\n");
  Step();
  C(0).lines[0].sections[0].nType = 17;  // no operations yet: runs as a wait
  Step(99);
  EXPECT_EQ(Commit(o), 0);
  Step(1);
  EXPECT_EQ(Commit(o), 10);
}

TEST_F(Runner, SaturatingConversion) {
  struct Case {
    float v;
    int32_t want;
  } cases[] = {{2.9f, 2}, {-2.9f, -2}, {0.0f, 0}, {3e9f, INT32_MAX}, {-3e9f, INT32_MIN},
               {2147483648.0f, INT32_MAX}, {-2147483648.0f, INT32_MIN}, {__builtin_nanf(""), 0},
               {__builtin_inff(), INT32_MAX}, {-__builtin_inff(), INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(ActionFloatToInt(c.v), c.want) << c.v;
}

}  // namespace
}  // namespace actions_test
