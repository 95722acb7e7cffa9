// Memory blocks: kind 1 zero-filled lasting blocks, kind 0 raw buffers. Failure injection lets
// tests exercise every allocation-failure path.
#include <atomic>
#include <cstdlib>

#include "vel/core/internal.h"

namespace vel {
namespace {
std::atomic<int> g_fail_countdown{0};
std::atomic<int> g_live_blocks{0};
}

// With SetAllocFailAt(3), successive calls read 3, 2 and 1; just the third returns true, and the
// count then rests at 0. VelTaskCreate draws on the same countdown.
bool AllocShouldFail() {
  int n = g_fail_countdown.load(std::memory_order_relaxed);
  while (n > 0) {
    // A failed exchange reloads n, so racing threads each take a different count.
    if (g_fail_countdown.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

void SetAllocFailAt(int n) { g_fail_countdown.store(n > 0 ? n : 0); }

}  // namespace vel

VEL_API void* VelMemoryAlloc(size_t size, int kind) {
  // A zero size returns before the countdown is touched.
  if (size == 0 || vel::AllocShouldFail()) return nullptr;
  void* p = kind == 1 ? std::calloc(1, size) : std::malloc(size);
  if (p != nullptr) vel::g_live_blocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

VEL_API void VelMemoryFree(void* p) {
  if (p == nullptr) return;
  vel::g_live_blocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

VEL_API int VelGetAllocCount() { return vel::g_live_blocks.load(std::memory_order_relaxed); }
