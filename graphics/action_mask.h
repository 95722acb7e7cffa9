// The mask transition's pixel step, shared with the benchmark.
#pragma once

#include <cstdint>

// Weight (0..32) of the source alpha for each m = 255 - mask blue at threshold thr: 32 below
// thr, then edge - m up to edge = min(255, thr + 31), then 0.
void ActionMaskWeights(uint8_t thr, uint8_t weights[256]);
// Writes only the target alpha over w x h pixels: (weight x source alpha) >> 5, or its
// complement to the source alpha when `out`. Each image has its own pitch in pixels.
void ActionMaskApply(const uint32_t* src, int src_pitch, const uint32_t* mask, int mask_pitch, uint32_t* dst,
                     int dst_pitch, int w, int h, const uint8_t weights[256], bool out);
