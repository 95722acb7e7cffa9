// The .ani interpreter and its timed operations. Every read of the file image is checked
// against its size; a bad read ends the program as 0xFF does, with one log line.
#include <cmath>
#include <cstring>

#include <vel/vel.h>
#include "engine/frame/frame_idle.h"
#include "engine/frame/skip_state.h"
#include "graphics/action.h"
#include "graphics/anime.h"
#include "graphics/ease.h"
#include "graphics/graph_object.h"

namespace {

// ---- operand reading --------------------------------------------------------------------------

uint32_t Word(const uint8_t* p) {
  // Built byte by byte, low byte first, so the word may sit at any offset, aligned or not: the
  // bytes 10 27 00 00 give 0x2710, 10000.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
int32_t Int(uint32_t w) { return static_cast<int32_t>(w); }

// Reads n operand words at pc into w and advances; false when they do not fit.
bool Operands(AniProgram* p, int n, uint32_t* w) {
  // The sum is 64 bits wide so that a pc near the 32-bit limit cannot wrap past the check. An end
  // equal to dwSize still fits, and on failure dwPc stays where it was.
  const uint64_t end = static_cast<uint64_t>(p->dwPc) + 4u * static_cast<uint64_t>(n);
  if (end > p->dwSize) return false;
  for (int i = 0; i < n; ++i) w[i] = Word(p->lpCode + p->dwPc + 4 * i);
  p->dwPc = static_cast<uint32_t>(end);
  return true;
}

// The offset of label k (the word at size - 12 - 4k); false when that word lies before byte 0
// or the offset is outside the file.
bool Label(const AniProgram* p, uint32_t k, uint32_t* out) {
  // Labels count back from the end: in a 100-byte file label 0 is the word at 88 and label 2 the
  // one at 80. As back is at least 12, the four bytes read there lie inside the file.
  const uint64_t back = 12u + 4u * static_cast<uint64_t>(k);
  if (back > p->dwSize) return false;
  const uint32_t at = p->dwSize - static_cast<uint32_t>(back);
  const uint32_t target = Word(p->lpCode + at);
  if (target >= p->dwSize) return false;
  *out = target;
  return true;
}

float Mul(float a, float b) { return a * b; }

// ---- op allocation ----------------------------------------------------------------------------

template <class P>
P* OpPush(AniProgram* p, int (*update)(AniProgram*, AniOp*), void (*finish)(AniProgram*, AniOp*)) {
  // Header and parameters share one block, so a single VelMemoryFree(op) releases both.
  // StraightStart leaves cx, cy and steps unset and so relies on the block arriving zeroed. The
  // new operation goes to the head of the list; null means nothing was started.
  void* block = VelMemoryAlloc(sizeof(AniOp) + sizeof(P), 1);
  if (block == nullptr) return nullptr;
  AniOp* op = static_cast<AniOp*>(block);
  op->lpParam = static_cast<uint8_t*>(block) + sizeof(AniOp);
  op->lpfnUpdate = update;
  op->lpfnFinish = finish;
  op->lpNext = p->lpOpList;
  p->lpOpList = op;
  return static_cast<P*>(op->lpParam);
}
template <class P>
P* Param(AniOp* op) {
  return static_cast<P*>(op->lpParam);
}

// A time of 0 becomes 1 because the updates divide by it.
uint32_t Ms(uint32_t ms) { return ms == 0 ? 1 : ms; }
// The unsigned difference stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 it is 32. The
// cap at ms gives the last update a factor of exactly e / ms = 1.
uint32_t Elapsed(uint32_t start, uint32_t ms) {
  const uint32_t e = VeltimeGetTime() - start;
  return e < ms ? e : ms;
}

// ---- moves ------------------------------------------------------------------------------------

struct MoveParam {
  // The whole distance of the move. fd holds it again as floats, since opcode 0x11 derives that
  // one from the float base and link positions.
  int32_t d[3];
  uint32_t ease;
  uint32_t start;
  uint32_t ms;
  float fd[3];
};

// The bits are tested in the order 2, 1, 4, so a word of 3 decelerates and a word with none of
// them is linear. Opcode 0x11 passes its operand here unfiltered, so mixed bits can occur.
float EaseFactor(uint32_t ease, uint32_t e, uint32_t ms) {
  if (ease & 2) return EaseDecele(e, ms);
  if (ease & 1) return EaseAccele(e, ms);
  if (ease & 4) return EaseSineDecele(e, ms);
  return EaseLinear(e, ms);
}

// Adds the share f of the distance: 200 at f = 0.25 adds 50. The integers are summed unsigned
// because signed overflow is undefined and the distances come from file operands.
void MoveAdd(int32_t* pos, float* fpos, const MoveParam& m, float f) {
  for (int i = 0; i < 3; ++i) {
    pos[i] = static_cast<int32_t>(static_cast<uint32_t>(pos[i]) +
                                  static_cast<uint32_t>(ActionFloatToInt(Mul(static_cast<float>(m.d[i]), f))));
    fpos[i] += Mul(m.fd[i], f);
  }
}

// While running, this adds the whole travel so far to the owner's b fields, not the step since the
// last tick, so those fields must start afresh each frame. At the end the full distance goes into
// AniAccum instead. A result of 1 keeps the operation listed; 0 lets AdvAnimeTick unlink and free
// it.
int MoveUpdate(AniProgram* p, AniOp* op) {
  const MoveParam& m = *Param<MoveParam>(op);
  const uint32_t e = Elapsed(m.start, m.ms);
  const float f = EaseFactor(m.ease, e, m.ms);
  GraphObject* o = p->lpOwner;
  if (e < m.ms) {
    MoveAdd(o->b.nAniPos, o->b.fAniPos, m, f);
    return 1;
  }
  MoveAdd(o->AniAccum.nPos, o->AniAccum.fPos, m, f);
  return 0;
}

void AddInts(int32_t* to, const int32_t* d, int n) {
  for (int i = 0; i < n; ++i) to[i] = static_cast<int32_t>(static_cast<uint32_t>(to[i]) + static_cast<uint32_t>(d[i]));
}

// Ends the move early for AdvAnimeOpsFinish: the full distance is booked at once, however much
// time is left.
void MoveFinish(AniProgram* p, AniOp* op) {
  const MoveParam& m = *Param<MoveParam>(op);
  GraphTransform& a = p->lpOwner->AniAccum;
  AddInts(a.nPos, m.d, 3);
  for (int i = 0; i < 3; ++i) a.fPos[i] += m.fd[i];
}

void MoveStart(AniProgram* p, const int32_t d[3], const float fd[3], uint32_t ease, uint32_t ms) {
  MoveParam* m = OpPush<MoveParam>(p, MoveUpdate, MoveFinish);
  if (m == nullptr) return;
  for (int i = 0; i < 3; ++i) {
    m->d[i] = d[i];
    m->fd[i] = fd[i];
  }
  m->ease = ease;
  m->start = VeltimeGetTime();
  m->ms = Ms(ms);
}

// ---- scale, alpha, rotate ---------------------------------------------------------------------

struct ScaleParam {
  // A percentage for scale, where 50 adds 0.5 in the end, but a plain amount when the alpha
  // operation uses this struct.
  int32_t pct;
  uint32_t start;
  uint32_t ms;
};

int ScaleUpdate(AniProgram* p, AniOp* op) {
  const ScaleParam& s = *Param<ScaleParam>(op);
  const uint32_t e = Elapsed(s.start, s.ms);
  GraphObject* o = p->lpOwner;
  if (e < s.ms) {
    const float u = static_cast<float>(e) / static_cast<float>(s.ms);
    o->b.fAniScale += Mul(u, static_cast<float>(s.pct)) / 100.0f;
    return 1;
  }
  o->AniAccum.fScale += static_cast<float>(s.pct) / 100.0f;
  return 0;
}
void ScaleFinish(AniProgram* p, AniOp* op) { p->lpOwner->AniAccum.fScale += static_cast<float>(Param<ScaleParam>(op)->pct) / 100.0f; }

// Adds modulo 65536, so a negative b subtracts (100 and -10 give 90) and a sum past 32767 wraps to
// a negative value.
int16_t Add16(int16_t a, int32_t b) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(a) + static_cast<uint32_t>(b))); }

int AlphaUpdate(AniProgram* p, AniOp* op) {
  const ScaleParam& s = *Param<ScaleParam>(op);
  const uint32_t e = Elapsed(s.start, s.ms);
  const float u = static_cast<float>(e) / static_cast<float>(s.ms);
  const int32_t v = ActionFloatToInt(Mul(u, static_cast<float>(s.pct)));
  GraphObject* o = p->lpOwner;
  if (e < s.ms) {
    o->b.nAniColor[kColorA] = Add16(o->b.nAniColor[kColorA], v);
    return 1;
  }
  o->AniAccum.nColor[kColorA] = Add16(o->AniAccum.nColor[kColorA], v);
  return 0;
}
void AlphaFinish(AniProgram* p, AniOp* op) {
  GraphObject* o = p->lpOwner;
  o->AniAccum.nColor[kColorA] = Add16(o->AniAccum.nColor[kColorA], Param<ScaleParam>(op)->pct & 0xFFFF);
  // Drops any part of the fade already added for this frame, which would otherwise show on top of
  // the full amount just booked.
  o->b.nAniColor[kColorA] = 0;
}

void TimedStart(AniProgram* p, int (*update)(AniProgram*, AniOp*), void (*finish)(AniProgram*, AniOp*), int32_t v,
                uint32_t ms) {
  ScaleParam* s = OpPush<ScaleParam>(p, update, finish);
  if (s == nullptr) return;
  s->pct = v;
  s->start = VeltimeGetTime();
  s->ms = Ms(ms);
}

struct RotateParam {
  int32_t r[3];
  uint32_t start;
  uint32_t ms;
  float fr[3];
};

// Follows the scheme of MoveUpdate with a linear factor: 90 over 1000 ms stands at 45 after 500
// ms. The end adds the integers directly, so large values lose nothing to float rounding.
int RotateUpdate(AniProgram* p, AniOp* op) {
  const RotateParam& r = *Param<RotateParam>(op);
  const uint32_t e = Elapsed(r.start, r.ms);
  GraphObject* o = p->lpOwner;
  if (e < r.ms) {
    const float u = static_cast<float>(e) / static_cast<float>(r.ms);
    for (int i = 0; i < 3; ++i) {
      o->b.nAniRot[i] = static_cast<int32_t>(static_cast<uint32_t>(o->b.nAniRot[i]) +
                                             static_cast<uint32_t>(ActionFloatToInt(Mul(static_cast<float>(r.r[i]), u))));
      o->b.fAniRot[i] += Mul(r.fr[i], u);
    }
    return 1;
  }
  AddInts(o->AniAccum.nRot, r.r, 3);
  for (int i = 0; i < 3; ++i) o->AniAccum.fRot[i] += r.fr[i];
  return 0;
}
void RotateFinish(AniProgram* p, AniOp* op) {
  const RotateParam& r = *Param<RotateParam>(op);
  AddInts(p->lpOwner->AniAccum.nRot, r.r, 3);
  for (int i = 0; i < 3; ++i) p->lpOwner->AniAccum.fRot[i] += r.fr[i];
}

// ---- waits ------------------------------------------------------------------------------------

struct WaitParam {
  uint32_t start;
  uint32_t ms;
  uint32_t bEndless;  // 0xFFFFFFFF waits until release
};

int WaitUpdate(AniProgram* p, AniOp* op) {
  const WaitParam& w = *Param<WaitParam>(op);
  // Only with bEndless set does 0xFFFFFFFF mean no end; opcode 0xFE clears it and takes the same
  // word as plain milliseconds. A wait of 0 ends at its first update.
  if ((w.bEndless && w.ms == 0xFFFFFFFFu) || VeltimeGetTime() - w.start < w.ms) return 1;
  // The next opcode is read by the following AdvAnimeTick, since updates run after that tick's
  // opcode pass.
  p->nState = kAniStateRun;
  return 0;
}

// Without memory the state stays as it was, and the program runs on without waiting.
void WaitStart(AniProgram* p, uint32_t ms, bool endless) {
  WaitParam* w = OpPush<WaitParam>(p, WaitUpdate, nullptr);
  if (w == nullptr) return;
  w->start = VeltimeGetTime();
  w->ms = ms;
  w->bEndless = endless ? 1 : 0;
  p->nState = kAniStateWait;
}

// ---- straight move ----------------------------------------------------------------------------

struct StraightParam {
  // dx, dy is the target offset, cx, cy the travel so far and c, s the unit direction; step is the
  // time in milliseconds between steps of length 1.
  int32_t dx, dy;
  float cx, cy;
  float c, s;
  uint32_t last;
  uint32_t step;
  float fdx, fdy;
  uint32_t steps;
  uint32_t maxSteps;
};

int32_t Round(float v) { return ActionFloatToInt(std::floor(v + 0.5f)); }

void StraightEnd(AniProgram* p, const StraightParam& s) {
  GraphTransform& a = p->lpOwner->AniAccum;
  a.nPos[0] = static_cast<int32_t>(static_cast<uint32_t>(a.nPos[0]) + static_cast<uint32_t>(s.dx));
  a.nPos[1] = static_cast<int32_t>(static_cast<uint32_t>(a.nPos[1]) + static_cast<uint32_t>(s.dy));
  a.fPos[0] += s.fdx;
  a.fPos[1] += s.fdy;
}

// Takes at most one step per tick, however much time has passed, so the tick rate limits the speed
// too. For dx = 3, dy = 4 each step adds 0.6 and 0.8, and the fifth reaches the target.
int StraightUpdate(AniProgram* p, AniOp* op) {
  StraightParam& s = *Param<StraightParam>(op);
  const uint32_t now = VeltimeGetTime();
  bool done = s.maxSteps == 0;
  if (!done && now - s.last >= s.step) {
    s.last = now;
    s.cx += s.c;
    s.cy += s.s;
    ++s.steps;
    // The sums of float steps may miss the target slightly, so they are compared rounded, and
    // maxSteps ends the move in any case. For 1, 1 the first step of 0.707 already rounds to the
    // target.
    done = (Round(s.cx) == s.dx && Round(s.cy) == s.dy) || s.steps >= s.maxSteps;
  }
  if (done) {
    StraightEnd(p, s);
    if (p->nState == kAniStateWait) p->nState = kAniStateRun;  // resumes as after a wait
    return 0;
  }
  GraphObject* o = p->lpOwner;
  o->b.nAniPos[0] = static_cast<int32_t>(static_cast<uint32_t>(o->b.nAniPos[0]) + static_cast<uint32_t>(ActionFloatToInt(s.cx)));
  o->b.nAniPos[1] = static_cast<int32_t>(static_cast<uint32_t>(o->b.nAniPos[1]) + static_cast<uint32_t>(ActionFloatToInt(s.cy)));
  o->b.fAniPos[0] += s.cx;
  o->b.fAniPos[1] += s.cy;
  return 1;
}
void StraightFinish(AniProgram* p, AniOp* op) { StraightEnd(p, *Param<StraightParam>(op)); }

// Unlike the timed moves, this one holds the program in the wait state until it ends. A distance
// of 0 gives maxSteps 0 and ends at the first update.
void StraightStart(AniProgram* p, int32_t dx, int32_t dy, uint32_t step) {
  StraightParam* s = OpPush<StraightParam>(p, StraightUpdate, StraightFinish);
  if (s == nullptr) return;
  s->dx = dx;
  s->dy = dy;
  const double a = std::atan2(static_cast<double>(dy), static_cast<double>(dx));
  s->c = static_cast<float>(std::cos(a));
  s->s = static_cast<float>(std::sin(a));
  s->last = VeltimeGetTime();
  s->step = step;
  s->fdx = static_cast<float>(dx);
  s->fdy = static_cast<float>(dy);
  const double len = std::ceil(std::hypot(static_cast<double>(dx), static_cast<double>(dy)));
  s->maxSteps = len >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(len);
  p->nState = kAniStateWait;
}

// ---- circles ----------------------------------------------------------------------------------

struct CircleParam {
  // In pairs for x and y: w[0], w[1] start angles, w[2], w[3] radii, w[4], w[5] angles to sweep,
  // w[6], w[7] growth of the radii. w[8] is the time.
  uint32_t w[9];
  uint32_t keep;
  uint32_t start;
  uint32_t ms;
};

uint32_t Part(uint32_t v, float u) { return static_cast<uint32_t>(ActionFloatToInt(Mul(static_cast<float>(Int(v)), u))); }

// A full turn is 512 table steps. The 128 added for y is a quarter turn, which makes x a sine and
// y a cosine: with start angles 0, radii 100 and sweeps of 512 the point goes from (0, 100) at u =
// 0 to (100, 0) at u = 0.25. Masking with 511 folds negative angles into the table too. With full
// set the end angles and radii are summed in integers and u is not used.
void CirclePoint(const CircleParam& c, float u, bool full, int32_t* x, int32_t* y) {
  const uint32_t* p = c.w;
  const uint32_t rx = full ? p[2] + p[6] : p[2] + Part(p[6], u);
  const uint32_t ry = full ? p[3] + p[7] : p[3] + Part(p[7], u);
  const uint32_t ax = full ? p[4] + p[0] : Part(p[4], u) + p[0];
  const uint32_t ay = full ? p[5] + p[1] + 128u : Part(p[5], u) + p[1] + 128u;
  *x = ActionFloatToInt(Mul(static_cast<float>(Int(rx)), SineTable[ax & 511]));
  *y = ActionFloatToInt(Mul(static_cast<float>(Int(ry)), SineTable[ay & 511]));
}

void CircleAdd(int32_t* pos, float* fpos, int32_t x, int32_t y) {
  pos[0] = static_cast<int32_t>(static_cast<uint32_t>(pos[0]) + static_cast<uint32_t>(x));
  pos[1] = static_cast<int32_t>(static_cast<uint32_t>(pos[1]) + static_cast<uint32_t>(y));
  fpos[0] += static_cast<float>(x);
  fpos[1] += static_cast<float>(y);
}

int CircleUpdate(AniProgram* p, AniOp* op) {
  const CircleParam& c = *Param<CircleParam>(op);
  const uint32_t e = Elapsed(c.start, c.ms);
  const float u = static_cast<float>(e) / static_cast<float>(c.ms);
  int32_t x, y;
  CirclePoint(c, u, false, &x, &y);
  GraphObject* o = p->lpOwner;
  // With keep clear the last point is added to b for this one tick and booked nowhere; with keep
  // set it goes into AniAccum and lasts.
  if (e < c.ms || !c.keep) {
    CircleAdd(o->b.nAniPos, o->b.fAniPos, x, y);
    return e < c.ms ? 1 : 0;
  }
  CircleAdd(o->AniAccum.nPos, o->AniAccum.fPos, x, y);
  return 0;
}
void CircleFinish(AniProgram* p, AniOp* op) {
  int32_t x, y;
  CirclePoint(*Param<CircleParam>(op), 1.0f, true, &x, &y);
  CircleAdd(p->lpOwner->AniAccum.nPos, p->lpOwner->AniAccum.fPos, x, y);
}

// ---- sub-programs -----------------------------------------------------------------------------

void SubFree(AniProgram* s) {
  if (s == nullptr) return;
  // Operations still running are dropped without their finish callbacks, so the rest of their
  // effect never reaches the owner.
  AdvAnimeOpsDrop(s);
  VelMemoryFree(s->lpCode);
  VelMemoryFree(s);
}

void SubStart(AniProgram* p, uint32_t slot, uint32_t pc) {
  // Sub-programs cannot start others. The attempt is logged once per program, and the opcodes
  // after it still run.
  if (p->bSub) {
    if (!p->bNestedLogged) VelDebugPrintf(16, 0, "%s.ani: pc %x: sub-program inside a sub-program ignored", p->szName, p->dwPc);
    p->bNestedLogged = 1;
    return;
  }
  if (slot >= kAniSubCount) {
    VelDebugPrintf(0, 0, "%s.ani: pc %x: sub-program slot %u out of range", p->szName, p->dwPc, slot);
    return;
  }
  SubFree(p->lpSub[slot]);
  // Cleared before the allocations, so a failure leaves an empty slot and not a pointer to the
  // freed program.
  p->lpSub[slot] = nullptr;
  AniProgram* s = static_cast<AniProgram*>(VelMemoryAlloc(sizeof(AniProgram), 1));
  uint8_t* code = static_cast<uint8_t*>(VelMemoryAlloc(p->dwSize, 0));
  if (s == nullptr || code == nullptr) {
    VelMemoryFree(s);
    VelMemoryFree(code);
    return;
  }
  // The sub-program owns this copy of the file, and SubFree releases it. lpOwner stays shared, so
  // its operations add to the same object as the parent's.
  std::memcpy(code, p->lpCode, p->dwSize);
  s->bActive = 1;
  s->bDiscard = 1;
  // As this is not kAniStateStart, opcode 0xFD does not stop a sub-program.
  s->nState = kAniStateSub;
  s->lpOwner = p->lpOwner;
  s->lpCode = code;
  s->dwSize = p->dwSize;
  s->dwPc = pc;
  s->bSub = 1;
  std::memcpy(s->szName, p->szName, sizeof s->szName);
  p->lpSub[slot] = s;
}

// Ends the program: 0xFF, an undefined opcode, a bad read (logged) or a runaway pass.
int End(AniProgram* p) {
  p->bEnded = 1;
  return 0;
}
// Takes the opcode's own offset, because dwPc has already moved past it when an operand or label
// fails.
int BadRead(AniProgram* p, uint32_t pc, const char* what) {
  VelDebugPrintf(0, 0, "%s.ani: pc %x: %s", p->szName, pc, what);
  return End(p);
}

}  // namespace

void AdvAnimeOpsDrop(AniProgram* p) {
  AniOp* op = p->lpOpList;
  p->lpOpList = nullptr;
  while (op) {
    AniOp* next = op->lpNext;
    VelMemoryFree(op);
    op = next;
  }
}

void AdvAnimeOpsFinish(AniProgram* p) {
  AniOp* op = p->lpOpList;
  // Detached first, so a finish callback sees an empty list and not one whose nodes are being
  // freed.
  p->lpOpList = nullptr;
  while (op) {
    AniOp* next = op->lpNext;
    if (op->lpfnFinish) op->lpfnFinish(p, op);
    VelMemoryFree(op);
    op = next;
  }
}

void AdvAnimeSubFree(AniProgram* s) { SubFree(s); }

// Executes opcodes until a wait, the first 0xFD, the end of the program or kAniPassLimit stops the
// pass. Timed moves do not stop it, so several started in a row run side by side. Returns 1 while
// the program goes on, and 0 once it has ended or when it is not active.
int AdvAnimeRun(AniProgram* p, uint32_t skip_flags) {
  if (p == nullptr || !p->bActive || p->bEnded) return 0;
  for (uint32_t count = 0;; ++count) {
    if (count >= kAniPassLimit) {
      VelDebugPrintf(0, 0, "%s.ani: pc %x: %u opcodes without a wait; the program ends", p->szName, p->dwPc, kAniPassLimit);
      return End(p);
    }
    const uint32_t pc = p->dwPc;
    if (pc >= p->dwSize) return BadRead(p, pc, "opcode past the end of the file");
    const uint8_t code = p->lpCode[pc];
    p->dwPc = pc + 1;
    uint32_t w[9];
    static const int8_t kOperands[256] = {
        // 0x00..0x16
        4, 1, 2, 2, 4, 0, 0, 3, 2, 0, 1, 2, 2, 4, 4, 4, 0, 5, 4, 0, 3, 9, 9,
    };
    // A count of 0 covers opcodes without operands, such as 0x13, and undefined ones, such as
    // 0x05, which end the program in the default case. The largest count, 9, sets the size of w.
    int n = code <= 0x16 ? kOperands[code] : (code == 0xFE ? 1 : 0);
    if (n > 0 && !Operands(p, n, w)) return BadRead(p, pc, "operand past the end of the file");
    GraphObject* o = p->lpOwner;
    switch (code) {
      case 0x00:
      case 0x0E:
      case 0x0F:
      case 0x12: {
        const int32_t d[3] = {Int(w[0]), Int(w[1]), Int(w[2])};
        const float fd[3] = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
        const uint32_t ease = code == 0x00 ? 0 : code == 0x0E ? 1 : code == 0x0F ? 2 : 4;
        MoveStart(p, d, fd, ease, w[3]);
        break;
      }
      case 0x11: {
        int32_t d[3];
        float fd[3];
        for (int i = 0; i < 3; ++i) {
          // The operands name an absolute place, while MoveStart wants a distance: a target of 300
          // with base 100 and link 50 gives 150.
          d[i] = static_cast<int32_t>(w[1 + i] - static_cast<uint32_t>(o->a.nBasePos[i]) - static_cast<uint32_t>(o->a.nLinkPos[i]));
          fd[i] = static_cast<float>(Int(w[1 + i])) - o->a.fBasePos[i] - o->a.fLinkPos[i];
        }
        MoveStart(p, d, fd, w[0], w[4]);
        break;
      }
      case 0x01:
        WaitStart(p, w[0], true);
        break;
      case 0xFE:
        WaitStart(p, w[0], false);
        break;
      case 0x08: {
        const uint32_t lo = w[0], hi = w[1];
        // Picks from lo up to but not including hi: 100 to 299 for the words 100 and 300. Testing
        // hi > lo also keeps the divisor from being 0.
        WaitStart(p, hi > lo ? lo + VelRandom() % (hi - lo) : lo, true);
        break;
      }
      case 0x02:
        TimedStart(p, ScaleUpdate, ScaleFinish, Int(w[0]), w[1]);
        break;
      case 0x03:
        TimedStart(p, AlphaUpdate, AlphaFinish, Int(w[0]), w[1]);
        break;
      case 0x04: {
        RotateParam* r = OpPush<RotateParam>(p, RotateUpdate, RotateFinish);
        if (r == nullptr) break;
        for (int i = 0; i < 3; ++i) {
          r->r[i] = Int(w[i]);
          r->fr[i] = static_cast<float>(r->r[i]);
        }
        r->start = VeltimeGetTime();
        r->ms = Ms(w[3]);
        break;
      }
      case 0x07: {
        const int32_t d[3] = {Int(w[0]), Int(w[1]), Int(w[2])};
        AddInts(o->AniAccum.nPos, d, 3);
        for (int i = 0; i < 3; ++i) o->AniAccum.fPos[i] += static_cast<float>(d[i]);
        break;
      }
      case 0x0A: {
        uint32_t target;
        if (!Label(p, w[0], &target)) return BadRead(p, pc, "jump label outside the file");
        p->dwPc = target;
        break;
      }
      case 0x0B: {
        uint32_t target;
        if (!Label(p, w[1], &target)) return BadRead(p, pc, "sub-program label outside the file");
        SubStart(p, w[0], target);
        break;
      }
      case 0x0C:
        VelSpriteRectSetPos(o->hSprite, Int(w[0]), Int(w[1]));
        break;
      case 0x0D: {
        // The operands are left, top, width and height: 10, 20, 100, 50 become the edges 10, 20,
        // 110, 70.
        const VelRect r{Int(w[0]), Int(w[1]), Int(w[0] + w[2]), Int(w[1] + w[3])};
        VelSpriteSetRect(o->hSprite, &r);
        break;
      }
      case 0x13:
        p->bDiscard = 0;
        break;
      case 0x14:
        StraightStart(p, Int(w[0]), Int(w[1]), w[2]);
        break;
      case 0x15:
      case 0x16: {
        CircleParam* c = OpPush<CircleParam>(p, CircleUpdate, CircleFinish);
        if (c == nullptr) break;
        std::memcpy(c->w, w, sizeof c->w);
        c->keep = code == 0x15 ? 1 : 0;
        c->start = VeltimeGetTime();
        c->ms = Ms(w[8]);
        break;
      }
      case 0xFC:
        break;
      case 0xFD:
        // Stops the pass once. The state then differs, so the next tick goes on behind this opcode
        // and later ones are passed over.
        if (p->nState == kAniStateStart) {
          p->nState = kAniStateRun;
          return 1;
        }
        break;
      default:  // 0xFF and every undefined opcode
        return End(p);
    }
    // While a scene is skipped, a wait is finished on the spot together with every listed
    // operation, and the pass goes on. A jump then ends the pass, because a loop whose waits are
    // cut short would otherwise spin up to kAniPassLimit and end the program.
    if (skip_flags & kSkipScene) {
      if (p->nState == kAniStateWait) {
        AdvAnimeOpsFinish(p);
        p->nState = kAniStateRun;
      } else if (code == 0x0A) {
        return 1;
      }
    }
    if (p->nState == kAniStateWait) return 1;
  }
}

namespace {

// A program changes nothing until its waits end: paused, or blocked on waits alone.
bool ProgramStill(const AniProgram* p, uint32_t* wake) {
  if (p == nullptr) return true;
  if (!p->bActive) return false;
  if (p->nState == kAniStatePaused) return true;
  if (p->nState != kAniStateWait) return false;
  for (const AniOp* op = p->lpOpList; op != nullptr; op = op->lpNext) {
    // A straight move also holds the program in the wait state, yet it changes the position, so
    // the state alone proves nothing.
    if (op->lpfnUpdate != WaitUpdate) return false;
    const WaitParam& w = *static_cast<const WaitParam*>(op->lpParam);
    if (!(w.bEndless && w.ms == 0xFFFFFFFFu)) AdvIdleWakeAt(w.start + w.ms, wake);
  }
  return true;
}

}  // namespace

// wake is meaningful only when the result is true: the walk stops at the first program that is not
// still, and earlier ones may already have reported their times.
bool AdvAnimeStillIs(uint32_t* wake) {
  for (const AniProgram* p = AniPrograms.head.lpNext; p != nullptr; p = p->lpNext) {
    if (!ProgramStill(p, wake)) return false;
    for (const AniProgram* sub : p->lpSub)
      if (!ProgramStill(sub, wake)) return false;
  }
  return true;
}

// Runs the opcodes first, unless the program is waiting, then updates the listed operations, so
// one started in this pass gets its first update in the same tick. When the program has ended, it
// returns 0 without updating them.
int AdvAnimeTick(AniProgram* p, uint32_t skip_flags) {
  if (p == nullptr || !p->bActive) return 0;
  if (p->nState == kAniStatePaused) return 1;
  if (p->nState != kAniStateWait && !AdvAnimeRun(p, skip_flags)) return 0;
  // link is the address of the pointer that leads to op, so a finished operation is cut out the
  // same way at the head as further down.
  AniOp** link = &p->lpOpList;
  while (AniOp* op = *link) {
    if (op->lpfnUpdate(p, op)) {
      link = &op->lpNext;
      continue;
    }
    *link = op->lpNext;
    VelMemoryFree(op);
  }
  return 1;
}

// The wait state makes AdvAnimeTick skip the opcodes and only update the operations already
// listed, once here.
void AdvAnimeStop(AniProgram* p) {
  if (p == nullptr || !p->bActive || p->nState == kAniStateWait) return;
  p->nState = kAniStateWait;
  AdvAnimeTick(p, 0);
}
