// Headless control of the video family (tests and benchmarks).
#pragma once

#include <cstdint>

#include <vel/api.h>

// Strict pacing (default on): headless, the video step and the movie sound wait for the
// decoder, so a frame depends only on the clock and the calls. Off: late pictures are dropped.
VEL_API void VelHeadlessVideoStrict(int on);
// A delay in ms added to the decoding of every picture (a slow machine).
VEL_API void VelHeadlessVideoDecodeDelay(int ms);
// Pictures decoded, shown and dropped over every movie since VelInit (or the last reset).
VEL_API void VelHeadlessVideoCounts(uint32_t* decoded, uint32_t* shown, uint32_t* dropped);
VEL_API void VelHeadlessVideoCountsReset();
// Fuzzing: the bytes opened as a movie through the same input layer (nothing else can be
// opened), up to max_packets packets decoded and the pictures converted; pictures converted.
VEL_API int VelHeadlessVideoDecodeBytes(const void* bytes, uint32_t size, int max_packets);
// Movies open now (decoders with their threads).
VEL_API int VelHeadlessVideoOpenCount();
