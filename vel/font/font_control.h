// Test controls of the font family (never included by engine code).
#pragma once

#include <cstdint>

#include <vel/api.h>

// The coverage row drawing glyphs: edge (may be null) then fill coverage onto straight ARGB,
// colours 0xRRGGBB. impl 0 = scalar reference, 1 = production.
VEL_API void VelFontTestCoverageRow(int impl, uint32_t* d, const uint8_t* fill, const uint8_t* edge, int n,
                                    uint32_t rgb, uint32_t edge_rgb);
