// The band pool: workers wait for a job, take indexes from a shared counter, and the caller
// takes part too, so a job never waits for a busy pool.
#include "vel/render/band_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vel::render {

namespace {

// Counts the calling thread too, so at most seven workers are started.
constexpr int kMaxThreads = 8;

class Pool {
 public:
  Pool() {
    unsigned hw = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 when the count is unknown; the clamp then gives 1, no
    // worker starts and Run loops inline.
    hw_threads_ = std::clamp(static_cast<int>(hw), 1, kMaxThreads);
    limit_ = hw_threads_;
    for (int i = 1; i < hw_threads_; ++i) workers_.emplace_back([this] { Work(); });
  }
  ~Pool() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  int Threads() const { return limit_.load(); }
  void SetLimit(int n) { limit_ = n <= 0 ? hw_threads_ : std::min(n, hw_threads_); }

  void Run(int n, const std::function<void(int)>& fn) {
    if (n <= 0) return;
    // A nested call must stay inline: the outer Run holds run_m_ until its job ends, so waiting
    // for that mutex here would deadlock.
    if (n == 1 || limit_.load() <= 1 || in_job_) {
      for (int i = 0; i < n; ++i) fn(i);
      return;
    }
    std::lock_guard<std::mutex> run_lock(run_m_);  // one job at a time
    {
      std::lock_guard<std::mutex> lock(m_);
      fn_ = &fn;
      count_ = n;
      next_ = 0;
      done_ = 0;
      // The caller drains too, so it takes one place of both the limit and the indexes: with a
      // limit of 8 and n = 3, min(7, 2) = 2 workers may join.
      helpers_ = std::min(limit_.load() - 1, n - 1);
      ++generation_;
    }
    cv_.notify_all();
    in_job_ = true;
    Drain();
    in_job_ = false;
    std::unique_lock<std::mutex> lock(m_);
    // done_ alone is not enough: a worker that joined but got no index may still be inside Drain,
    // and resetting next_ for the next job would hand it an index under the old job's state.
    done_cv_.wait(lock, [&] { return done_ == count_ && busy_ == 0; });
    helpers_ = 0;  // workers that woke too late must not join a finished job
    fn_ = nullptr;
  }

 private:
  void Drain() {
    for (;;) {
      // Each thread leaves by drawing one index past the end, so next_ may finish above count_;
      // Run resets it for the next job.
      int i = next_.fetch_add(1);
      if (i >= count_) break;
      (*fn_)(i);
      std::lock_guard<std::mutex> lock(m_);
      if (++done_ == count_) done_cv_.notify_all();
    }
  }

  void Work() {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m_);
        // seen keeps a worker from joining the same job twice, and helpers_ turns away those
        // beyond the limit. Testing under m_ means no wake-up is lost between the check and the
        // sleep.
        cv_.wait(lock, [&] { return stop_ || (generation_ != seen && helpers_ > 0); });
        if (stop_) return;
        seen = generation_;
        --helpers_;
        ++busy_;
      }
      in_job_ = true;
      Drain();
      in_job_ = false;
      std::lock_guard<std::mutex> lock(m_);
      if (--busy_ == 0) done_cv_.notify_all();
    }
  }

  std::mutex m_, run_m_;
  std::condition_variable cv_, done_cv_;
  std::vector<std::thread> workers_;
  const std::function<void(int)>* fn_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  int done_ = 0;
  int helpers_ = 0;
  int busy_ = 0;
  uint64_t generation_ = 0;
  bool stop_ = false;
  int hw_threads_ = 1;
  std::atomic<int> limit_{1};
  static thread_local bool in_job_;
};

thread_local bool Pool::in_job_ = false;

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

void ParallelFor(int n, const std::function<void(int)>& fn) { ThePool().Run(n, fn); }
int PoolThreads() { return ThePool().Threads(); }
void PoolSetThreads(int n) { ThePool().SetLimit(n); }

}  // namespace vel::render
