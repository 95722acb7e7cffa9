// Face slots: layers whose visibility goes with the message window.
// Plain data, but an unset slot is all 0xFF (a zeroed slot names layer 0): the reset
// (AdvLayerReleaseAll) sets them.
#pragma once

#include <cstdint>

constexpr uint32_t kFaceSlotUnset = 0xFFFFFFFF;

struct FaceSlot {
  uint32_t dwLayer;         // kFaceSlotUnset: none
  int32_t nPriorityOffset;  // -134 x the priority step given to face_init
  int32_t nAnchorX;         // kFaceSlotUnset (as signed) in either: no anchor
  int32_t nAnchorY;
};
