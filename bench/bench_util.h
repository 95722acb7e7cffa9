// Small helpers the benchmark programs share.
#pragma once

#include <malloc.h>

#include <cstddef>

#include <vel/vel.h>
#include "vel/headless/control.h"

namespace bench_util {

// A headless VEL at its default size.
inline void HeadlessInit() {
  VelHeadlessEnable(1);
  VelInitParams p;
  VelDefaultCreate(&p);
  VelInit(&p);
}

// Bytes the heap holds now: the per-frame benchmarks check they allocate nothing.
inline size_t HeapInUse() { return mallinfo2().uordblks; }

}  // namespace bench_util
