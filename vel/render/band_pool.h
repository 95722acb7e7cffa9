// A small pool of worker threads for splitting large draws into row bands.
#pragma once

#include <functional>

namespace vel::render {

// Runs fn(i) for every i in [0, n) on the pool and the calling thread; returns when all ran.
// Calls from inside fn run inline.
void ParallelFor(int n, const std::function<void(int)>& fn);
// Threads a draw may use (workers + the caller); 1 = no splitting.
int PoolThreads();
// Caps the threads used (tests and benchmarks); 0 = as many as the machine has (at most 8).
void PoolSetThreads(int n);

}  // namespace vel::render
