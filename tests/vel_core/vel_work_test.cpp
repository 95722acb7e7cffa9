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
// cannot run in the middle of a frame function.
std::atomic<bool> g_in_frame{false};
std::atomic<int> g_overlaps{0};
std::atomic<int> g_job_steps{0};

void LockedJob(void*) {
  for (int i = 0; i < 200; ++i) {
    VelRenderLockEnter();
    if (g_in_frame) ++g_overlaps;
    ++g_job_steps;
    VelRenderLockLeave();
    platform::SleepUs(50);
  }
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
  ASSERT_EQ(VelHeadlessStart(), 1);
  ASSERT_NE(VelTaskCreate(BusyInit, nullptr, 8, nullptr, 1, 0, "busy"), 0u);
  ASSERT_EQ(VelAttachWorkProcess(LockedJob, nullptr), 1);
  for (int f = 0; f < 20; ++f) ASSERT_EQ(VelHeadlessStep(16), 1);
  VelWorkWaitIdle();
  EXPECT_EQ(g_job_steps.load(), 200);
  EXPECT_EQ(g_overlaps.load(), 0);
  VelHeadlessFinish();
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
