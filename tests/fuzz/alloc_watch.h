// The largest single request made through operator new while a fuzz input runs, so an entry
// can hold a reader to memory that follows the bytes it was given. Every fuzz program links
// the counting operator new of alloc_watch.cpp; it only counts.
#pragma once

#include <cstddef>

namespace fuzz_alloc {

// Starts watching afresh.
void Arm();
// The largest request since Arm.
size_t Largest();
// Stops watching and aborts with a message when the largest request passed `limit`.
void CheckAtMost(size_t limit, const char* entry, size_t input_size);

}  // namespace fuzz_alloc
