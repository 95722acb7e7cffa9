// Sections with a path of their own: the move to a standing position, the straight move that
// slows down in a second phase, and the circular and elliptic moves.
#include "engine/startup/startup_globals.h"
#include "graphics/action_sections.h"
#include "graphics/ease.h"
#include "graphics/graph_object.h"
#include <vel/vel.h>

namespace action_section {

namespace {

// ---- standing position ----------------------------------------------------------------------

int32_t StandingX(const GraphObject* o, int32_t slot) {
  // Zeroed first: the query leaves the record untouched for an object without a sprite.
  VelSpriteInfo info{};
  VelSpriteGetInfo(o->hSprite, &info);
  const int32_t w = static_cast<int32_t>(info.dwWord[7]);
  const int32_t half = w >> 1;
  const int32_t W = ScreenWidth;
  // Slots in range put the sprite's middle on a grid line; lower ones give -w and higher ones W,
  // just off either side. With W = 1280 and w = 400, fine slot 10 gives 64 * 10 - 200 = 440.
  if (bFinePosGrid) {
    if (slot < 0) return -w;
    if (slot <= 20) return (W / 20) * slot - half;
    return W;
  }
  // The coarse grid counts from 1, so slot 0 is off to the left here but on the left edge in the
  // fine grid. Slot 5 gives 160 * 4 - 200 = 440. The division comes first, so a screen width not
  // divisible by 8 loses its remainder in each step.
  if (slot <= 0) return -w;
  if (slot <= 9) return (W / 8) * (slot - 1) - half;
  return W;
}

// The x position as the sum of its integer parts, this frame's action offset included. nAniPos is
// left out, so the offset of a running circle does not count.
int32_t FourTermX(const GraphObject* o) {
  return AddWrap(AddWrap(o->a.nBasePos[0], o->a.nLinkPos[0]), AddWrap(o->b.nActPos[0], o->ActCommit.nPos[0]));
}

float MoveposFactor(const ActionMoveposState& s) { return EasedFactor(s.nEase, Elapsed(s.dwStart), s.dwTime); }

// ---- straight, then slowing down ---------------------------------------------------------------

// Integer and float value of axis i at the current time.
void StraightDeceleAt(const ActionStraightDeceleState& s, int i, int32_t* n, float* f) {
  uint32_t e = Elapsed(s.dwStart);
  if (e > s.dwTime) e = s.dwTime;
  const float d1 = static_cast<float>(s.nDelta1[i]);
  // With phases of 100 and 200, time 50 is halfway through the first and time 150 is 50 into the
  // second. The boundary itself belongs to the first phase, so e - dwTime1 cannot wrap.
  if (e <= s.dwTime1) {
    const float u1 = EaseLinear(e, s.dwTime1);
    *f = (d1 + Bias(s.nDelta1[i])) * u1;
    *n = ActionFloatToInt(*f);
    return;
  }
  uint32_t e2 = e - s.dwTime1;
  if (e2 > s.dwTime2) e2 = s.dwTime2;
  // The second phase builds on the exact d1, without the first phase's bias.
  const float f2 = EaseQuadDecele(e2, s.dwTime2);
  *f = (static_cast<float>(s.nDelta2[i]) + Bias(s.nDelta2[i])) * f2 + d1;
  *n = ActionFloatToInt(*f);
}

// ---- circles --------------------------------------------------------------------------------------

struct Offset {
  int32_t x, y;
};

// The offset is measured from the circle's centre, not from its start, so f = 0 can already give a
// nonzero value. Words 0 and 1 are the start angles for x and y, 2 and 3 the radii, 4 and 5 the
// angle sweeps, 6 and 7 the radius changes.
Offset CircleAt(const ActionCircleState& s, float f) {
  const int32_t* g = s.nGeometry;
  const int32_t rx = AddWrap(g[2], ActionFloatToInt(static_cast<float>(g[6]) * f));
  const int32_t ry = AddWrap(g[3], ActionFloatToInt(static_cast<float>(g[7]) * f));
  // Angles count 512 to a turn. The unsigned cast lets the mask wrap negative ones too: -1 becomes
  // 511. A start of 0 with a sweep of 512 stands at 128 when f = 0.25.
  const uint32_t ax = static_cast<uint32_t>(AddWrap(g[0], ActionFloatToInt(static_cast<float>(g[4]) * f)));
  const uint32_t ay = static_cast<uint32_t>(AddWrap(g[1], ActionFloatToInt(static_cast<float>(g[5]) * f)));
  // The y index runs 128, a quarter turn, ahead of its angle, so equal angles trace a circle, or
  // an ellipse when the radii differ.
  return {ActionFloatToInt(static_cast<float>(rx) * SineTable[ax & 511]),
          ActionFloatToInt(static_cast<float>(ry) * SineTable[(ay + 128) & 511])};
}

// The full sweep, from the integer words alone.
Offset CircleEnd(const ActionCircleState& s) {
  const int32_t* g = s.nGeometry;
  // A sweep of 512 masks back to the start angle, so a full turn with unchanged radii ends exactly
  // on its starting point.
  const uint32_t ax = static_cast<uint32_t>(AddWrap(g[0], g[4]));
  const uint32_t ay = static_cast<uint32_t>(AddWrap(g[1], g[5]));
  return {ActionFloatToInt(static_cast<float>(AddWrap(g[2], g[6])) * SineTable[ax & 511]),
          ActionFloatToInt(static_cast<float>(AddWrap(g[3], g[7])) * SineTable[(ay + 128) & 511])};
}

void CircleFill(const ActionSection& section, ActionCircleState* s) {
  *s = {};
  s->nObject = static_cast<int32_t>(section.dwParam[0]);
  s->dwStart = VeltimeGetTime();
  s->dwTime = section.dwTime;
  // Words 1 to 8 as AppendCircle stored them, with the ease in 9 and the keep word in 10; the two
  // layouts must change together.
  for (int i = 0; i < 8; ++i) s->nGeometry[i] = static_cast<int32_t>(section.dwParam[1 + i]);
  s->nEase = section.dwParam[9];
  s->bKeep = section.dwParam[10];
}

}  // namespace

int MoveposCreate(EngineContext*, ActionSection section, ActionSectionState* state) {
  ActionMoveposState& s = state->movepos;
  s = {};
  s.nObject = static_cast<int32_t>(section.dwParam[0]);
  s.dwStart = VeltimeGetTime();
  s.dwTime = section.dwTime;
  s.nEase = section.dwParam[2];
  GraphObject* o = AdvGraphObjectGet(s.nObject);
  if (o == nullptr) {
    s.nObject = -1;
    // Returns 1 rather than 0 so the runner lets the section's time pass instead of retrying the
    // create every frame.
    return 1;
  }
  const int32_t target = StandingX(o, static_cast<int32_t>(section.dwParam[1]));
  const int32_t current = FourTermX(o);
  // The distance is measured once, here. Moves that other sections add later shift the end point
  // along with the object instead of being corrected. The unsigned subtraction wraps where a
  // signed one would overflow.
  s.nDelta = static_cast<int32_t>(static_cast<uint32_t>(target) - static_cast<uint32_t>(current));
  s.fDelta = static_cast<float>(target) - static_cast<float>(current);
  s.fBias = Bias(s.nDelta);
  return 1;
}

void MoveposRun(EngineContext* ctx, ActionSectionState* state) {
  const ActionMoveposState& s = state->movepos;
  GraphObject* o = RunObject(ctx, s.nObject, "ActionMoveposのレイヤーがない");
  if (o == nullptr) return;
  const float v = (static_cast<float>(s.nDelta) + s.fBias) * MoveposFactor(s);
  o->b.nActPos[0] = AddWrap(o->b.nActPos[0], ActionFloatToInt(v));
}

void MoveposFinish(EngineContext*, ActionSectionState* state, uint32_t stop) {
  const ActionMoveposState& s = state->movepos;
  GraphObject* o = AdvGraphObjectGet(s.nObject);
  if (o == nullptr) return;
  // A normal end adds the exact distance, without bias; a stop adds what the curve has reached.
  if (stop == 0) {
    o->ActCommit.nPos[0] = AddWrap(o->ActCommit.nPos[0], s.nDelta);
    o->ActCommit.fPos[0] += s.fDelta;
    return;
  }
  const float v = (static_cast<float>(s.nDelta) + s.fBias) * MoveposFactor(s);
  o->ActCommit.nPos[0] = AddWrap(o->ActCommit.nPos[0], ActionFloatToInt(v));
  o->ActCommit.fPos[0] += v;
}

void MoveposInstant(EngineContext*, const ActionSection* section) {
  GraphObject* o = AdvGraphObjectGet(static_cast<int32_t>(section->dwParam[0]));
  if (o == nullptr) return;
  const int32_t target = StandingX(o, static_cast<int32_t>(section->dwParam[1]));
  // The float position is summed on its own, since it can differ from the integer one. With a
  // target of 440, an integer x of 100 moves by 340 and a float x of 100.5 by 339.5, so both
  // arrive.
  const float fx = o->a.fBasePos[0] + o->a.fLinkPos[0] + o->b.fActPos[0] + o->ActCommit.fPos[0];
  o->ActCommit.nPos[0] = AddWrap(o->ActCommit.nPos[0], AddWrap(target, -FourTermX(o)));
  o->ActCommit.fPos[0] += static_cast<float>(target) - fx;
}

int StraightDeceleCreate(EngineContext*, ActionSection section, ActionSectionState* state) {
  ActionStraightDeceleState& s = state->decele;
  s = {};
  s.nObject = static_cast<int32_t>(section.dwParam[0]);
  s.dwStart = VeltimeGetTime();
  s.dwTime1 = section.dwParam[4];
  s.dwTime2 = section.dwParam[8];
  // Taken from the two phase words, not from section.dwTime, which the command fills with the same
  // sum.
  s.dwTime = s.dwTime1 + s.dwTime2;
  for (int i = 0; i < 3; ++i) {
    s.nDelta1[i] = static_cast<int32_t>(section.dwParam[1 + i]);
    s.nDelta2[i] = static_cast<int32_t>(section.dwParam[5 + i]);
  }
  return 1;
}

void StraightDeceleRun(EngineContext* ctx, ActionSectionState* state) {
  const ActionStraightDeceleState& s = state->decele;
  GraphObject* o = RunObject(ctx, s.nObject, "ActionStraightDeceleのレイヤーがない");
  if (o == nullptr) return;
  for (int i = 0; i < 3; ++i) {
    int32_t n = 0;
    float f = 0;
    StraightDeceleAt(s, i, &n, &f);
    o->b.nActPos[i] = AddWrap(o->b.nActPos[i], n);
    o->b.fActPos[i] += f;
  }
}

void StraightDeceleFinish(EngineContext*, ActionSectionState* state, uint32_t stop) {
  const ActionStraightDeceleState& s = state->decele;
  GraphObject* o = AdvGraphObjectGet(s.nObject);
  if (o == nullptr) return;
  for (int i = 0; i < 3; ++i) {
    int32_t n = AddWrap(s.nDelta1[i], s.nDelta2[i]);
    float f = static_cast<float>(s.nDelta2[i]) + static_cast<float>(s.nDelta1[i]);
    // A stop replaces the full sums with the value the path has reached by now.
    if (stop != 0) StraightDeceleAt(s, i, &n, &f);
    o->ActCommit.nPos[i] = AddWrap(o->ActCommit.nPos[i], n);
    o->ActCommit.fPos[i] += f;
  }
}

void StraightDeceleInstant(EngineContext*, const ActionSection* section) {
  GraphObject* o = AdvGraphObjectGet(static_cast<int32_t>(section->dwParam[0]));
  if (o == nullptr) return;
  for (int i = 0; i < 3; ++i) {
    const int32_t d1 = static_cast<int32_t>(section->dwParam[1 + i]);
    const int32_t d2 = static_cast<int32_t>(section->dwParam[5 + i]);
    o->ActCommit.nPos[i] = AddWrap(o->ActCommit.nPos[i], AddWrap(d2, d1));
    o->ActCommit.fPos[i] += static_cast<float>(d2) + static_cast<float>(d1);
  }
}

int CircleCreate(EngineContext*, ActionSection section, ActionSectionState* state) {
  CircleFill(section, &state->circle);
  return 1;
}

void CircleRun(EngineContext* ctx, ActionSectionState* state) {
  const ActionCircleState& s = state->circle;
  GraphObject* o = RunObject(ctx, s.nObject, "ActionCircleのレイヤーがない");
  if (o == nullptr) return;
  const Offset off = CircleAt(s, EasedFactor(s.nEase, Elapsed(s.dwStart), s.dwTime));
  // Goes into nAniPos, which the move sections do not touch, so a circle can run on top of a
  // straight move.
  o->b.nAniPos[0] = AddWrap(o->b.nAniPos[0], off.x);
  o->b.nAniPos[1] = AddWrap(o->b.nAniPos[1], off.y);
}

void CircleFinish(EngineContext*, ActionSectionState* state, uint32_t stop) {
  const ActionCircleState& s = state->circle;
  GraphObject* o = AdvGraphObjectGet(s.nObject);
  if (o == nullptr) return;
  const Offset off = stop == 0 ? CircleEnd(s) : CircleAt(s, EasedFactor(s.nEase, Elapsed(s.dwStart), s.dwTime));
  // Kept: the offset stays; returned: it shows for the rest of this frame only.
  int32_t* dst = s.bKeep ? o->ActCommit.nPos : o->b.nAniPos;
  dst[0] = AddWrap(dst[0], off.x);
  dst[1] = AddWrap(dst[1], off.y);
}

void CircleInstant(EngineContext*, const ActionSection* section) {
  ActionCircleState s{};
  CircleFill(*section, &s);
  GraphObject* o = AdvGraphObjectGet(s.nObject);
  // A returning circle leaves no lasting offset, so played instantly it changes nothing.
  if (o == nullptr || !s.bKeep) return;
  const Offset off = CircleEnd(s);
  o->ActCommit.nPos[0] = AddWrap(o->ActCommit.nPos[0], off.x);
  o->ActCommit.nPos[1] = AddWrap(o->ActCommit.nPos[1], off.y);
}

}  // namespace action_section
