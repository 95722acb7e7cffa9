// Pixel memory handed to scripts by sp_lock_pixels: per layer, the sprite that was locked and
// its size. Scripts get a token, never an address; each access is checked against this record.
// Plain data: zero is "nothing locked".
#pragma once

#include <cstdint>

#include <vel/core.h>

struct PixelLock {
  VelHandle hSprite;  // 0: no lock recorded
  uint32_t dwWidth;
  uint32_t dwHeight;
};

struct PixelLockTable {
  PixelLock locks[128];
};

// The stamp counter of the image-operation slots (ImageOp::dwStamp): the last stamp given.
struct ImageOpCounter {
  uint32_t dwLastStamp;
};
