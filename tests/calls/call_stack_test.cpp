// The call stack and its commands (gosub, ret of every kind, lpush, lpop, lsize, the bound)
// and the script-point stack, through assembled scripts.
#include <gtest/gtest.h>

#include "engine/frame/skip_state.h"
#include "tests/calls/calls_fixture.h"

namespace {

using calls_test::CallsTest;

class CallStack : public CallsTest {};

TEST_F(CallStack, RetWithNowhereToGoResetsAndRestarts) {
  ExpectError("戻り先がないので始めから開始します");
  h->Assemble(R"(
start:
    add temp[r0], 1          ; TempMemory survives the reset
    mov r5, temp[r0]
    eq r5, 2
    if_not_goto first, r5
    mov r8, 1                ; second time round: mark and wait
    call_command 0x120000, 0
first:
    mov r7, 9
    mov user[r0], 4
    push 3
    frame_enter 1
    ret
)");
  calls_test::g_probe = calls_test::ProbeYield;
  ScriptRunner& r = ctx()->script.runner;
  const uint32_t start = r.dwPc;
  r.dwPc = 2;  // a point the script never reaches; the reset must clear it too
  AdvScriptPointPush(ctx());
  r.dwPc = start;
  ctx()->scriptThread.bActive = 1;
  ASSERT_EQ(h->Run(), 1);
  const ScriptState& s = ctx()->script;
  EXPECT_EQ(s.TempMemory[0], 2);
  EXPECT_EQ(R(8), 1);
  EXPECT_EQ(R(7), 0);  // registers, UserMemory, stack, frame and script points were reset
  EXPECT_EQ(s.UserMemory[0], 0);
  EXPECT_EQ(s.nIntStackCount, 0);
  EXPECT_EQ(s.T, 0);
  EXPECT_EQ(s.runner.nScriptPointDepth, 0);
  EXPECT_EQ(ctx()->scriptThread.bActive, 0u);
  EXPECT_TRUE(Logged("戻り先がないので始めから開始します c", 0));
  EXPECT_TRUE(Logged("戻り先がないので始めから開始します c", 10));
}

// Each kind of entry, and an entry of the thread-resume list, taken by one ret: does the
// script go on in the same run, what happens to the running count, is the ret logged.
TEST_F(CallStack, RetByKind) {
  struct Case {
    int sub;
    uint32_t kind;
    bool goes_on;
    int running_after;
    bool logged;
  } cases[] = {
      {kEngineListCallStack, kDataEntryGosub, true, 1, true},
      {kEngineListCallStack, kDataEntryClick, false, 1, true},
      {kEngineListCallStack, kDataEntryHandler, false, 1, true},
      {kEngineListCallStack, kDataEntryThread, false, 0, false},
      {kEngineListThreadResume, kDataEntryGosub, false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sub " << c.sub << " kind " << c.kind);
    h = std::make_unique<sorvane_test::EngineHarness>();
    ClearLogs();
    h->Assemble(R"(
    ret
    mov r1, 1
back:
    mov r2, 1
)");
    ctx()->scriptThread.nRunning = 1;
    uint32_t back = LabelPc("back");
    ASSERT_EQ(AdvDataEntryPush(ctx(), back, c.kind, c.sub), 1);
    h->Run();
    EXPECT_EQ(R(1), 0);
    EXPECT_EQ(R(2), c.goes_on ? 1 : 0);
    if (!c.goes_on) {
      EXPECT_EQ(ctx()->script.runner.dwPc, back);
    }
    EXPECT_EQ(ctx()->scriptThread.nRunning, c.running_after);
    EXPECT_EQ(Logged("ret [", 10), c.logged);
    EXPECT_EQ(VelListGetDataCount(ctx()->hEngineList, c.sub), 0);
  }
}

TEST_F(CallStack, GosubRetAndLsize) {
  h->Assemble(R"(
    gosub sub1
    mov r2, r1
    call lsize -> r4
    goto done
sub1:
    call lsize -> r3
    mov r1, 5
    ret
done:
)");
  h->Run();
  EXPECT_EQ(R(2), 5);
  EXPECT_EQ(R(3), 1);
  EXPECT_EQ(R(4), 0);
  EXPECT_TRUE(Logged("gosub ", 10));
}

TEST_F(CallStack, LpushReturnsWithoutJumping) {
  h->Assemble(R"(
    call lpush(target)
    call lsize -> r1
    mov r2, 1
    ret
    mov r3, 1
target:
    mov r4, 1
)");
  h->Run();
  EXPECT_EQ(R(1), 1);
  EXPECT_EQ(R(2), 1);
  EXPECT_EQ(R(3), 0);
  EXPECT_EQ(R(4), 1);
  EXPECT_EQ(CallDepth(), 0);
}

TEST_F(CallStack, LpopZeroPopsOne) {
  h->Assemble(R"(
    gosub a
a:  gosub b
b:  call lsize -> r1
    call lpop(0)
    call lsize -> r2
)");
  h->Run();
  EXPECT_EQ(R(1), 2);
  EXPECT_EQ(R(2), 1);
  EXPECT_EQ(ctx()->words.dwUnwindCount, 0u);
}

// lpop 3 drops three entries; the ret then takes the fourth and restores X and T twice
// (X first, then T, from the operand stack).
TEST_F(CallStack, LpopThreeThenRetUnwindsFrames) {
  h->Assemble(R"(
    gosub l1
    mov r9, 77
    goto done
l1: gosub l2
l2: gosub l3
l3: gosub l4
l4: push 11
    push 21
    push 12
    push 22
    call lpop(3)
    ret
    mov r8, 1
done:
    call lsize -> r1
)");
  h->Run();
  const ScriptState& s = ctx()->script;
  EXPECT_EQ(R(9), 77);
  EXPECT_EQ(R(8), 0);
  EXPECT_EQ(s.X, 21);
  EXPECT_EQ(s.T, 11);
  EXPECT_EQ(s.nIntStackCount, 0);
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(ctx()->words.dwUnwindCount, 0u);
}

TEST_F(CallStack, LpopOnAShortStackAndNegativeCounts) {
  ExpectError("error : lpop non stack");
  h->Assemble(R"(
    gosub a
a:  call lpop(-2)
    call lsize -> r1
    call lpop(5)
    call lsize -> r2
)");
  h->Run();
  EXPECT_EQ(R(1), 1);
  EXPECT_EQ(R(2), 0);
  EXPECT_TRUE(Logged("error : lpop non stack", 0));
  // A negative count touches neither the stack nor the unwind count.
  EXPECT_EQ(ctx()->words.dwUnwindCount, 4u);
}

// The unwind count of lpop is bounded by what the operand stack holds: the largest count a
// script can pass costs one line, not hundreds of millions of "not stack" lines.
TEST_F(CallStack, RetUnwindIsCutToTheOperandStack) {
  ExpectError("error : lpop non stack");
  ExpectError("lpop unwind count");
  h->Assemble(R"(
    call lpop(0x0FFFFFFF)
    call lpush(target)
    ret
    mov r1, 1
target:
    mov r2, 1
)");
  EXPECT_EQ(h->Run(), 1);
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(R(2), 1);  // the ret returned, in the same run
  int cut = 0, empty = 0;
  for (const auto& l : Logs()) {
    cut += l.text.find("lpop unwind count 268435454 cut to 0") != std::string::npos;
    empty += l.text == "not stack";
  }
  EXPECT_EQ(cut, 1);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(ctx()->words.dwUnwindCount, 0u);

  // Three words for an unwind of four frames: two are restored, the missing T reads 0.
  h = std::make_unique<sorvane_test::EngineHarness>();
  ClearLogs();
  h->Assemble(R"(
    gosub a
    goto done
a:  push 11
    push 21
    push 12
    call lpop(5)
    call lpush(back)
    ret
back:
    mov r3, x
done:
)");
  h->Run();
  const ScriptState& st = ctx()->script;
  EXPECT_EQ(R(3), 11);
  EXPECT_EQ(st.T, 0);
  EXPECT_EQ(st.nIntStackCount, 0);
  EXPECT_TRUE(Logged("lpop unwind count 4 cut to 2 (the operand stack holds 3 words)", 0));
  EXPECT_FALSE(Logged("not stack"));
}

// A failed gosub push names the gosub's own place, not where the run began.
TEST_F(CallStack, GosubAllocationFailureNamesItsPc) {
  ExpectError("memory allocate error DataEntry");
  h->Assemble(R"(
    nop
    nop
    gosub sub
after:
    mov r1, 1
sub:
    mov r2, 1
)");
  VelHeadlessFailAllocAt(1);
  h->Run();
  EXPECT_EQ(R(2), 1);  // jumped anyway
  EXPECT_TRUE(Logged("[" + std::to_string(LabelPc("after")) + "]memory allocate error DataEntry", 0));
}

TEST_F(CallStack, DepthIsBounded) {
  ExpectError("memory allocate error DataEntry");
  h->Assemble(R"(
    mov r1, 0
again:
    call lpush(again)
    add r1, 1
    mov r2, r1
    lt r2, 4100
    if_not_goto out, r2
    goto again
out:
    call lsize -> r3
)");
  h->Run();
  EXPECT_EQ(R(3), kCallStackMax);
  int failures = 0;
  for (const auto& l : Logs()) failures += l.text.find("memory allocate error DataEntry") != std::string::npos;
  EXPECT_EQ(failures, 4100 - kCallStackMax);
}

TEST_F(CallStack, AllocationFailureIsLogged) {
  ExpectError("memory allocate error DataEntry");
  h->Assemble("nop\n");
  VelHeadlessFailAllocAt(1);
  EXPECT_EQ(AdvDataEntryPush(ctx(), 12, kDataEntryGosub), 0);
  EXPECT_EQ(CallDepth(), 0);
  EXPECT_TRUE(Logged("memory allocate error DataEntry", 0));
}

class ScriptPoints : public CallsTest {};

TEST_F(ScriptPoints, FullAndEmpty) {
  ExpectError("script point push stack over");
  ExpectError("script point pop stack none");
  h->Assemble("nop\n");
  ScriptRunner& r = ctx()->script.runner;
  for (int i = 0; i < kScriptPointMax; ++i) {
    r.dwPc = 100 + 4 * i;
    ASSERT_EQ(AdvScriptPointPush(ctx()), 100 + 4 * i);
  }
  EXPECT_FALSE(Logged("script point push stack over"));
  r.dwPc = 500;
  EXPECT_EQ(AdvScriptPointPush(ctx()), -1);
  EXPECT_TRUE(Logged("[500]script point push stack over", 0));
  EXPECT_EQ(r.nScriptPointDepth, kScriptPointMax);
  for (int i = kScriptPointMax - 1; i >= 0; --i) ASSERT_EQ(AdvScriptPointPop(ctx()), 100u + 4 * i);
  EXPECT_FALSE(Logged("script point pop stack none"));
  EXPECT_EQ(AdvScriptPointPop(ctx()), 0u);
  EXPECT_TRUE(Logged("[500]script point pop stack none", 0));
  EXPECT_EQ(r.dwScriptPoints[0], 0u);
}

TEST_F(ScriptPoints, NothingHappensInForcedSkip) {
  h->Assemble("nop\n");
  ScriptRunner& r = ctx()->script.runner;
  r.dwPc = 40;
  ASSERT_EQ(AdvScriptPointPush(ctx()), 40);
  for (uint32_t EngineWords::*word : {&EngineWords::dwSceneSkip, &EngineWords::dwHistorySkip}) {
    ctx()->words.*word = 1;
    EXPECT_EQ(AdvScriptPointPush(ctx()), 0);
    EXPECT_EQ(AdvScriptPointPop(ctx()), 0u);
    EXPECT_EQ(r.nScriptPointDepth, 1);
    ctx()->words.*word = 0;
  }
}

// A text line parks the script; frames pass without moving it; a hover (kind 0) or click
// (kind 1) event from the parked point runs its label, returns and parks again; the pop that
// ends the wait lets the script go on.
TEST_F(ScriptPoints, ParkAcrossFramesAndEventsReturnToThePoint) {
  for (uint32_t kind : {kDataEntryGosub, kDataEntryClick}) {
    SCOPED_TRACE(kind);
    h = std::make_unique<sorvane_test::EngineHarness>();
    h->Assemble(R"(
    mov r1, 1
    call_command 0x120000, 0
    add r2, 1
    goto done
event:
    add r3, 1
    ret
done:
)");
    calls_test::g_probe = calls_test::ProbePushPoint;
    ScriptRunner& r = ctx()->script.runner;
    h->Run();
    const uint32_t parked = r.dwPc;
    EXPECT_EQ(R(1), 1);
    EXPECT_EQ(R(0), static_cast<int32_t>(parked));  // the probe's result: the pushed offset
    EXPECT_EQ(R(2), 0);
    for (int frame = 0; frame < 3; ++frame) h->Run();
    EXPECT_EQ(r.dwPc, parked);
    EXPECT_EQ(R(2), 0);
    for (int n = 1; n <= 2; ++n) {
      ASSERT_EQ(AdvDataEntryPush(ctx(), r.dwPc, kind), 1);
      AdvScriptJumpLabel(ctx(), static_cast<int32_t>(h->Symbol("event")));
      h->Run();
      EXPECT_EQ(R(3), n);
      EXPECT_EQ(r.dwPc, parked);
      h->Run();
      EXPECT_EQ(R(2), 0);
    }
    EXPECT_EQ(AdvScriptPointPop(ctx()), parked);
    h->Run();
    EXPECT_EQ(R(2), 1);
    EXPECT_EQ(CallDepth(), 0);
  }
}

}  // namespace
