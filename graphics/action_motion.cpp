// The delta sections: straight and eased moves, rotations, scales and the clip-rectangle move.
// One state shape serves them all; a small per-type description says where the deltas sit in
// the parameters, which factor drives them and which component they write.
#include "graphics/action_sections.h"
#include "graphics/ease.h"
#include "graphics/graph_object.h"
#include "text/current_line.h"
#include <vel/vel.h>

namespace action_section {

// Plays the sections that shift an object by fixed deltas. MoveCreate decodes the parameters into
// a state through the MoveKind row of the section type. MoveRun adds the whole offset reached so
// far, not the step since the last frame, to the object's per-frame components, and MoveFinish
// adds the lasting result to ActCommit. MoveInstant does create and end in one go. Elapsed time is
// an unsigned difference, so it stays right when the clock wraps.
uint32_t Elapsed(uint32_t start, bool plus_one) { return VeltimeGetTime() - start + (plus_one ? 1u : 0u); }

// Time over duration, held at 1 once the time is up: 250 of 1000 gives 0.25, 1500 of 1000 gives 1.
// A duration of 0 counts as finished, which also avoids the division.
float LinearFactor(uint32_t e, uint32_t d) {
  if (d == 0) return 1.0f;
  const float u = static_cast<float>(e < d ? e : d) / static_cast<float>(d);
  return u < 1.0f ? u : 1.0f;
}

float EasedFactor(uint32_t ease, uint32_t e, uint32_t d) { return EaseValue(ease, e < d ? e : d, d); }

// Object lookup for the run functions. A missing object is skipped silently, while one without a
// sprite is reported on each running frame. MoveFinish looks the object up directly, so it still
// commits to an object without a sprite.
GraphObject* RunObject(EngineContext* ctx, int32_t index, const char* missing) {
  GraphObject* o = AdvGraphObjectGet(index);
  if (o == nullptr) return nullptr;
  if (o->hSprite == 0) {
    VelDebugPrintf(0, 0, "%s", missing);
    AdvCurrentLinePrint(ctx);
    return nullptr;
  }
  return o;
}

namespace {

enum Target { kPos, kRot, kAniScale, kActScale, kClip };
enum Factor { kLinear, kDecele, kAccele, kSine, kEased };

// One row per section type. Run and finish both read it through KindOf, so a changed row affects
// the running and the stopped value alike.
struct MoveKind {
  uint8_t target;
  uint8_t factor;
  int8_t ease_word;   // dwParam index of the ease, -1 none
  uint8_t first;      // dwParam index of the first delta
  uint8_t count;      // deltas
  // Adds Bias() of the delta before scaling, in running and stopped values only.
  bool bias;
  bool plus_one;      // e counted one ahead
  const char* missing;
};

const MoveKind* KindOf(uint32_t type) {
  static const MoveKind kStraight{kPos, kLinear, -1, 1, 3, true, false, "ActionStraightのレイヤーがない"};
  static const MoveKind kRotate{kRot, kLinear, -1, 1, 3, false, false, "ActionRotateのレイヤーがない"};
  static const MoveKind kScale{kAniScale, kLinear, -1, 1, 1, false, false, "ActionScaleのレイヤーがない"};
  static const MoveKind kDeceleK{kPos, kDecele, -1, 1, 3, true, true, "ActionDeceleのレイヤーがない"};
  static const MoveKind kAcceleK{kPos, kAccele, -1, 1, 3, true, true, "ActionAcceleのレイヤーがない"};
  static const MoveKind kScaleEx{kActScale, kEased, 1, 2, 1, false, false, "ActionScaleExのレイヤーがない"};
  static const MoveKind kRotateEx{kRot, kEased, 1, 2, 3, true, false, "ActionRotateExのレイヤーがない"};
  static const MoveKind kStraight2{kPos, kSine, -1, 1, 3, true, false, "ActionStraight2のレイヤーがない"};
  static const MoveKind kMoveRect{kClip, kEased, 1, 2, 4, true, true, "ActionMoveRectのレイヤーがない"};
  // Here the ease follows the deltas in word 4; the other eased kinds keep it in word 1 and start
  // their deltas at 2.
  static const MoveKind kEaseMove{kPos, kEased, 4, 1, 3, true, false, "ActionEaseMoveのレイヤーがない"};
  switch (type) {
    case kActionStraight: return &kStraight;
    case kActionRotate: return &kRotate;
    case kActionScale: return &kScale;
    case kActionDecele: return &kDeceleK;
    case kActionAccele: return &kAcceleK;
    case kActionScaleEx: return &kScaleEx;
    case kActionRotateEx: return &kRotateEx;
    case kActionStraight2: return &kStraight2;
    case kActionMoveRect: return &kMoveRect;
    case kActionEaseMove: return &kEaseMove;
    default: return &kStraight;
  }
}

float FactorNow(const ActionMoveState& s, const MoveKind& k) {
  const uint32_t e = Elapsed(s.dwStart, k.plus_one);
  // Clamped for the named curves; the linear and eased helpers clamp e themselves. With plus_one a
  // section of 100 reaches its full time at 99 elapsed.
  const uint32_t t = e < s.dwTime ? e : s.dwTime;
  switch (k.factor) {
    case kDecele: return EaseDecele(t, s.dwTime);
    case kAccele: return EaseAccele(t, s.dwTime);
    case kSine: return EaseSineDecele(t, s.dwTime);
    case kEased: return EasedFactor(s.nEase, e, s.dwTime);
    default: return LinearFactor(e, s.dwTime);
  }
}

// Adds the values at factor f (running: into this frame's components; stop: into ActCommit).
void AddAt(GraphObject* o, const ActionMoveState& s, const MoveKind& k, float f, bool commit) {
  if (k.target == kAniScale || k.target == kActScale) {
    // Scale deltas are percentages: a delta of 50 at f = 0.5 adds 0.25. The two running scales are
    // separate, but both commit into the one fScale.
    const float v = s.fDelta[0] * f / 100.0f;
    float& dst = commit ? o->ActCommit.fScale : (k.target == kAniScale ? o->b.fAniScale : o->b.fActScale);
    dst += v;
    return;
  }
  for (int i = 0; i < k.count; ++i) {
    const float v = (s.fDelta[i] + s.fBias[i]) * f;
    const int32_t n = ActionFloatToInt(v);
    switch (k.target) {
      case kPos:
        if (commit) {
          o->ActCommit.nPos[i] = AddWrap(o->ActCommit.nPos[i], n);
          o->ActCommit.fPos[i] += v;
        } else {
          o->b.nActPos[i] = AddWrap(o->b.nActPos[i], n);
          o->b.fActPos[i] += v;
        }
        break;
      case kRot:
        if (commit) {
          o->ActCommit.nRot[i] = AddWrap(o->ActCommit.nRot[i], n);
          o->ActCommit.fRot[i] += v;
        } else {
          o->b.nActRot[i] = AddWrap(o->b.nActRot[i], n);
          o->b.fActRot[i] += v;
        }
        break;
      default: {
        int32_t& dst = commit ? o->ActCommit.rcClip[i] : o->b.rcActClip[i];
        dst = AddWrap(dst, n);
      }
    }
  }
}

// The end values: the exact deltas, without bias.
void AddEnd(GraphObject* o, const ActionMoveState& s, const MoveKind& k) {
  GraphTransform& c = o->ActCommit;
  if (k.target == kAniScale || k.target == kActScale) {
    c.fScale += s.fDelta[0] / 100.0f;
    return;
  }
  for (int i = 0; i < k.count; ++i) {
    if (k.target == kPos) {
      // The integer comes from nDelta, since a float holds every whole number exactly only up to
      // 16777216.
      c.nPos[i] = AddWrap(c.nPos[i], s.nDelta[i]);
      c.fPos[i] += s.fDelta[i];
    } else if (k.target == kRot) {
      c.nRot[i] = AddWrap(c.nRot[i], s.nDelta[i]);
      c.fRot[i] += s.fDelta[i];
    } else {
      c.rcClip[i] = AddWrap(c.rcClip[i], s.nDelta[i]);
    }
  }
}

}  // namespace

int MoveCreate(EngineContext*, ActionSection section, ActionSectionState* state) {
  ActionMoveState& s = state->move;
  const MoveKind& k = *KindOf(section.nType);
  s = {};
  s.nObject = static_cast<int32_t>(section.dwParam[0]);
  s.dwStart = VeltimeGetTime();
  s.dwTime = section.dwTime;
  s.nType = section.nType;
  if (k.ease_word >= 0) s.nEase = section.dwParam[k.ease_word];
  if (k.target == kClip) s.nEase &= 0xFFFF;
  for (int i = 0; i < k.count; ++i) {
    s.nDelta[i] = static_cast<int32_t>(section.dwParam[k.first + i]);
    s.fDelta[i] = static_cast<float>(s.nDelta[i]);
    s.fBias[i] = k.bias ? Bias(s.nDelta[i]) : 0.0f;
  }
  // Succeeds even without the object, which run and finish look up again by index; the section's
  // time passes either way.
  return 1;
}

void MoveRun(EngineContext* ctx, ActionSectionState* state) {
  const ActionMoveState& s = state->move;
  const MoveKind& k = *KindOf(s.nType);
  GraphObject* o = RunObject(ctx, s.nObject, k.missing);
  if (o == nullptr) return;
  AddAt(o, s, k, FactorNow(s, k), false);
}

// A normal end commits the full deltas; a stop commits the value at the current time, so the
// object stays where it was halted.
void MoveFinish(EngineContext*, ActionSectionState* state, uint32_t stop) {
  const ActionMoveState& s = state->move;
  const MoveKind& k = *KindOf(s.nType);
  GraphObject* o = AdvGraphObjectGet(s.nObject);
  if (o == nullptr) return;
  if (stop == 0)
    AddEnd(o, s, k);
  else
    AddAt(o, s, k, FactorNow(s, k), true);
}

void MoveInstant(EngineContext* ctx, const ActionSection* section) {
  // A throwaway state reuses the decoding of MoveCreate; its start time and duration go unused
  // because only the end values are added.
  ActionSectionState state{};
  MoveCreate(ctx, *section, &state);
  GraphObject* o = AdvGraphObjectGet(state.move.nObject);
  if (o == nullptr) return;
  AddEnd(o, state.move, *KindOf(section->nType));
}

}  // namespace action_section
