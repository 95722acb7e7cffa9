// The section types' operations, as the type table lists them, and the rules they share:
// elapsed time, the linear and eased factors, rounding biases and the missing-sprite log.
#pragma once

#include <cstdint>

#include "graphics/action.h"

struct GraphObject;

namespace action_section {

// Wrapping sums: script values may add up past the int32 range.
inline int32_t AddWrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int16_t AddWrap16(int16_t a, int32_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)));
}
inline float Bias(int32_t delta) { return delta >= 0 ? 0.5f : -0.5f; }

// Elapsed ms since start; `plus_one` for the types that count one ms ahead.
uint32_t Elapsed(uint32_t start, bool plus_one = false);
// u: 1 for d = 0, else min(1, min(e, d) / d).
float LinearFactor(uint32_t e, uint32_t d);
// EaseValue(ease, min(e, d), d), not clamped.
float EasedFactor(uint32_t ease, uint32_t e, uint32_t d);
// The object of a running section: nullptr for none (nothing to do); for one without a sprite
// also nullptr, after the type's message and the current-line log.
GraphObject* RunObject(EngineContext* ctx, int32_t index, const char* missing);

// Operations by type; see action_types.cpp for the table.
int MoveCreate(EngineContext*, ActionSection, ActionSectionState*);
void MoveRun(EngineContext*, ActionSectionState*);
void MoveFinish(EngineContext*, ActionSectionState*, uint32_t stop);
void MoveInstant(EngineContext*, const ActionSection*);

int MoveposCreate(EngineContext*, ActionSection, ActionSectionState*);
void MoveposRun(EngineContext*, ActionSectionState*);
void MoveposFinish(EngineContext*, ActionSectionState*, uint32_t stop);
void MoveposInstant(EngineContext*, const ActionSection*);

int StraightDeceleCreate(EngineContext*, ActionSection, ActionSectionState*);
void StraightDeceleRun(EngineContext*, ActionSectionState*);
void StraightDeceleFinish(EngineContext*, ActionSectionState*, uint32_t stop);
void StraightDeceleInstant(EngineContext*, const ActionSection*);

int CircleCreate(EngineContext*, ActionSection, ActionSectionState*);
void CircleRun(EngineContext*, ActionSectionState*);
void CircleFinish(EngineContext*, ActionSectionState*, uint32_t stop);
void CircleInstant(EngineContext*, const ActionSection*);

int ShakeCreate(EngineContext*, ActionSection, ActionSectionState*);
void ShakeRun(EngineContext*, ActionSectionState*);
void Shake2Run(EngineContext*, ActionSectionState*);
void ShakeFinish(EngineContext*, ActionSectionState*, uint32_t stop);

int ColorCreate(EngineContext*, ActionSection, ActionSectionState*);
void ColorRun(EngineContext*, ActionSectionState*);
void ColorFinish(EngineContext*, ActionSectionState*, uint32_t stop);
void ColorInstant(EngineContext*, const ActionSection*);

int SetAlphaCreate(EngineContext*, ActionSection, ActionSectionState*);
void SetAlphaRun(EngineContext*, ActionSectionState*);

int AnimationCreate(EngineContext*, ActionSection, ActionSectionState*);
int AnimationExCreate(EngineContext*, ActionSection, ActionSectionState*);
int GraphShowCreate(EngineContext*, ActionSection, ActionSectionState*);
int GraphHideCreate(EngineContext*, ActionSection, ActionSectionState*);
int SePlayCreate(EngineContext*, ActionSection, ActionSectionState*);

int MaskCreate(EngineContext*, ActionSection, ActionSectionState*);
void MaskRun(EngineContext*, ActionSectionState*);
void MaskFinish(EngineContext*, ActionSectionState*, uint32_t stop);

}  // namespace action_section
