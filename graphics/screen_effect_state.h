// Screen effects: shake, flash, snow and petals, and the screen raster wave.
// Plain data: zero is the initial state.
#pragma once

#include <cstdint>

#include <vel/core.h>

constexpr int kSnowParticles = 255;
constexpr int kSakuraParticles = 127;

// dwActive and effect_stop mask bits.
enum : uint32_t {
  kEffectShake = 0x1,
  kEffectFlush = 0x2,
  kEffectSnow = 0x4,
  kEffectSakura = 0x8,
  kEffectRaster = 0x10,
};
// dwWaitBits: which effect holds a script point.
enum : uint32_t { kEffectWaitShake = 0x1, kEffectWaitFlush = 0x2 };
// Effect states: running, then fading or stopping.
enum : uint32_t { kEffectOff = 0, kEffectRunning = 1, kEffectFading = 2 };

struct ShakeArgs {
  uint32_t dwMode;  // 0 vertical, 1 horizontal, 2 both
  uint32_t dwAmplitude;
  uint32_t dwTime;  // ms; 0xFFFFFFFF endless
  uint32_t dwTargets;  // bit 1 the window frame, bit 2 one common offset
};

// snow and sakura, after clamping.
struct ParticleArgs {
  uint32_t dwImage;  // File.dat id or string reference
  uint32_t dwMode;
  uint32_t dwCount;
  int32_t nWind;
};

struct RasterArgs {
  uint32_t dwLayer;
  int32_t nA;
  int32_t nB;
  int32_t nC;
};

struct SnowParticle {
  VelHandle hSprite;
  int32_t nStartX;
  int32_t nStartY;
  int32_t nEndX;
  int32_t nEndY;
  uint32_t dwFallStart;
  uint32_t dwFallTime;  // ms, at least 1
  uint32_t dwPhase;
};

struct SakuraParticle {
  VelHandle hSprite;
  int32_t nStartX;
  int32_t nStartY;
  int32_t nEndX;
  int32_t nEndY;
  uint32_t dwFallStart;
  uint32_t dwFallTime;
  uint32_t dwPhase;
  uint32_t dwCellTime;
  uint32_t dwCellInterval;
  uint16_t wCell;
};

struct ScreenEffectState {
  uint32_t dwWaitBits;
  uint32_t dwActive;
  uint32_t nShakeState;
  uint32_t dwShakeStart;
  uint32_t dwShakeTime;
  ShakeArgs shake;
  VelHandle hFlushSprite;
  uint32_t nFlushState;
  uint32_t dwFlushStart;
  uint32_t dwFlushTime;
  SnowParticle snow[kSnowParticles];
  uint32_t nSnowState;
  uint32_t dwSnowFadeStart;
  uint32_t dwSnowFadeTime;
  ParticleArgs snowArgs;
  SakuraParticle sakura[kSakuraParticles];
  uint32_t nSakuraState;
  uint32_t dwSakuraFadeStart;
  uint32_t dwSakuraFadeTime;
  ParticleArgs sakuraArgs;
  uint32_t nRasterState;
  RasterArgs raster;
  uint32_t nRasterPriority;  // the depth the screen raster was started at
};
