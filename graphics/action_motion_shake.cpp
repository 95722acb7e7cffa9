// The shake sections: a random shake that dies down and a sine shake. They set the object's
// shake offsets for the frame rather than add to them.
#include <cmath>

#include "graphics/action_sections.h"
#include "graphics/graph_object.h"
#include <vel/vel.h>

namespace action_section {

namespace {

// Negative and NaN give 0: the unsigned conversion of a negative float is undefined.
uint32_t ToUnsigned(float v) {
  // The test is negated because every comparison with NaN is false: v <= 0.0f would let NaN
  // through to the cast.
  if (!(v > 0.0f)) return 0;
  // The bound is 2^32, which a float holds exactly; UINT32_MAX itself has no exact float value.
  if (v >= 4294967296.0f) return UINT32_MAX;
  return static_cast<uint32_t>(v);
}

// Centres r % n on zero: the unsigned subtraction wraps and the cast brings it back as a negative.
// n = 11 gives -5..5, n = 10 gives -5..4. n must not be 0.
int32_t Draw(uint32_t n) {
  const uint32_t r = static_cast<uint32_t>(VelRandomEx());
  return static_cast<int32_t>(r % n - (n >> 1));
}

}  // namespace

int ShakeCreate(EngineContext*, ActionSection section, ActionSectionState* state) {
  ActionShakeState& s = state->shake;
  s = {};
  s.nObject = static_cast<int32_t>(section.dwParam[0]);
  s.dwStart = VeltimeGetTime();
  s.dwTime = section.dwTime;
  s.nMode = section.dwParam[1];
  s.nAmplitude = static_cast<int32_t>(section.dwParam[2]);
  s.nPeriod = static_cast<int32_t>(section.dwParam[3]);
  s.dwPeriodStart = s.dwStart;
  return 1;
}

void ShakeRun(EngineContext* ctx, ActionSectionState* state) {
  const ActionShakeState& s = state->shake;
  GraphObject* o = RunObject(ctx, s.nObject, "ActionShakeのレイヤーがない");
  if (o == nullptr) return;
  const float u = LinearFactor(Elapsed(s.dwStart), s.dwTime);
  // The amplitude is the full width of the shake, not its reach to one side. Amplitude 10 at half
  // time gives a = 5 and n = 6, so offsets of -3..2. A negative amplitude gives a = 0, n = 1 and
  // no shake.
  const uint32_t a = ToUnsigned((1.0f - u) * static_cast<float>(s.nAmplitude));
  // For a = UINT32_MAX the sum wraps to 0, which would make Draw divide by zero.
  const uint32_t n = a + 1 == 0 ? 1 : a + 1;
  int32_t x = 0, y = 0;
  switch (s.nMode) {
    case 0: y = Draw(n); break;
    case 1: x = Draw(n); break;
    case 2:
      x = Draw(n);
      y = Draw(n);
      break;
    default: break;
  }
  o->b.nShakeX = x;
  o->b.nShakeY = y;
}

void Shake2Run(EngineContext* ctx, ActionSectionState* state) {
  ActionShakeState& s = state->shake;
  GraphObject* o = RunObject(ctx, s.nObject, "ActionShake2のレイヤーがない");
  if (o == nullptr) return;
  int32_t x = 0, y = 0;
  // A period of 0 or less has no phase: the offsets stay 0.
  if (s.nPeriod > 0) {
    const uint32_t now = VeltimeGetTime();
    float phase = static_cast<float>(now - s.dwPeriodStart) / static_cast<float>(s.nPeriod);
    // The frame that passes the end of a period is drawn at 360 degrees, and the next period
    // counts from that frame, so the overshoot is dropped. With a period of 100 and a frame at
    // 116, the phase is cut from 1.16 to 1 and the new period starts at 116.
    if (phase > 1.0f) {
      s.dwPeriodStart = now;
      phase = 1.0f;
    }
    const int32_t deg = ActionFloatToInt(phase * 360.0f);
    const float sine = std::sin(static_cast<float>(deg) * 3.141592f / 180.0f);
    const float amp = static_cast<float>(s.nAmplitude);
    const auto fading = [&] {
      const float e = static_cast<float>(Elapsed(s.dwStart));
      // The faded amplitude becomes a whole number before the sine is applied, so modes 2 and 3
      // convert twice. Amplitude 10 at half time swings by 5.
      const float a = static_cast<float>(ActionFloatToInt((1.0f - e / static_cast<float>(static_cast<int32_t>(s.dwTime))) * amp));
      return ActionFloatToInt(sine * a);
    };
    switch (s.nMode) {
      case 0: y = ActionFloatToInt(sine * amp); break;
      case 1: x = ActionFloatToInt(sine * amp); break;
      case 2: y = fading(); break;
      case 3: x = fading(); break;
      default: break;
    }
  }
  o->b.nShakeX = x;
  o->b.nShakeY = y;
}

void ShakeFinish(EngineContext*, ActionSectionState* state, uint32_t) {
  GraphObject* o = AdvGraphObjectGet(state->shake.nObject);
  if (o == nullptr) return;
  o->b.nShakeX = 0;
  o->b.nShakeY = 0;
}

}  // namespace action_section
