// Raster fx test hooks (tests and benchmarks only).
#pragma once

#include <cstdint>

#include <vel/api.h>

// Test hook: shifts rows [0, h) of a w-wide opaque frame by trunc(a * sin(omega * y + phase)),
// filling with opaque black, as the screen wave does.
VEL_API void VelRasterTestShiftRows(uint32_t* px, int w, int h, float a, float omega, double phase);
