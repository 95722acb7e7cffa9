/*
 * Replaces the plain, array and nothrow forms of operator new so that they pass through Allocate,
 * which keeps a maximum while armed. Arm resets that maximum, the code under test runs, then
 * CheckAtMost disarms and judges it. Both shared values are atomics, so threads can allocate
 * without a lock.
 */
#include "tests/fuzz/alloc_watch.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_armed{false};
std::atomic<size_t> g_largest{0};

void* Allocate(size_t n) {
  if (g_armed.load(std::memory_order_relaxed)) {
    size_t seen = g_largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once another thread has stored a size at
    // least as large; after 100, a request of 40 changes nothing.
    while (n > seen && !g_largest.compare_exchange_weak(seen, n, std::memory_order_relaxed)) {
    }
  }
  // malloc(0) may return null, which the throwing forms would turn into bad_alloc.
  return std::malloc(n ? n : 1);
}
}  // namespace

// malloc and free underneath, for every form a program may call, so a sanitizer sees
// matching pairs.
void* operator new(size_t n) {
  void* p = Allocate(n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t n) {
  void* p = Allocate(n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace fuzz_alloc {

void Arm() {
  // Cleared before arming, or a request counted in between would be lost.
  g_largest.store(0);
  g_armed.store(true);
}

size_t Largest() { return g_largest.load(); }

void CheckAtMost(size_t limit, const char* entry, size_t input_size) {
  g_armed.store(false);
  size_t largest = g_largest.load();
  // A request of exactly limit bytes passes.
  if (largest <= limit) return;
  std::fprintf(stderr, "%s: an input of %zu bytes allocated %zu bytes at once (at most %zu allowed)\n", entry,
               input_size, largest, limit);
  std::abort();
}

}  // namespace fuzz_alloc
