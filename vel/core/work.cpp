// The work thread: FIFO jobs (background script blocks, voice and image loads). Shutdown
// waits for the queue to drain and joins the thread before any task data is freed.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "vel/core/internal.h"

namespace vel {
namespace {

struct Job {
  VelWorkFunc fn;
  void* param;
};

std::mutex g_mutex;
std::condition_variable g_wake;
std::condition_variable g_idle;
std::condition_variable g_job_end;  // after every job
std::deque<Job> g_queue;
std::thread g_thread;
bool g_running = false;
bool g_stop = false;
int g_busy = 0;
thread_local bool t_is_worker = false;

void WorkerMain() {
  t_is_worker = true;
  std::unique_lock<std::mutex> lock(g_mutex);
  for (;;) {
    g_wake.wait(lock, [] { return g_stop || !g_queue.empty(); });
    if (g_queue.empty()) break;  // stopping and drained
    Job job = g_queue.front();
    g_queue.pop_front();
    ++g_busy;
    lock.unlock();
    job.fn(job.param);
    lock.lock();
    --g_busy;
    g_job_end.notify_all();
    if (g_queue.empty() && g_busy == 0) g_idle.notify_all();
  }
}

}  // namespace

void WorkStart() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_running) return;
  g_stop = false;
  g_running = true;
  g_thread = std::thread(WorkerMain);
}

void WorkStop() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_running) return;
    g_stop = true;
  }
  g_wake.notify_all();
  if (g_thread.joinable()) g_thread.join();
  std::lock_guard<std::mutex> lock(g_mutex);
  g_running = false;
}

bool WorkIdle() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_queue.empty() && g_busy == 0;
}

}  // namespace vel

VEL_API int VelAttachWorkProcess(VelWorkFunc fn, void* param) {
  if (fn == nullptr) return 0;
  {
    std::lock_guard<std::mutex> lock(vel::g_mutex);
    if (!vel::g_running || vel::g_stop) return 0;
    vel::g_queue.push_back({fn, param});
  }
  vel::g_wake.notify_one();
  return 1;
}

VEL_API int VelIsWorkThreadId() { return vel::t_is_worker ? 1 : 0; }

namespace {
// How deep this thread is inside VelRenderLockEnter.
thread_local int t_render_lock_depth = 0;
}  // namespace

namespace vel {
// Every hold this thread has on the render lock, the frame's own included.
thread_local int t_render_holds = 0;
RenderHold::RenderHold() {
  RenderLock().lock();
  ++t_render_holds;
}
RenderHold::~RenderHold() {
  --t_render_holds;
  RenderLock().unlock();
}
}  // namespace vel

VEL_API void VelRenderLockEnter() {
  vel::RenderLock().lock();
  ++t_render_lock_depth;
  ++vel::t_render_holds;
}
VEL_API void VelRenderLockLeave() {
  --vel::t_render_holds;
  --t_render_lock_depth;
  vel::RenderLock().unlock();
}
VEL_API int VelRenderLockHeldIs() { return t_render_lock_depth > 0 ? 1 : 0; }

VEL_API void VelWorkWaitIdle() {
  if (vel::t_is_worker) return;
  std::unique_lock<std::mutex> lock(vel::g_mutex);
  vel::g_idle.wait(lock, [] { return vel::g_queue.empty() && vel::g_busy == 0; });
}

VEL_API int VelWorkWaitFor(int (*ready)(void* param), void* param) {
  if (ready == nullptr) return 0;
  if (ready(param)) return 1;
  // The awaited job would queue behind the caller on the one work thread.
  if (vel::t_is_worker) return 0;
  // Jobs take the render lock, so every hold of this thread is let go while it waits.
  const int holds = vel::t_render_holds;
  for (int i = 0; i < holds; ++i) vel::RenderLock().unlock();
  int ok;
  {
    std::unique_lock<std::mutex> lock(vel::g_mutex);
    vel::g_job_end.wait(lock, [&] { return ready(param) != 0 || (vel::g_queue.empty() && vel::g_busy == 0); });
    ok = ready(param) != 0 ? 1 : 0;
  }
  for (int i = 0; i < holds; ++i) vel::RenderLock().lock();
  return ok;
}
