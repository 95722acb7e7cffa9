// Touch gestures: the script's label per gesture id, the last record VEL delivered and the
// jump it asked for. Not saved: labels are set again by the script that wants them.
// Plain data: zero is the initial state.
#pragma once

#include <cstdint>

#include <vel/core.h>

constexpr int kGestureIdCount = 8;  // ids 3..7 can be set

struct GestureState {
  uint32_t dwLabels[kGestureIdCount];  // code-base relative offsets, 0 = none
  VelGestureInfo info;                 // the last record, zero before any
  uint32_t dwPendingId;                // the id whose label runs at the next dispatch, 0 = none
};
