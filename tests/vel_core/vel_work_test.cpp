// The work thread: FIFO order, the worker's identity, the render lock, and shutdown waiting
// for a live job before any task data goes away.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/sleep.h"
#include "tests/support/vel_fixture.h"

namespace {

using sorvane_test::VelFixture;
class VelWork : public VelFixture {};

std::mutex g_order_mutex;
std::vector<intptr_t> g_order;
std::atomic<int> g_on_worker{0};

void RecordJob(void* p) {
  if (VelIsWorkThreadId()) ++g_on_worker;
  std::lock_guard<std::mutex> lock(g_order_mutex);
  g_order.push_back(reinterpret_cast<intptr_t>(p));
}

TEST_F(VelWork, JobsRunInOrderOnTheWorkThread) {
  g_order.clear();
  g_on_worker = 0;
  InitVel(64, 64);
  EXPECT_EQ(VelIsWorkThreadId(), 0);
  for (intptr_t i = 1; i <= 20; ++i) ASSERT_EQ(VelAttachWorkProcess(RecordJob, reinterpret_cast<void*>(i)), 1);
  VelWorkWaitIdle();
  std::vector<intptr_t> want;
  for (intptr_t i = 1; i <= 20; ++i) want.push_back(i);
  EXPECT_EQ(g_order, want);
  EXPECT_EQ(g_on_worker.load(), 20);
}

// The main thread holds the render lock for the whole frame: a job that takes the lock
// cannot run in the middle of a frame function, and what it reads of the presented picture
// (a back-buffer copy, the start of a screen effect) is never being written at the same time.
std::atomic<bool> g_in_frame{false};
std::atomic<int> g_overlaps{0};
std::atomic<int> g_job_steps{0};
std::atomic<VelHandle> g_copy_sprite{0};

void LockedJob(void*) {
  for (int i = 0; i < 200; ++i) {
    VelRenderLockEnter();
    if (g_in_frame) ++g_overlaps;
    ++g_job_steps;
    VelSpriteBackBafferCopy(g_copy_sprite.load());
    if (i % 8 == 0) VelEffectEx(1, 40, 0, 0);
    VelRenderLockLeave();
    platform::SleepUs(50);
  }
}

void CopyOnce(void*) {
  VelRenderLockEnter();
  VelSpriteBackBafferCopy(g_copy_sprite.load());
  VelRenderLockLeave();
}

void BusyFrame(void*) {
  g_in_frame = true;
  platform::SleepUs(2000);
  g_in_frame = false;
}
void BusyInit(void*) { VelTaskChangeNext(BusyFrame); }

TEST_F(VelWork, RenderLockKeepsJobsOutOfTheFrame) {
  g_overlaps = 0;
  g_job_steps = 0;
  InitVel(64, 64);
  VelHandle render = VelRenderInit();
  ASSERT_NE(render, 0u);
  VelHandle shown = VelSpriteCreate(render, 64, 64, 5);
  VelSpritePaint(shown, nullptr, 0xFF3060C0u);
  VelSpriteViewCtrl(shown, 1);
  g_copy_sprite = VelSpriteCreate(render, 64, 64, 9);
  ASSERT_NE(g_copy_sprite.load(), 0u);
  ASSERT_EQ(VelHeadlessStart(), 1);
  ASSERT_NE(VelTaskCreate(BusyInit, nullptr, 8, nullptr, 1, 0, "busy"), 0u);
  ASSERT_EQ(VelAttachWorkProcess(LockedJob, nullptr), 1);
  for (int f = 0; f < 20; ++f) ASSERT_EQ(VelHeadlessStep(16), 1);
  VelWorkWaitIdle();
  EXPECT_EQ(g_job_steps.load(), 200);
  EXPECT_EQ(g_overlaps.load(), 0);
  ASSERT_EQ(VelAttachWorkProcess(CopyOnce, nullptr), 1);
  VelWorkWaitIdle();
  uint32_t* copied = VelSpriteLock(g_copy_sprite.load(), nullptr, nullptr);
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied[64 * 32 + 32], 0xFF3060C0u) << "the copy holds the presented picture";
  VelHeadlessFinish();
  VelRenderUninit(render);
}

// Sprites made and released by a job without the render lock (as background loads do) while
// the frame still sets them through a handle it read a moment earlier: every call either finds
// the sprite alive or is a no-op, never a write into freed memory (the sanitizer builds see it).
std::atomic<VelHandle> g_churned{0};
std::atomic<int> g_churn_left{0};

void ChurnJob(void*) {
  VelHandle render = VelRenderGetActive();
  for (int i = 0; i < 100; ++i) {
    VelHandle s = VelSpriteCreate(render, 16, 16, 0);
    g_churned = s;
    VelSpriteBackBafferCopy(s);  // takes the render lock itself
    platform::SleepUs(20);
    VelSpriteRelease(render, s);
  }
  g_churn_left = 0;
}

void SetterFrame(void*) {
  for (int i = 0; i < 100 && g_churn_left.load() != 0; ++i) {
    VelHandle s = g_churned.load();
    VelSpriteSetPos(s, static_cast<float>(i), 1, 0);
    VelSpriteSetOffsetRect(s, 4, 4);
    VelSpritePaint(s, nullptr, 0xFF102030u);
    VelSpriteInfo info;
    if (VelSpriteGetInfo(s, &info)) VelSpriteSetInfo(s, &info);
  }
}
void SetterInit(void*) { VelTaskChangeNext(SetterFrame); }

TEST_F(VelWork, ReleaseOnTheWorkThreadNeverFreesUnderASetter) {
  InitVel(64, 64);
  VelHandle render = VelRenderInit();
  ASSERT_NE(render, 0u);
  ASSERT_EQ(VelHeadlessStart(), 1);
  ASSERT_NE(VelTaskCreate(SetterInit, nullptr, 8, nullptr, 1, 0, "setter"), 0u);
  g_churn_left = 1;
  ASSERT_EQ(VelAttachWorkProcess(ChurnJob, nullptr), 1);
  for (int f = 0; f < 10000 && g_churn_left.load() != 0; ++f) ASSERT_EQ(VelHeadlessStep(16), 1);
  VelWorkWaitIdle();
  EXPECT_EQ(g_churn_left.load(), 0);
  VelHeadlessFinish();
  VelRenderUninit(render);
}

// Shutdown with a live job: the job finishes before the task's uninit frees anything.
std::atomic<bool> g_job_done{false};
std::atomic<bool> g_done_before_uninit{false};
void SlowJob(void*) {
  platform::SleepUs(50000);
  g_job_done = true;
}
void CheckUninit(void*) { g_done_before_uninit = g_job_done.load(); }

TEST_F(VelWork, ShutdownJoinsTheWorkerBeforeUninit) {
  g_job_done = false;
  g_done_before_uninit = false;
  InitVel(64, 64);
  ASSERT_EQ(VelHeadlessStart(), 1);
  ASSERT_NE(VelTaskCreate(nullptr, CheckUninit, 8, nullptr, 1, 0, "t"), 0u);
  ASSERT_EQ(VelAttachWorkProcess(SlowJob, nullptr), 1);
  VelHeadlessFinish();
  EXPECT_TRUE(g_done_before_uninit.load());
  EXPECT_EQ(VelAttachWorkProcess(RecordJob, nullptr), 0);  // no worker after the loop ended
}

}  // namespace

// A frame function waiting for a job that needs the render lock: the wait lets go of the
// frame's hold, or the two would wait on each other for ever.
std::atomic<int> g_waited_job{0};
std::atomic<int> g_wait_result{-1};
std::atomic<int> g_wait_on_worker{-1};
int WaitedJobDone(void*) { return g_waited_job.load(); }
void LockTakingJob(void*) {
  platform::SleepUs(2000);
  VelRenderLockEnter();
  g_waited_job = 1;
  VelRenderLockLeave();
}
void WorkerWaits(void*) { g_wait_on_worker = VelWorkWaitFor(WaitedJobDone, nullptr); }
void WaitingFrame(void*) {
  if (g_wait_result.load() != -1) return;
  VelRenderLockEnter();  // a nested hold of its own as well
  ASSERT_EQ(VelAttachWorkProcess(LockTakingJob, nullptr), 1);
  g_wait_result = VelWorkWaitFor(WaitedJobDone, nullptr);
  EXPECT_EQ(VelRenderLockHeldIs(), 1);
  VelRenderLockLeave();
}
void WaitingInit(void*) { VelTaskChangeNext(WaitingFrame); }

TEST_F(VelWork, WaitForLetsGoOfTheRenderLock) {
  g_waited_job = 0;
  g_wait_result = -1;
  g_wait_on_worker = -1;
  InitVel(64, 64);
  ASSERT_EQ(VelHeadlessStart(), 1);
  ASSERT_NE(VelTaskCreate(WaitingInit, nullptr, 8, nullptr, 1, 0, "waiting"), 0u);
  for (int f = 0; f < 3; ++f) ASSERT_EQ(VelHeadlessStep(16), 1);
  EXPECT_EQ(g_wait_result.load(), 1);
  EXPECT_EQ(g_waited_job.load(), 1);
  // Never ready with nothing queued: the wait gives up instead of hanging.
  g_waited_job = 0;
  EXPECT_EQ(VelWorkWaitFor(WaitedJobDone, nullptr), 0);
  // On the work thread the awaited job could only queue behind the caller.
  ASSERT_EQ(VelAttachWorkProcess(WorkerWaits, nullptr), 1);
  VelWorkWaitIdle();
  EXPECT_EQ(g_wait_on_worker.load(), 0);
  VelHeadlessFinish();
}
