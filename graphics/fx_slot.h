// Group 0x13: raster waves on single layers, through a table of eight fx slots.
#pragma once

#include <cstdint>

struct EngineContext;

constexpr int kFxSlotCount = 8;
constexpr int32_t kFxSlotNone = -1;

enum : uint32_t { kFxSlotFree = 0, kFxSlotRunning = 1, kFxSlotStopping = 2 };

// One slot; the wave's parameters sit inside it (VEL copies what it is given).
struct FxSlot {
  uint32_t dwLayer;
  uint32_t nState;  // kFxSlot*
  uint32_t dwSubKind;  // 0: raster
  int32_t nA;
  int32_t nB;
  int32_t nC;
  int32_t nNext;  // slot index, kFxSlotNone at the end
  int32_t nPrev;
};

struct FxArea {
  uint32_t bWaitLatch;  // fx_effect_wait is waiting
  uint32_t dwWaitLayer;
  int32_t nHead;  // newest used slot first
  FxSlot slots[kFxSlotCount];
};

extern FxArea FxAreaData;

int AdvCmdFxEffectCls(EngineContext* ctx);
int AdvCmdFxRasterStop(EngineContext* ctx);
int AdvCmdFxEffectWait(EngineContext* ctx);
int AdvCmdFxRasterStart(EngineContext* ctx);

// fx_raster_start's work (the snapshot restore calls it directly): 1, or 0 (logged) for a
// layer outside 0..127, a layer without an image, or all eight slots in use.
int AdvFxRasterStart(EngineContext* ctx, int32_t layer, int32_t a, int32_t b, int32_t c);

// Releases a layer's fx slot: its VEL fx, then the slot (unlinked, zeroed). nullptr and a free
// slot are ignored. The layer's pointer is the caller's to clear.
void AdvFxSlotRelease(FxSlot* slot);
// Releases every used slot and zeroes the area (the reset).
void AdvFxClear(EngineContext* ctx);
