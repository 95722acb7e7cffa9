// Group 0x10: screen shake, colour flash, snow, petals and the screen raster wave, with their
// start functions (the snapshot restore calls them directly) and the per-frame steps.
#pragma once

#include <cstdint>

#include "graphics/screen_effect_state.h"

struct EngineContext;

int AdvCmdEffectStop(EngineContext* ctx);
int AdvCmdShake(EngineContext* ctx);
int AdvCmdFlush(EngineContext* ctx);
int AdvCmdSnow(EngineContext* ctx);
int AdvCmdSakura(EngineContext* ctx);
int AdvCmdRaster(EngineContext* ctx);

// Start an effect from its command's arguments (what the snapshot keeps). A finite shake
// pushes a script point at the current pc and yields. Snow and sakura release a running one
// first; 0 when their image cannot be loaded (nothing is left behind).
int AdvShakeStart(EngineContext* ctx, const ShakeArgs& args);
int AdvSnowStart(EngineContext* ctx, uint32_t image, uint32_t mode, int32_t wind, uint32_t count);
int AdvSakuraStart(EngineContext* ctx, uint32_t image, uint32_t mode, int32_t wind, uint32_t count);
int AdvRasterStart(EngineContext* ctx, const RasterArgs& args);

// The steps: 1 when the effect has ended (its bit is then cleared by AdvEffectUpdate).
int AdvShakeUpdate(EngineContext* ctx);
int AdvSnowUpdate(EngineContext* ctx);
int AdvSakuraUpdate(EngineContext* ctx);
// The flash's end: 1 when its time has passed (sprite released, its script point popped).
int AdvFlushEndCheck(EngineContext* ctx);

// Releases every effect's sprites and the screen raster, pops a held script point, zeroes the
// record (the reset).
void AdvEffectClear(EngineContext* ctx);

// Releases the snow or sakura sprites and zeroes their part of the record.
void AdvSnowRelease(ScreenEffectState& e);
void AdvSakuraRelease(ScreenEffectState& e);

// The screen raster's target at depth p.
struct VelFxTarget AdvRasterTarget(int32_t priority);
