// Easing curves: elapsed time -> progress factor, and the 1/512-turn sine table.
// Pure functions in single precision; ease.cpp is built without FP contraction or fast-math so
// every result is the same on every machine.
#pragma once

#include <cstdint>

// Easing selector stored in the eased sections' parameters (a script value).
enum EaseType : uint32_t {
  kEaseLinear = 0,
  kEaseAccele = 1,
  kEaseDecele = 2,
  kEaseSineDecele = 3,
  // Table curves: kEaseTableFirst + 3 * family + variant.
  kEaseTableFirst = 16,
  kEaseTableLast = 48,
};

// Families of the table curves, in table order, and their variants.
enum EaseFamily : uint32_t {
  kEaseFamilyLinear,
  kEaseFamilySine,
  kEaseFamilyQuad,
  kEaseFamilyCubic,
  kEaseFamilyQuart,
  kEaseFamilyQuint,
  kEaseFamilyExpo,
  kEaseFamilyCirc,
  kEaseFamilyBack,
  kEaseFamilyElastic,
  kEaseFamilyBounce,
};
enum EaseVariant : uint32_t { kEaseIn, kEaseOut, kEaseInOut };

constexpr uint32_t EaseTableType(EaseFamily family, EaseVariant variant) {
  return kEaseTableFirst + 3 * family + variant;
}

// t elapsed and d total ms; callers clamp t to d first. Types 0-3 are the legacy curves,
// 16-48 the table curves at x = t / d (1.0 when d is 0), not clamped: Back and Elastic leave
// 0..1. Any other type gives 1.0.
float EaseValue(uint32_t type, uint32_t t, uint32_t d);

// The legacy curves, also called directly by sections and .ani moves; each gives 1.0 for d = 0.
float EaseLinear(uint32_t t, uint32_t d);
float EaseAccele(uint32_t t, uint32_t d);
float EaseDecele(uint32_t t, uint32_t d);
float EaseSineDecele(uint32_t t, uint32_t d);
float EaseQuadDecele(uint32_t t, uint32_t d);

// sin(2 pi i / 512) to six decimals. Angle a (1/512 turn) is at a & 511, its cosine at
// (a + 128) & 511.
extern const float SineTable[512];
