// Ending contexts from outside the runner: the push copy, pop, release-all (also from the
// script reset) and the clear marks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/script/script_state.h"
#include "tests/graphics_actions/actions_fixture.h"
#include "vel/ui/ui_control.h"

namespace actions_test {
namespace {

using Contexts = ActionTest;

ActionSection Straight(uint32_t image, int32_t dx, uint32_t time) {
  ActionSection s{};
  s.nType = kActionStraight;
  s.dwParam[0] = image;
  s.dwParam[1] = static_cast<uint32_t>(dx);
  s.dwTime = time;
  return s;
}

// Fills line 0 of context n with one straight move and, unless idle, starts it in run mode.
void Fill(EngineContext* ctx, int n, uint32_t image, int32_t dx, uint32_t time, bool start, uint32_t run_time = 1000) {
  ActionManager& m = ctx->actions;
  const uint32_t active = m.nActive;
  m.nActive = static_cast<uint32_t>(n);
  ASSERT_EQ(AdvActionSectionAppend(ctx, 0, Straight(image, dx, time)), 1);
  m.nActive = active;
  if (start) {
    m.contexts[n].dwTime = run_time;
    m.contexts[n].nMode = kActionRun;
    ActionContextStart(&m.contexts[n]);
  }
}

TEST_F(Contexts, PopIntoAnIdleFilledSlotAppliesItFirstAndKeepsTheStartTime) {
  GraphObject* a = Layer(5);
  GraphObject* b = Layer(6);
  Script("");
  Step();
  Fill(ctx(), 0, 5, 10, 100, true);
  const uint32_t start = C(0).dwStartTime;
  Step(0);
  Step(50);
  EXPECT_EQ(Act(a), 5);
  ASSERT_EQ(AdvActionPush(ctx()), 1);
  ASSERT_NE(M().lpPushCopy, nullptr);
  EXPECT_EQ(C(0).bRun, 0u);
  Step(10);
  EXPECT_EQ(Act(a), 0) << "the pushed context does not run";
  Fill(ctx(), 0, 6, 5, 100, false);
  AdvActionPop(ctx());
  EXPECT_TRUE(Logged("action_pop", 10));
  EXPECT_EQ(M().lpPushCopy, nullptr);
  EXPECT_EQ(Base(b), 5) << "the idle slot's section applied before the copy came back";
  EXPECT_EQ(C(0).bRun, 1u);
  EXPECT_EQ(C(0).dwStartTime, start);
  Step(30);
  EXPECT_EQ(Commit(a), 0);
  Step(10);
  EXPECT_EQ(Commit(a), 10) << "the restored section keeps its planned end";
}

// The held copy is ended where it lies: its section is finished exactly once.
TEST_F(Contexts, PushWithACopyHeldEndsTheHeldCopyOnce) {
  GraphObject* a = Layer(5);
  GraphObject* b = Layer(6);
  Script("");
  Step();
  Fill(ctx(), 0, 5, 10, 100, true);
  Step(0);
  Step(50);
  ASSERT_EQ(AdvActionPush(ctx()), 1);
  Fill(ctx(), 0, 6, 20, 100, true);
  Step(0);
  ASSERT_EQ(AdvActionPush(ctx()), 1);
  EXPECT_EQ(Base(a), 10) << "the first copy was completed";
  EXPECT_EQ(Base(b), 0);
  AdvActionPop(ctx());
  for (int i = 0; i < 80; ++i) Step();
  EXPECT_EQ(C(0).bRun, 0u);
  EXPECT_EQ(Base(a), 10);
  EXPECT_EQ(Base(b), 20);
}

TEST_F(Contexts, PushOfAnIdleActiveContextDoesNothing) {
  Script("");
  Step();
  Fill(ctx(), 0, 5, 10, 100, false);
  EXPECT_EQ(AdvActionPush(ctx()), 1);
  EXPECT_EQ(M().lpPushCopy, nullptr);
  EXPECT_EQ(C(0).lines[0].nCount, 1u);
  AdvActionPop(ctx());  // nothing held: nothing happens
  EXPECT_EQ(C(0).lines[0].nCount, 1u);
}

struct Box {
  std::string caption, text;
};
void BoxHook(const char* caption, const char* text, int, void* user) {
  static_cast<std::vector<Box>*>(user)->push_back({caption, text});
}

TEST_F(Contexts, PushWithoutMemoryWarnsAndFails) {
  Layer(5);
  Script("");
  Step();
  Fill(ctx(), 0, 5, 10, 100, true);
  std::vector<Box> boxes;
  VelHeadlessSetBoxHook(BoxHook, &boxes);
  VelHeadlessFailAllocAt(1);
  EXPECT_EQ(AdvActionPush(ctx()), 0);
  VelHeadlessFailAllocAt(0);
  VelHeadlessSetBoxHook(nullptr, nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, u8"警告");
  EXPECT_EQ(boxes[0].text, u8"メモリ不足の可能性があります。");
  EXPECT_EQ(M().lpPushCopy, nullptr);
  EXPECT_EQ(C(0).bRun, 1u) << "the active context stays as it was";
  EXPECT_EQ(C(0).lines[0].nCount, 1u);
}

// Idle filled contexts apply their sections (stop 0) or drop them (stop 1); the push copy is
// freed without being ended; everything ends up zero.
TEST_F(Contexts, ReleaseAllEndsEverythingAndZeroesTheManager) {
  for (bool through_reset : {false, true}) {
    SCOPED_TRACE(through_reset ? "script reset" : "release all");
    TearDown();
    frames_ = 0;
    SetUp();
    GraphObject* a = Layer(5);
    GraphObject* b = Layer(6);
    GraphObject* c = Layer(7);
    GraphObject* d = Layer(8);
    Script("");
    Step();
    Fill(ctx(), 0, 5, 10, 100, false);
    Fill(ctx(), 1, 6, 100, 1000, true);
    Fill(ctx(), 2, 7, 7, 1000, true);
    Fill(ctx(), 3, 8, 9, 100, false);
    M().nStopMode[1] = 1;
    M().nStopMode[3] = 1;
    Step(0);
    Step(500);
    M().nActive = 2;
    ASSERT_EQ(AdvActionPush(ctx()), 1);
    M().bClear[4] = 1;
    // Idle slots with leftovers (as a save can leave them): nothing runs them, the reset
    // still clears them.
    M().contexts[9].lines[kActionLineCount - 1].sections[kActionSectionCount - 1].dwParam[15] = 7;
    M().contexts[10].status[kActionLineCount - 1].nSection = 3;
    M().contexts[11].bPointPushed = 1;
    if (through_reset)
      AdvScriptReset(ctx());
    else
      AdvActionReleaseAll(ctx());
    EXPECT_EQ(Base(a), 10);
    EXPECT_EQ(Base(b), 50) << "stop 1 freezes the running section";
    EXPECT_EQ(Base(c), 0) << "the push copy is not ended";
    EXPECT_EQ(Base(d), 0) << "stop 1 drops what never started";
    static const ActionManager zero{};
    EXPECT_EQ(std::memcmp(&M(), &zero, sizeof(ActionManager)), 0);
  }
}

// The engine start's reset on a fresh manager: the same traces as ending sixteen empty
// contexts, and the mark is spent, so the next release ends what runs by then.
TEST_F(Contexts, FreshReleaseKeepsTheTracesAndSpendsTheMark) {
  GraphObject* a = Layer(5);
  Script("");
  Step();
  ClearLogs();
  M().bFresh = 1;
  AdvActionReleaseAll(ctx());
  int traces = 0;
  for (const auto& l : Logs()) traces += l.text == "action_uninit";
  EXPECT_EQ(traces, kActionContextCount);
  static const ActionManager zero{};
  EXPECT_EQ(std::memcmp(&M(), &zero, sizeof(ActionManager)), 0);
  Fill(ctx(), 0, 5, 10, 100, true);
  Step(0);
  AdvActionReleaseAll(ctx());
  EXPECT_EQ(Base(a), 10) << "the second release ends the running section";
  EXPECT_EQ(C(0).bRun, 0u);
}

TEST_F(Contexts, ClearApplyEndsOnlyMarkedContexts) {
  GraphObject* a = Layer(5);
  GraphObject* b = Layer(6);
  GraphObject* c = Layer(7);
  Script("");
  Step();
  Fill(ctx(), 0, 5, 10, 100, true);
  Fill(ctx(), 1, 6, 20, 100, true);
  Fill(ctx(), 2, 7, 30, 100, false);
  M().bClear[0] = M().bClear[2] = 1;
  M().nStopMode[1] = M().nStopMode[2] = 1;
  Step(0);
  AdvActionClearApply(ctx());
  EXPECT_EQ(C(0).bRun, 0u);
  EXPECT_EQ(Base(a), 10);
  EXPECT_EQ(C(1).bRun, 1u);
  EXPECT_EQ(C(1).lines[0].nCount, 1u);
  EXPECT_EQ(M().nStopMode[1], 1u) << "unmarked contexts are untouched";
  EXPECT_EQ(C(2).lines[0].nCount, 0u);
  EXPECT_EQ(Base(c), 0) << "a marked idle context loses its sections without effect";
  EXPECT_EQ(M().nStopMode[2], 0u);
  for (uint32_t v : M().bClear) EXPECT_EQ(v, 0u);
  EXPECT_EQ(Base(b), 0);
}

}  // namespace
}  // namespace actions_test
