// The VEL clock: uint32 milliseconds, cached at frame start. Production reads the monotonic
// clock with an offset so that times never start near 0; headless uses a manual clock.
#include <atomic>
#include <chrono>

#include "platform/sleep.h"
#include "vel/core/internal.h"

namespace vel {
namespace {

constexpr uint32_t kClockBase = 0x10000000;

std::atomic<uint32_t> g_cached{0};
std::atomic<bool> g_cached_valid{false};
std::atomic<uint32_t> g_manual{kClockBase};

uint32_t MonotonicNow() {
  using namespace std::chrono;
  static const steady_clock::time_point start = steady_clock::now();
  auto ms = duration_cast<milliseconds>(steady_clock::now() - start).count();
  return kClockBase + static_cast<uint32_t>(ms);
}

uint32_t ManualNow() { return g_manual.load(std::memory_order_relaxed); }

const ClockDriver kMonotonic{"monotonic", MonotonicNow};
const ClockDriver kManual{"manual", ManualNow};

}  // namespace

const ClockDriver& MonotonicClock() { return kMonotonic; }
const ClockDriver& ManualClock() { return kManual; }

void TimeRefresh() {
  g_cached.store(Clock().now(), std::memory_order_relaxed);
  g_cached_valid.store(true, std::memory_order_relaxed);
}

void ManualTimeSet(uint32_t ms) { g_manual.store(ms); }
void ManualTimeAdvance(uint32_t ms) { g_manual.fetch_add(ms); }
uint32_t ManualTimeGet() { return g_manual.load(); }
void TimeResetManual() {
  g_manual.store(kClockBase);
  g_cached_valid.store(false);
}

}  // namespace vel

VEL_API uint32_t VeltimeGetTime() {
  if (!vel::g_cached_valid.load(std::memory_order_relaxed)) vel::TimeRefresh();
  return vel::g_cached.load(std::memory_order_relaxed);
}

VEL_API void VelUpdateTime() { vel::TimeRefresh(); }

VEL_API uint32_t VelTimeGetSystem() { return vel::Clock().now(); }

VEL_API void VelSleep(uint32_t ms) {
  if (ms == 0) return;
  // Headless runs stay fast and repeatable: the manual clock moves instead of the thread waiting.
  if (&vel::Clock() == &vel::ManualClock()) {
    vel::ManualTimeAdvance(ms);
    return;
  }
  platform::SleepUs(static_cast<long>(ms) * 1000);
}
