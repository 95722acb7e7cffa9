// The section type table and the sections built so far: the straight move (type 0) and the
// wait (type 3, no operations: the line waits out its time).
#include "graphics/action.h"
#include "graphics/graph_object.h"
#include "text/current_line.h"
#include <vel/vel.h>

namespace {

int32_t AddWrap(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Linear progress 0..1 of a move state at the current time.
float MoveFactor(const ActionMoveState& s) {
  if (s.dwTime == 0) return 1.0f;
  // Unsigned subtraction gives the right span even when the millisecond clock wraps between the
  // two readings.
  uint32_t e = VeltimeGetTime() - s.dwStart;
  if (e > s.dwTime) e = s.dwTime;
  float u = static_cast<float>(e) / static_cast<float>(s.dwTime);
  return u < 1.0f ? u : 1.0f;
}

int StraightCreate(EngineContext*, ActionSection section, ActionSectionState* state) {
  ActionMoveState& s = state->move;
  s.nObject = static_cast<int32_t>(section.dwParam[0]);
  s.dwStart = VeltimeGetTime();
  s.dwTime = section.dwTime;
  for (int i = 0; i < 3; ++i) {
    s.nDelta[i] = static_cast<int32_t>(section.dwParam[1 + i]);
    s.fDelta[i] = static_cast<float>(s.nDelta[i]);
    s.fBias[i] = s.nDelta[i] >= 0 ? 0.5f : -0.5f;
  }
  return 1;
}

// Recomputes the whole partial move from the start time on each call, so uneven frame times do not
// build up an error. The result is added to the action position, which lets several sections move
// one object together. A delta of 10 at half time gives (10 + 0.5) * 0.5 = 5.25; the float
// position takes that value as it is, the integer one takes it converted.
void StraightRun(EngineContext* ctx, ActionSectionState* state) {
  const ActionMoveState& s = state->move;
  GraphObject* o = AdvGraphObjectGet(s.nObject);
  if (o == nullptr) return;
  if (o->hSprite == 0) {
    VelDebugPrintf(0, 0, "ActionStraightのレイヤーがない");
    AdvCurrentLinePrint(ctx);
    return;
  }
  const float u = MoveFactor(s);
  for (int i = 0; i < 3; ++i) {
    const float v = (s.fDelta[i] + s.fBias[i]) * u;
    o->b.nActPos[i] = AddWrap(o->b.nActPos[i], ActionFloatToInt(v));
    o->b.fActPos[i] += v;
  }
}

// Moves the result from the frame's action position into ActCommit. With stop 0 the exact deltas
// are added, whatever the clock says. Otherwise only the part reached by now is added, by the same
// formula as StraightRun, so the object stays where the stop caught it.
void StraightFinish(EngineContext*, ActionSectionState* state, uint32_t stop) {
  const ActionMoveState& s = state->move;
  GraphObject* o = AdvGraphObjectGet(s.nObject);
  if (o == nullptr) return;
  const float u = stop ? MoveFactor(s) : 1.0f;
  for (int i = 0; i < 3; ++i) {
    if (stop == 0) {
      o->ActCommit.nPos[i] = AddWrap(o->ActCommit.nPos[i], s.nDelta[i]);
      o->ActCommit.fPos[i] += s.fDelta[i];
    } else {
      const float v = (s.fDelta[i] + s.fBias[i]) * u;
      o->ActCommit.nPos[i] = AddWrap(o->ActCommit.nPos[i], ActionFloatToInt(v));
      o->ActCommit.fPos[i] += v;
    }
  }
}

// Applies a section that never ran: it needs no state and no clock, and commits the same deltas as
// StraightFinish with stop 0.
void StraightInstant(EngineContext*, const ActionSection* section) {
  GraphObject* o = AdvGraphObjectGet(static_cast<int32_t>(section->dwParam[0]));
  if (o == nullptr) return;
  for (int i = 0; i < 3; ++i) {
    const int32_t d = static_cast<int32_t>(section->dwParam[1 + i]);
    o->ActCommit.nPos[i] = AddWrap(o->ActCommit.nPos[i], d);
    o->ActCommit.fPos[i] += static_cast<float>(d);
  }
}

}  // namespace

// Types 1, 2 and 4-27 join as they are built; until then a type without Create runs as a wait.
const ActionTypeTables ActionTypeTable = {
    .lpfnCreate = {[kActionStraight] = StraightCreate},
    .lpfnFinish = {[kActionStraight] = StraightFinish},
    .lpfnRun = {[kActionStraight] = StraightRun},
    .lpfnInstant = {[kActionStraight] = StraightInstant},
};
