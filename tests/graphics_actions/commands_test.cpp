// The action commands: the append rule, starting in run and sync_run mode, and the run query.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "graphics/action_commands.h"
#include "tests/graphics_actions/actions_fixture.h"

namespace actions_test {
namespace {

using Commands = ActionTest;

// Calls a handler directly with its arguments in script order (the first is popped first).
int Call(EngineContext* ctx, int (*handler)(EngineContext*), std::initializer_list<int32_t> args) {
  // Walking the list backwards leaves the first argument on top of the stack: {7, 90} pushes 90,
  // then 7, so the handler pops the line number 7 before the time 90.
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) AdvStackPush(ctx, *it);
  return handler(ctx);
}

TEST_F(Commands, SectionsLandInTheActiveContextInArgumentOrder) {
  ExpectError("fail original image no");
  Script("");
  Step();
  // Appends take a line number but no context, so the active index decides where they land. Moving
  // it to 3 sends all three sections there and leaves context 0 empty.
  M().nActive = 3;
  Call(ctx(), AdvCmdActionStraight, {7, 5, 11, -12, 13, 250});
  // An unresolvable image logs an error but does not refuse the append. The section is stored with
  // image -1 and still counts, which is why the line holds three sections.
  Call(ctx(), AdvCmdActionStraight, {7, 0x03000000, 1, 2, 3, 4});  // no such image kind
  Call(ctx(), AdvCmdActionWait, {7, 90});
  const ActionLine& l = C(3).lines[7];
  ASSERT_EQ(l.nCount, 3u);
  EXPECT_EQ(l.sections[0].nType, kActionStraight);
  EXPECT_EQ(l.sections[0].dwParam[0], 21u) << "layer 5's pool index";
  // Parameters are stored unsigned, so a negative offset has to be cast back before comparing.
  EXPECT_EQ(static_cast<int32_t>(l.sections[0].dwParam[2]), -12);
  EXPECT_EQ(l.sections[0].dwParam[3], 13u);
  EXPECT_EQ(l.sections[0].dwTime, 250u);
  EXPECT_EQ(static_cast<int32_t>(l.sections[1].dwParam[0]), -1);
  EXPECT_EQ(l.sections[2].nType, kActionWait);
  EXPECT_EQ(l.sections[2].dwParam[0], 0u) << "a wait names no image";
  EXPECT_EQ(l.sections[2].dwTime, 90u);
  EXPECT_EQ(C(0).lines[7].nCount, 0u);
  // Handlers pop what they use: 6 + 6 + 2 arguments went in, and none may remain, even after the
  // failed image lookup.
  EXPECT_EQ(ctx()->script.nIntStackCount, 0);
}

// A refused append still consumes its arguments, so the next command reads its own.
TEST_F(Commands, BadLinesAndFullLinesAreRefused) {
  ExpectError("action line over");
  ExpectError("action section over");
  std::string body = "    call action_straight(60, 5, 10, 0, 0, 100)\n    call action_wait(-1, 5)\n";
  for (int i = 0; i < 121; ++i) body += "    call action_wait(2, " + std::to_string(i) + ")\n";
  Script(body + "    call action_wait(1, 250)\n");
  Step();
  EXPECT_TRUE(Logged("action line over [60]", 0));
  EXPECT_TRUE(Logged("action line over [-1]", 0));
  EXPECT_TRUE(Logged("action section over [120]", 0));
  EXPECT_EQ(C(0).lines[2].nCount, 120u);
  EXPECT_EQ(C(0).lines[2].sections[119].dwTime, 119u);
  ASSERT_EQ(C(0).lines[1].nCount, 1u);
  EXPECT_EQ(C(0).lines[1].sections[0].dwTime, 250u);
  for (int i = 3; i < kActionLineCount; ++i) EXPECT_EQ(C(0).lines[i].nCount, 0u);
  EXPECT_EQ(C(0).lines[0].nCount, 0u);
}

TEST_F(Commands, RunStartsOnceAndEndsAtOnceWithoutEffectsOrInASkip) {
  enum Way { kNormal, kEffectsOff, kSceneSkip, kHistorySkip };
  for (Way way : {kNormal, kEffectsOff, kSceneSkip, kHistorySkip}) {
    SCOPED_TRACE(way);
    // Each way needs a newly built fixture, or the section and object offset left by the previous
    // pass would spoil the checks.
    TearDown();
    frames_ = 0;
    SetUp();
    GraphObject* o = Layer(5);
    Script("");
    Step();
    Call(ctx(), AdvCmdActionStraight, {0, 5, 10, 0, 0, 100});
    if (way == kEffectsOff) VelEffectEnable(0);
    if (way == kSceneSkip) ctx()->words.dwSceneSkip = 1;
    if (way == kHistorySkip) ctx()->words.dwHistorySkip = 1;
    // Context -1 means the active one. It is resolved before the trace is written, so the log
    // shows 0, along with the requested time even when the run ends at once.
    Call(ctx(), AdvCmdActionRun, {-1, 1000});
    // The effect switch takes no context, so it is turned back on by hand before the checks;
    // rebuilding the fixture is not relied on to restore it.
    VelEffectEnable(1);
    ctx()->words.dwSceneSkip = ctx()->words.dwHistorySkip = 0;
    EXPECT_TRUE(Logged("action_run 0, 1000", 10));
    if (way == kNormal) {
      EXPECT_EQ(C(0).bRun, 1u);
      EXPECT_EQ(C(0).nMode, kActionRun);
      Call(ctx(), AdvCmdActionRun, {0, 50});
      EXPECT_EQ(C(0).dwTime, 1000u) << "a running context is left alone";
      // No frame has been stepped since the start, so the section has not reached the base
      // position yet.
      EXPECT_EQ(Base(o), 0);
    } else {
      EXPECT_EQ(C(0).bRun, 0u);
      EXPECT_EQ(Base(o), 10) << "every section jumps to its end";
    }
  }
}

TEST_F(Commands, ContextArgumentsOutOfRange) {
  ExpectError("count over");
  ExpectError("is_action_run [");
  Script("");
  Step();
  // A sync_run that is carried out can set this flag, so it is cleared first to show that the
  // refused one leaves it alone.
  ctx()->script.runner.bYield = 0;
  // Valid contexts are 0 to 15, plus -1 for the active one, so 16 and -2 are the nearest values
  // outside the range.
  Call(ctx(), AdvCmdActionRun, {16, 100});
  Call(ctx(), AdvCmdActionSyncRun, {-2, 100});
  // Seeding the result register with 9 proves that the failed query writes 0 rather than leaving
  // the register untouched.
  ctx()->script.RegisterFile[0] = 9;
  ctx()->script.nResultIndex = 0;
  Call(ctx(), AdvCmdIsActionRun, {16});
  EXPECT_TRUE(Logged("action_run count over [16]", 0));
  EXPECT_TRUE(Logged("action_sync_run count over [-2]", 0));
  EXPECT_TRUE(Logged("is_action_run [16]", 0));
  EXPECT_EQ(R(0), 0);
  for (const ActionContext& c : M().contexts) EXPECT_EQ(c.bRun, 0u);
  EXPECT_EQ(ctx()->script.runner.bYield, 0u);
  EXPECT_EQ(ctx()->script.nIntStackCount, 0);
}

TEST_F(Commands, IsActionRunFollowsTheContext) {
  Layer(5);
  Script(
      "    call action_straight(4, 5, 10, 0, 0, 100)\n"
      "    call is_action_run(-1) -> r1\n"
      "    call action_run(-1, 100)\n"
      "    call is_action_run(0) -> r2\n"
      "    call is_action_run(-1) -> r3\n"
      "    call is_action_run(1) -> r7\n"
      "    call action_sync_run(0, 500)\n"
      "    mov r6, 1\n"
      "    call wait(200, 0)\n"
      "    call is_action_run(0) -> r4\n"
      "    mov r5, 1\n");
  // Register 7 starts at 9 so that the 0 expected for idle context 1 must come from the query
  // itself.
  ctx()->script.RegisterFile[7] = 9;
  Step();
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(R(2), 1);
  EXPECT_EQ(R(3), 1);
  EXPECT_EQ(R(7), 0);
  // All of this happens in one step: the script runs on past the second start and stops only at
  // its wait, with the mode still plain run and no script point pushed.
  EXPECT_EQ(R(6), 1) << "sync_run on a running context does not yield";
  EXPECT_EQ(C(0).nMode, kActionRun);
  EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, 0);
  // The 200 ms wait outlasts the 100 ms run, so the query after it sees an ended context. Register
  // 5 is polled because it is written after register 4.
  ASSERT_GT(StepUntil([&] { return R(5) == 1; }), 0);
  EXPECT_EQ(R(4), 0);
}

TEST_F(Commands, SyncRunTraceAndItsScriptPoint) {
  Script("    call action_sync_run(2, 100)\n    mov r1, 1\n");
  Step();
  EXPECT_TRUE(Logged("action_sync_run 2, 100", 10));
  // Starting in sync mode pushes a script point and records that on the context. The point is gone
  // again by the time the script reaches its next instruction.
  EXPECT_EQ(C(2).bPointPushed, 1u);
  EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, 1);
  EXPECT_EQ(AdvActionSyncRunIs(ctx()), 1);
  ASSERT_GT(StepUntil([&] { return R(1) == 1; }), 0);
  EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, 0);
  EXPECT_EQ(AdvActionSyncRunIs(ctx()), 0);
}

TEST_F(Commands, SyncRunFromTheScriptThreadEndsAtOnce) {
  ExpectError("** error action_sync_run method from thread call 0, 500");
  GraphObject* o = Layer(5);
  Script("");
  Step();
  Call(ctx(), AdvCmdActionStraight, {0, 5, 10, 0, 0, 500});
  // A thread entry on the data stack is what makes the handler treat the call as coming from the
  // script thread.
  ASSERT_EQ(AdvDataEntryPush(ctx(), 12, kDataEntryThread), 1);
  ctx()->script.runner.bYield = 0;
  Call(ctx(), AdvCmdActionSyncRun, {0, 500});
  EXPECT_TRUE(Logged("** error action_sync_run method from thread call 0, 500", 0));
  // The error reports the requested 500, but the run goes ahead with time 0. The 500 ms section
  // therefore jumps to its end inside the call, and the script still yields with no point left
  // behind.
  EXPECT_TRUE(Logged("action_sync_run 0, 0", 10));
  EXPECT_EQ(C(0).bRun, 0u);
  EXPECT_EQ(Base(o), 10);
  EXPECT_EQ(ctx()->script.runner.bYield, 1u);
  EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, 0);
}

}  // namespace
}  // namespace actions_test
