// VEL core behaviour: lists, the task lifecycle and frame loop, input words, the clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/vel_fixture.h"

namespace {

using sorvane_test::VelFixture;

class VelCore : public VelFixture {};

// ---- lists -----------------------------------------------------------------------------------

struct ListStep {
  char op;   // 'h' push head, 't' push tail, 'p' pop sub, 'f' pop first
  int sub;
  intptr_t value;   // pushed value, or the value a pop must return (0 = nullptr)
};

TEST_F(VelCore, ListOrderAndCountsPerSubList) {
  const std::vector<ListStep> steps = {
      {'h', 1, 10}, {'h', 1, 11}, {'t', 1, 12},  // sub 1: 11 10 12
      {'t', 2, 20}, {'h', 0, 5},                  // sub 2: 20; sub 0: 5
      {'p', 1, 11}, {'p', 3, 0},                  // pop head of 1; empty sub 3
      {'f', 0, 5}, {'f', 0, 10}, {'f', 0, 12}, {'f', 0, 20}, {'f', 0, 0},  // drain
  };
  VelHandle list = VelListCreate();
  ASSERT_NE(list, 0u);
  for (size_t i = 0; i < steps.size(); ++i) {
    const ListStep& s = steps[i];
    void* v = reinterpret_cast<void*>(s.value);
    switch (s.op) {
      case 'h': EXPECT_EQ(VelListPush(list, v, s.sub), 1); break;
      case 't': EXPECT_EQ(VelListPushLast(list, v, s.sub), 1); break;
      case 'p': EXPECT_EQ(VelListPop(list, s.sub), v) << "step " << i; break;
      case 'f': EXPECT_EQ(VelListPopFirst(list), v) << "step " << i; break;
    }
    if (i == 4) {
      EXPECT_EQ(VelListGetDataCount(list, 1), 3);
      EXPECT_EQ(VelListGetDataCount(list, 2), 1);
      EXPECT_EQ(VelListGetDataCount(list, 0), 1);
      EXPECT_EQ(VelListGetData(list, 1, 0), reinterpret_cast<void*>(11));
      EXPECT_EQ(VelListGetData(list, 1, 2), reinterpret_cast<void*>(12));
      EXPECT_EQ(VelListGetData(list, 1, 3), nullptr);
      VelListPos pos;
      std::vector<intptr_t> seen;
      for (void* d = VelListFind(list, 1, &pos); d; d = VelListFindNext(&pos)) seen.push_back(reinterpret_cast<intptr_t>(d));
      EXPECT_EQ(seen, (std::vector<intptr_t>{11, 10, 12}));
    }
  }
  for (int sub = 0; sub < 4; ++sub) EXPECT_EQ(VelListGetDataCount(list, sub), 0);
  VelListRelease(list);
  // Released (stale) and zero handles are harmless no-ops.
  EXPECT_EQ(VelListPush(list, nullptr, 0), 0);
  EXPECT_EQ(VelListPop(0, 0), nullptr);
  EXPECT_EQ(VelListGetDataCount(list, 0), 0);
  VelListRelease(list);
  // A new list never gets the old handle back.
  VelHandle again = VelListCreate();
  EXPECT_NE(again, list);
  VelListRelease(again);
}

// ---- tasks and the loop ------------------------------------------------------------------

struct TaskLog {
  int inits = 0, frames = 0, uninits = 0, frames_after_end = 0;
  bool ended = false;
};
TaskLog g_log;
TaskLog g_log_b;

struct Block {
  int counter;
};

void FrameA(void* b) {
  auto* blk = static_cast<Block*>(b);
  if (g_log.ended) ++g_log.frames_after_end;
  ++g_log.frames;
  ++blk->counter;
  if (g_log.frames == 3) {
    VelEnd();
    g_log.ended = true;
  }
}
void InitA(void* b) {
  ++g_log.inits;
  EXPECT_EQ(static_cast<Block*>(b)->counter, 0);  // zero-filled
  VelTaskChangeNext(FrameA);
}
void UninitA(void*) { ++g_log.uninits; }

// A later task in the same frame must not run once VelEnd was called.
void FrameB(void*) {
  if (g_log.ended) ++g_log_b.frames_after_end;
  ++g_log_b.frames;
}
void InitB(void*) {
  ++g_log_b.inits;
  VelTaskChangeNext(FrameB);
}
void UninitB(void*) { ++g_log_b.uninits; }

int StartTwoTasks() {
  void* block = nullptr;
  VelHandle a = VelTaskCreate(InitA, UninitA, sizeof(Block), &block, 1, 0, "A");
  if (a == 0 || block == nullptr) return 0;
  VelTaskSetTaskData(a);
  VelHandle b = VelTaskCreate(InitB, UninitB, 16, nullptr, 2, 0, "B");
  return b != 0;
}

TEST_F(VelCore, TaskLifecycleInitFramesEndUninitOnce) {
  g_log = {};
  g_log_b = {};
  InitVel(320, 240, StartTwoTasks);
  EXPECT_EQ(VelRun(), 1);
  EXPECT_EQ(g_log.inits, 1);
  EXPECT_EQ(g_log.frames, 3);
  EXPECT_EQ(g_log.frames_after_end, 0);
  EXPECT_EQ(g_log.uninits, 1);
  EXPECT_EQ(g_log_b.inits, 1);
  EXPECT_EQ(g_log_b.frames, 2);  // B (priority 2) runs after A, so not in A's last frame
  EXPECT_EQ(g_log_b.frames_after_end, 0);
  EXPECT_EQ(g_log_b.uninits, 1);
  EXPECT_EQ(VelTaskGetTaskData(0), nullptr);  // the block went with its task
  VelUninit();
  vel_initialised_ = false;
  EXPECT_EQ(g_log.uninits, 1);
}

TEST_F(VelCore, TaskFreeRunsUninitOnceAndStaleHandlesAreNoOps) {
  g_log = {};
  InitVel(64, 64);
  void* block = nullptr;
  VelHandle t = VelTaskCreate(InitA, UninitA, sizeof(Block), &block, 1, 0, "A");
  ASSERT_NE(t, 0u);
  VelTaskSetTaskData(t);
  EXPECT_EQ(VelTaskGetTaskData(0), block);
  EXPECT_EQ(VelTaskGetTaskData(t), block);
  VelTaskFree(t);
  VelTaskFree(t);
  EXPECT_EQ(g_log.uninits, 1);
  EXPECT_EQ(VelTaskGetTaskData(0), nullptr);
  EXPECT_EQ(VelTaskGetTaskData(t), nullptr);
  VelTaskSetTaskData(t);
  VelTaskChangeNextOf(t, FrameA);
  // An allocation failure makes creation fail cleanly.
  VelHeadlessFailAllocAt(1);
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(VelTaskCreate(InitA, UninitA, 8, &out, 1, 0, "x"), 0u);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(g_log.inits, 1);
}

TEST_F(VelCore, HeadlessFrameLimitEndsRun) {
  setenv("VEL_FRAMES", "5", 1);
  g_log = {};
  InitVel(64, 64);
  unsetenv("VEL_FRAMES");
  uint32_t t0 = VeltimeGetTime();
  EXPECT_EQ(VelRun(), 1);
  EXPECT_EQ(VelHeadlessFrameCount(), 5u);
  // The headless program clock advances 16 ms between frames: frame k starts at t0 + 16k.
  VelUpdateTime();
  EXPECT_EQ(VeltimeGetTime() - t0, 64u);
}

// ---- input -----------------------------------------------------------------------------------

TEST_F(VelCore, InputWordsAcrossFrames) {
  InitVel(640, 480);
  ASSERT_EQ(VelHeadlessStart(), 1);
  struct Frame {
    std::vector<std::pair<char, uint32_t>> events;  // 'd' down, 'u' up
    uint32_t push, pull, on;
  };
  const uint32_t kE = VEL_KEY_ENTER, kS = VEL_KEY_SPACE, kM = VEL_KEY_MOUSE_LEFT;
  const std::vector<Frame> frames = {
      {{{'d', kE}}, kE, 0, kE},                  // press
      {{}, 0, 0, kE},                            // held
      {{{'u', kE}}, 0, kE, 0},                   // release
      {{{'d', kS}, {'u', kS}}, kS, kS, 0},       // press and release inside one frame
      {{{'d', kM}, {'u', kM}, {'d', kM}}, kM, kM, kM},  // tap then hold
      {{{'u', kM}}, 0, kM, 0},
      {{}, 0, 0, 0},
  };
  for (size_t i = 0; i < frames.size(); ++i) {
    for (auto& e : frames[i].events) {
      if (e.first == 'd') VelHeadlessKeyDown(e.second);
      else VelHeadlessKeyUp(e.second);
    }
    ASSERT_EQ(VelHeadlessStep(16), 1);
    EXPECT_EQ(VelInputGetKeyPush(), frames[i].push) << "frame " << i;
    EXPECT_EQ(VelInputGetKeyPull(), frames[i].pull) << "frame " << i;
    EXPECT_EQ(VelInputGetKeyOn(), frames[i].on) << "frame " << i;
  }
  // Wheel: summed per frame, signed 16-bit, gone the next frame; Alt+Enter shows as 8 once.
  VelHeadlessWheel(3);
  VelHeadlessWheel(-1);
  VelHeadlessWindowModeKey();
  VelHeadlessMouseMove(100, 200);
  ASSERT_EQ(VelHeadlessStep(16), 1);
  EXPECT_EQ(VelInputGetWheel(), 2);
  EXPECT_EQ(VelInputGetKeyEx(), 8u);
  int x = 0, y = 0;
  VelInputGetMousePos(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);
  VelHeadlessWheel(40000);
  ASSERT_EQ(VelHeadlessStep(16), 1);
  EXPECT_EQ(VelInputGetWheel(), 32767);
  EXPECT_EQ(VelInputGetKeyEx(), 0u);
  ASSERT_EQ(VelHeadlessStep(16), 1);
  EXPECT_EQ(VelInputGetWheel(), 0);
  // Closing the window ends the loop.
  VelHeadlessQuit();
  EXPECT_EQ(VelHeadlessStep(16), 0);
  VelHeadlessFinish();
}

// The mouse queries: -1 until the first motion and after the pointer leaves with no button
// held; a drag that leaves the window keeps its position.
TEST_F(VelCore, MouseQueriesKnowWhenThereIsNoPointer) {
  InitVel(640, 480);
  ASSERT_EQ(VelHeadlessStart(), 1);
  ASSERT_EQ(VelHeadlessStep(16), 1);
  EXPECT_EQ(VelInputGetMouseX(), -1) << "no motion yet";
  EXPECT_EQ(VelInputGetMouseY(), -1);
  VelHeadlessMouseMove(30, 40);
  ASSERT_EQ(VelHeadlessStep(16), 1);
  EXPECT_EQ(VelInputGetMouseX(), 30);
  EXPECT_EQ(VelInputGetMouseY(), 40);
  VelHeadlessMouseLeave();
  ASSERT_EQ(VelHeadlessStep(16), 1);
  EXPECT_EQ(VelInputGetMouseX(), -1);
  EXPECT_EQ(VelInputGetMouseY(), -1);
  int x = 0, y = 0;
  VelInputGetMousePos(&x, &y);
  EXPECT_EQ(x, 30) << "the old query keeps the last position";
  // Back in, then a drag that leaves: the position stays known.
  VelHeadlessMouseMove(600, 10);
  VelHeadlessKeyDown(VEL_KEY_MOUSE_LEFT);
  VelHeadlessMouseLeave();
  ASSERT_EQ(VelHeadlessStep(16), 1);
  EXPECT_EQ(VelInputGetMouseX(), 600);
  VelHeadlessMouseMove(700, 10);  // captured: reported past the edge
  ASSERT_EQ(VelHeadlessStep(16), 1);
  EXPECT_EQ(VelInputGetMouseX(), 700);
  VelHeadlessKeyUp(VEL_KEY_MOUSE_LEFT);
  VelHeadlessMouseLeave();
  ASSERT_EQ(VelHeadlessStep(16), 1);
  EXPECT_EQ(VelInputGetMouseX(), -1) << "released outside: gone";
  VelHeadlessFinish();
}

// ---- clock -----------------------------------------------------------------------------------

TEST_F(VelCore, ClockIsCachedPerFrameAndWraps) {
  VelHeadlessSetTime(0xFFFFFFF0u);
  InitVel(64, 64);
  ASSERT_EQ(VelHeadlessStart(), 1);
  uint32_t start = VeltimeGetTime();
  EXPECT_EQ(start, 0xFFFFFFF0u);
  VelHeadlessAdvanceTime(10);
  EXPECT_EQ(VeltimeGetTime(), start);  // cached until the next frame or VelUpdateTime
  VelUpdateTime();
  EXPECT_EQ(VeltimeGetTime(), 0xFFFFFFFAu);
  ASSERT_EQ(VelHeadlessStep(16), 1);  // crosses the wrap
  uint32_t now = VeltimeGetTime();
  EXPECT_EQ(now, 0x0000000Au);
  EXPECT_EQ(now - start, 26u);  // uint32 differences keep working across the wrap
  EXPECT_TRUE(now - start >= 20u);
  VelHeadlessFinish();
}

TEST_F(VelCore, SwitchesAndParameters) {
  InitVel(800, 600);
  VelInitParams p;
  VelGetSystemParameters(&p);
  EXPECT_EQ(p.nScreenWidth, 800);
  EXPECT_EQ(p.nScreenHeight, 600);
  EXPECT_EQ(VelCheckWindowMode(), 0);
  VelWindowChangeMode(1);
  EXPECT_EQ(VelCheckWindowMode(), 1);
  VelDisableChangeWindowMode(1);
  VelWindowChangeMode(0);
  EXPECT_EQ(VelCheckWindowMode(), 1);  // locked
  EXPECT_EQ(VelEffectEnableIs(), 1);
  VelEffectEnable(0);
  EXPECT_EQ(VelEffectEnableIs(), 0);
  VelFrameRateSet(-1);
  EXPECT_EQ(VelFrameRateGet(), -1);
  VelFrameRateSet(30);  // anything else means 60
  EXPECT_EQ(VelFrameRateGet(), 60);
  VelPoint c;
  VelWindowGetPosCenter(&c, 800, 600);
  EXPECT_EQ(c.x, (1920 - 800) / 2);
  EXPECT_EQ(c.y, (1080 - 600) / 2);
}

TEST_F(VelCore, MemoryKindsAndInjectedFailure) {
  auto* p = static_cast<unsigned char*>(VelMemoryAlloc(64, 1));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
  VelMemoryFree(p);
  VelMemoryFree(nullptr);
  EXPECT_EQ(VelMemoryAlloc(0, 1), nullptr);
  VelHeadlessFailAllocAt(2);
  void* a = VelMemoryAlloc(8, 0);
  void* b = VelMemoryAlloc(8, 0);
  void* c = VelMemoryAlloc(8, 0);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  VelMemoryFree(a);
  VelMemoryFree(c);
}

TEST_F(VelCore, LogCaptureAndExpectedErrors) {
  ExpectError("deliberate");
  VelDebugPrintf(0, 0, "deliberate error %d", 7);
  VelDebugPrintf(10, 0, "trace %s", "line");
  EXPECT_TRUE(Logged("deliberate error 7", 0));
  EXPECT_TRUE(Logged("trace line", 10));
}

}  // namespace
