// The action commands from scripts: what each section command stores, the active context, the
// start-all commands, loops, waits, the push copy, clear marks and stop modes.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/script/call_stack.h"
#include "engine/script/interpreter.h"
#include "graphics/action_commands.h"
#include "tests/graphics_actions/actions_fixture.h"
#include "vel/ui/ui_control.h"

namespace actions_test {
namespace {

using SectionCommands = ActionTest;

// Calls a command handler directly, without a script. The words are pushed from last to first,
// which leaves the first argument on top of the stack, where the handler expects it. The effect is
// there when the call returns, with no frame between, and the handler's return value is passed on.
int Call(EngineContext* ctx, int (*handler)(EngineContext*), std::initializer_list<int32_t> args) {
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) AdvStackPush(ctx, *it);
  return handler(ctx);
}

constexpr int32_t kObj = 21;  // pool index of layer image 5

// Each command on its own line: its stored type, time and parameter words.
TEST_F(SectionCommands, EveryCommandStoresItsWords) {
  struct Row {
    std::string args;  // after the line number
    const char* command;
    uint32_t type, time;
    // The words wanted from dwParam. Most commands turn image number 5 into its pool index, but
    // the mask commands, action_set_alpha and the graph commands keep the number as given.
    // action_straight_decele stores the sum of its two times, 100 + 50 = 150. The circles take
    // their time as the last argument but one, and their last word tells circle (1) from
    // circle_return (0).
    std::vector<int32_t> params;
  } rows[] = {
      {"5, 1, -2, 3, 100", "action_straight", 0, 100, {kObj, 1, -2, 3}},
      {"5, 2, 3, 4", "action_shake", 1, 4, {kObj, 2, 3}},
      {"5, -255, 7", "action_alpha", 2, 7, {kObj, -255}},
      {"9", "action_wait", 3, 9, {0}},
      {"5, 1, 2, 3, 8", "action_rotate", 4, 8, {kObj, 1, 2, 3}},
      {"5, 50, 6", "action_scale", 5, 6, {kObj, 50}},
      {"5, 10, 41, 5", "action_movepos", 6, 5, {kObj, 10, 41}},
      {"5, 4, 5, 6, 7", "action_decele", 7, 7, {kObj, 4, 5, 6}},
      {"5, 4, 5, 6, 8", "action_accele", 8, 8, {kObj, 4, 5, 6}},
      {"3, 1, 1, 250", "action_se_play", 9, 250, {3, 1, 1}},
      {"5, 1, 20, 100, 400", "action_shake2", 10, 400, {kObj, 1, 20, 100}},
      {"5, 2, 3, 11", "action_animation", 11, 11, {kObj, 2, 3}},
      {"5, 64, 0, 64, 32, 12", "action_animation_ex", 12, 12, {kObj, 64, 0, 64, 32}},
      {"5, 19, 50, 13", "action_scale_ex", 13, 13, {kObj, 19, 50}},
      {"5, 20, 1, 2, 3, 14", "action_rotate_ex", 14, 14, {kObj, 20, 1, 2, 3}},
      {"5, 1, 2, 3, 15", "action_straight2", 15, 15, {kObj, 1, 2, 3}},
      {"5, 21, 1, 2, 3, 4, 16", "action_move_rect", 16, 16, {kObj, 21, 1, 2, 3, 4}},
      {"5, 10, 20, 30, 17", "action_color", 17, 17, {kObj, 10, 20, 30}},
      {"5, 1, 2, 3, 4, 5, 6, 7, 8, 18, 22", "action_circle", 18, 18, {kObj, 1, 2, 3, 4, 5, 6, 7, 8, 22, 1}},
      {"5, 1, 2, 3, 4, 5, 6, 7, 8, 19, 23", "action_circle_return", 19, 19, {kObj, 1, 2, 3, 4, 5, 6, 7, 8, 23, 0}},
      {"5, 6, 7, 20", "action_set_mask", 20, 20, {5, 6, 7}},
      {"5, 6, 7, 21", "action_set_mask_out", 21, 21, {5, 6, 7}},
      {"4, 22", "action_graph_show", 22, 22, {4}},
      {"4, 23", "action_graph_hide", 23, 23, {4}},
      {"5, 128, 24", "action_set_alpha", 24, 24, {5, 128}},
      {"5, 10, 0, 0, 100, 20, 0, 0, 50", "action_straight_decele", 25, 150, {kObj, 10, 0, 0, 100, 20, 0, 0, 50}},
      {"5, 1, 2, 3, 41, 26", "action_ease_move", 26, 26, {kObj, 1, 2, 3, 41}},
      {"5, -9, 27, 27", "action_ease_alpha", 27, 27, {kObj, -9, 27}},
  };
  std::string body;
  int line = 0;
  // The row's position is used as the line number, so each command is the only section on its
  // line. The 28 rows fit in the 60 lines of a context.
  for (const Row& r : rows) body += "    call " + std::string(r.command) + "(" + std::to_string(line++) + ", " + r.args + ")\n";
  Script(body);
  // The script appends sections but starts no run, so the stored words can be read just as the
  // commands left them.
  Step();
  EXPECT_EQ(ctx()->script.nIntStackCount, 0) << "every word consumed";
  line = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    const ActionLine& l = C(0).lines[line++];
    // An ASSERT, because without exactly one section the words read below would mean nothing.
    ASSERT_EQ(l.nCount, 1u);
    EXPECT_EQ(l.sections[0].nType, r.type);
    EXPECT_EQ(l.sections[0].dwTime, r.time);
    // Checks all 16 words: those behind the given parameters must be 0, so a command that writes
    // one word too many is caught as well.
    for (size_t i = 0; i < 16; ++i)
      EXPECT_EQ(static_cast<int32_t>(l.sections[0].dwParam[i]), i < r.params.size() ? r.params[i] : 0) << "word " << i;
  }
}

// A refused append leaves the next command its own words.
TEST_F(SectionCommands, RefusedAppendsConsumeTheirWords) {
  ExpectError("action line over [60]");
  ExpectError("action section over [120]");
  // Lines run from 0 to 59, so 60 is the first one refused. The two commands with the longest
  // argument lists, 12 and 10 words, are used because words left behind by them would shift the
  // arguments of what follows.
  std::string body = "    call action_circle(60, 5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10)\n";
  body += "    call action_straight_decele(60, 5, 1, 2, 3, 4, 5, 6, 7, 8)\n";
  // A line holds 120 sections, so the last of these 121 appends is refused. The loop index as time
  // keeps the sections apart.
  for (int i = 0; i < 121; ++i) body += "    call action_alpha(3, 5, 1, " + std::to_string(i) + ")\n";
  body += "    call action_color(1, 5, 1, 2, 3, 44)\n";
  Script(body);
  Step();
  EXPECT_TRUE(Logged("action line over [60]", 0));
  EXPECT_TRUE(Logged("action section over [120]", 0));
  EXPECT_EQ(C(0).lines[3].nCount, 120u);
  ASSERT_EQ(C(0).lines[1].nCount, 1u);
  // The time is the command's last argument. It arrives as 44 only if the refused commands before
  // it took all their own words from the stack.
  EXPECT_EQ(C(0).lines[1].sections[0].dwTime, 44u);
  EXPECT_EQ(ctx()->script.nIntStackCount, 0);
}

using ControlCommands = ActionTest;

TEST_F(ControlCommands, ActiveContext) {
  ExpectError("action count over [-1][old=3]");
  ExpectError("action count over [16][old=3]");
  Layer(5);
  // r3 and r4 start at 9 to make a missing result visible: a refused number must leave the
  // register alone. The run at the end uses -1, which stands for the active context and so must
  // reach context 3, the one that also received the straight move.
  Script(
      "    mov r3, 9\n    mov r4, 9\n"
      "    call set_active_action(3) -> r1\n    call get_active_action() -> r2\n"
      "    call action_straight(0, 5, 10, 0, 0, 100)\n"
      "    call set_active_action(-1) -> r3\n    call set_active_action(16) -> r4\n"
      "    call action_run(-1, 100)\n");
  Step();
  EXPECT_EQ(R(1), 0);
  EXPECT_EQ(R(2), 3);
  EXPECT_EQ(R(3), 9) << "no result written";
  EXPECT_EQ(R(4), 9);
  // The two refused calls leave the active context at 3.
  EXPECT_EQ(M().nActive, 3u);
  EXPECT_EQ(C(3).lines[0].nCount, 1u);
  EXPECT_EQ(C(3).bRun, 1u);
  EXPECT_TRUE(Logged("action count over [-1][old=3]", 0));
  EXPECT_TRUE(Logged("set_active_action 3", 10));
  EXPECT_TRUE(Logged("[3]get_active_action", 10));
}

// With 13 contexts busy, sync_run_all starts the other three, each holding one script point.
TEST_F(ControlCommands, SyncRunAllHoldsOnePointPerContext) {
  std::string body;
  // A loop count of 0 runs without end, so contexts 3 to 15 stay busy for the whole test and
  // sync_run_all finds only 0 to 2 idle.
  for (int i = 3; i < 16; ++i) body += "    call action_loop_run(" + std::to_string(i) + ", 0)\n";
  body += "    call action_sync_run_all(100)\n    mov r1, 1\n";
  Script(body);
  Step();
  // One point for each context started, not one for the command. The script stays held, with r1
  // still 0, until the contexts have ended and the depth is back at 0.
  EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(C(i).nMode, kActionSyncRun);
    EXPECT_EQ(C(i).bPointPushed, 1u);
  }
  EXPECT_EQ(C(3).nMode, kActionLoopRun);
  EXPECT_EQ(R(1), 0);
  ASSERT_GT(StepUntil([&] { return R(1) == 1; }), 0);
  EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, 0);
  EXPECT_TRUE(Logged("action_sync_run_all 100", 10));
}

// A context whose point could not be pushed (full stack) pops none when it ends.
TEST_F(ControlCommands, SyncRunAllWithAFullPointStack) {
  ExpectError("script point push stack over");
  Script("");
  Step();
  // Fakes a full stack by setting the depth alone, with no real points behind it. The depth has to
  // go back to 0 at the end, before the engine could use these entries.
  ctx()->script.runner.nScriptPointDepth = kScriptPointMax;
  Call(ctx(), AdvCmdActionSyncRunAll, {50});
  // bPointPushed records whether the push worked. The end of a context relies on it: popping
  // without a push of its own would take a point that belongs to someone else.
  for (const ActionContext& c : M().contexts) EXPECT_EQ(c.bPointPushed, 0u);
  Step(60);
  EXPECT_EQ(AdvActionSyncRunIs(ctx()), 0);
  EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, kScriptPointMax) << "nothing popped";
  ctx()->script.runner.nScriptPointDepth = 0;
}

TEST_F(ControlCommands, SyncRunAllFromTheScriptThread) {
  ExpectError("** error action_sync_run_all(500) method from thread call");
  GraphObject* o = Layer(5);
  Script("");
  Step();
  Call(ctx(), AdvCmdActionStraight, {0, 5, 10, 0, 0, 500});
  // An entry of the thread kind makes the commands called next see themselves as running in the
  // script thread, where waiting is not possible. An ASSERT, since the rest of the test depends on
  // it.
  ASSERT_EQ(AdvDataEntryPush(ctx(), 12, kDataEntryThread), 1);
  Call(ctx(), AdvCmdActionSyncRunAll, {500});
  // The error message quotes the time asked for, 500, but the run is logged with 0. A run of no
  // length ends within the call, so the move lands at 10 without a frame and no script point is
  // left behind.
  EXPECT_TRUE(Logged("action_sync_run_all 0", 10));
  for (const ActionContext& c : M().contexts) EXPECT_EQ(c.bRun, 0u);
  EXPECT_EQ(Base(o), 10);
  EXPECT_EQ(ctx()->script.runner.nScriptPointDepth, 0);
}

TEST_F(ControlCommands, RunAllStartsEveryIdleContextAndEndsAtOnceWithoutEffects) {
  GraphObject* o = Layer(5);
  Script("    call action_straight(0, 5, 10, 0, 0, 100)\n    call action_run_all(200)\n");
  Step();
  for (const ActionContext& c : M().contexts) EXPECT_EQ(c.bRun, 1u) << "empty ones too";
  // No time has passed since the run started, yet the base takes the whole 10: clearing a context
  // without a stop mode finishes its sections at their end values.
  Call(ctx(), AdvCmdActionClearAll, {});
  for (const ActionContext& c : M().contexts) EXPECT_EQ(c.bRun, 0u);
  EXPECT_EQ(Base(o), 10) << "clear_all ended the move";
  EXPECT_TRUE(Logged("action_clear_all", 10));

  Call(ctx(), AdvCmdActionStraight, {0, 5, 5, 0, 0, 100});
  // With effects off, run_all must start and finish within the call, so the second move brings the
  // base from 10 to 15. Effects are switched on again before the checks, which keeps the setting
  // from leaking into other tests.
  VelEffectEnable(0);
  Call(ctx(), AdvCmdActionRunAll, {200});
  VelEffectEnable(1);
  for (const ActionContext& c : M().contexts) EXPECT_EQ(c.bRun, 0u);
  EXPECT_EQ(Base(o), 15);
  EXPECT_TRUE(Logged("action_run_all 200", 10));
}

TEST_F(ControlCommands, LoopRunWithoutEndUntilCleared) {
  Layer(5);
  // Context 2 is first looped while it is empty and context 0 is the active one; only then does it
  // become active, get its move and start again.
  Script("    call action_straight(0, 5, 10, 0, 0, 40)\n    call action_loop_run(2, 0)\n    call set_active_action(2)\n"
         "    call action_straight(0, 5, 10, 0, 0, 40)\n    call action_loop_run(2, 0)\n");
  Step();
  EXPECT_TRUE(Logged("action_loop_run 2, 0", 10));
  // 20 frames of 16 ms are 320 ms, eight passes of the 40 ms move, so a loop that ended after one
  // or a few passes would be caught.
  for (int i = 0; i < 20; ++i) {
    Step(16);
    ASSERT_EQ(C(2).bRun, 1u) << "frame " << i;
  }
  Call(ctx(), AdvCmdActionClear, {2});
  EXPECT_EQ(C(2).bRun, 0u);
  EXPECT_EQ(C(2).lines[0].nCount, 0u);
  EXPECT_TRUE(Logged("action_clear 2", 10));
  // No script call has set up a result register here, so register 0 is chosen by hand for the
  // handler to write to.
  ctx()->script.nResultIndex = 0;
  Call(ctx(), AdvCmdIsActionRun, {2});
  EXPECT_EQ(R(0), 0);
}

TEST_F(ControlCommands, SyncWaitYieldsOneFrame) {
  // No run is active, and the wait still costs one frame each time. The two markers in r1 and r2
  // show how far the script got: one wait is passed in each of the second and third frames. The
  // second wait uses -1 for the active context.
  Script("    call action_sync_wait(0)\n    mov r1, 1\n    call action_sync_wait(-1)\n    mov r2, 1\n");
  Step();
  EXPECT_EQ(R(1), 0);
  Step();
  EXPECT_EQ(R(1), 1);
  EXPECT_EQ(R(2), 0);
  Step();
  EXPECT_EQ(R(2), 1);
  EXPECT_EQ(M().bSyncWaitPending, 0u);
}

TEST_F(ControlCommands, SyncWaitInASkipAndFromTheThread) {
  ExpectError("** error action_sync_wait(0) method from thread call");
  GraphObject* o = Layer(5);
  Script("");
  Step();
  ctx()->words.dwSceneSkip = 1;
  // Cleared just before the call, so the value checked afterwards can only come from the call
  // itself.
  ctx()->script.runner.bYield = 0;
  Call(ctx(), AdvCmdActionSyncWait, {0});
  EXPECT_EQ(ctx()->script.runner.bYield, 0u) << "nothing in a skip";
  ctx()->words.dwSceneSkip = 0;

  Call(ctx(), AdvCmdActionStraight, {0, 5, 10, 0, 0, 500});
  Call(ctx(), AdvCmdActionRun, {0, 1000});
  ASSERT_EQ(AdvDataEntryPush(ctx(), 12, kDataEntryThread), 1);
  // The thread cannot wait out the 1000 ms run, so the command ends the run at once and the move
  // lands at its full 10. The yield is still requested.
  Call(ctx(), AdvCmdActionSyncWait, {0});
  EXPECT_EQ(C(0).bRun, 0u);
  EXPECT_EQ(Base(o), 10);
  EXPECT_EQ(ctx()->script.runner.bYield, 1u);
}

// The held copy misses no time: after the pop it shows where it would have been.
TEST_F(ControlCommands, PushAndPopCatchUp) {
  GraphObject* o = Layer(5);
  Script("    call action_straight(0, 5, 100, 0, 0, 100)\n    call action_run(0, 1000)\n");
  Step();
  Step(20);
  EXPECT_EQ(Call(ctx(), AdvCmdActionPush, {}), 1);
  EXPECT_TRUE(Logged("action_push", 10));
  EXPECT_EQ(C(0).bRun, 0u);
  // The live contexts are empty during these 30 ms, so the object shows no delta. After the pop
  // the move counts from its old start: 20 + 30 + 10 = 60 ms of 100 gives 60, where a paused clock
  // would give 30.
  Step(30);
  EXPECT_EQ(Act(o), 0);
  Call(ctx(), AdvCmdActionPop, {});
  Step(10);
  EXPECT_EQ(Act(o), 60);
}

TEST_F(ControlCommands, PushWithoutMemory) {
  Layer(5);
  Script("    call action_straight(0, 5, 100, 0, 0, 100)\n    call action_run(0, 1000)\n");
  Step();
  int boxes = 0;
  // The hook is a plain function pointer, so the lambda captures nothing and gets the counter
  // through its last argument.
  VelHeadlessSetBoxHook([](const char*, const char*, int, void* n) { ++*static_cast<int*>(n); }, &boxes);
  // Makes the first allocation from here on fail. It is switched off right after the push, so that
  // no later allocation is hit.
  VelHeadlessFailAllocAt(1);
  EXPECT_EQ(Call(ctx(), AdvCmdActionPush, {}), 0);
  VelHeadlessFailAllocAt(0);
  VelHeadlessSetBoxHook(nullptr, nullptr);
  EXPECT_EQ(boxes, 1);
  // A failed push must leave the live contexts as they were. Had they been cleared without a copy,
  // the running move would be lost.
  EXPECT_EQ(C(0).bRun, 1u);
  EXPECT_EQ(C(0).lines[0].nCount, 1u);
  EXPECT_EQ(M().lpPushCopy, nullptr);
}

// For both commands -1 means the active context, here 0, while -3 and 16 are refused. Stop mode 7
// is logged as given but stored as 1. set_action_clear only sets a mark: the context goes on
// running until AdvActionClearApply ends it.
TEST_F(ControlCommands, ClearMarksAndStopModes) {
  ExpectError("set_action_clear count over [16]");
  ExpectError("set_action_stop count over [-3]");
  GraphObject* o = Layer(5);
  Script(
      "    call action_straight(0, 5, 100, 0, 0, 100)\n    call set_action_stop(-1, 7)\n    call set_action_stop(-3, 1)\n"
      "    call action_run(0, 1000)\n    call set_action_clear(-1)\n    call set_action_clear(16)\n");
  Step();
  EXPECT_EQ(M().nStopMode[0], 1u);
  EXPECT_EQ(M().bClear[0], 1u);
  EXPECT_TRUE(Logged("set_action_stop 0 7", 10));
  EXPECT_TRUE(Logged("set_action_clear 0", 10));
  Step(30);
  AdvActionClearApply(ctx());  // as the end of a text line does
  EXPECT_EQ(C(0).bRun, 0u);
  EXPECT_EQ(M().bClear[0], 0u);
  // At 30 ms of 100 the move shows 30, and the stop mode makes the clear keep that value. Without
  // it the base would take the end value, 100.
  EXPECT_EQ(Base(o), 30) << "stopped where it was";
}

}  // namespace
}  // namespace actions_test
