/*
 * Keeps the fixed pool of graphic objects and turns their transform terms into sprite state.
 * Allocation links an entry directly behind a sentinel, so the live list runs newest first.
 * Position, rotation, scale and colour are each a base plus link, act and ani terms, ActCommit and
 * AniAccum. The update sends these sums to the sprite, the commit folds ActCommit into the base,
 * and the follow step rebuilds a child's base from its parent's sums. Integer sums wrap, while
 * colour channels are clamped.
 */
#include "graphics/graph_object.h"

#include <cstring>

#include "engine/engine_context.h"
#include "engine/startup/startup_globals.h"
#include "graphics/anime.h"
#include "graphics/display_queue.h"
#include <vel/vel.h>

// First pool entry of each range: 16 entries for range 0, 128 for range 1, and the rest from 144
// on in groups of 128.
const int ImageKindBaseTable[3] = {0, 16, 144};
GraphObject GraphObjectPool[kGraphObjectCount];

namespace {

// The list head only: its lpNext is the newest live object, and AdvGraphObjectGet does not hand it
// out.
GraphObject& Sentinel() { return GraphObjectPool[kGraphObjectSentinel]; }

// Sums wrap as uint32 (scripts may drive terms anywhere in the 32-bit range).
int32_t WrapSum(std::initializer_list<int32_t> terms) {
  // Signed overflow would be undefined, so the sum is done unsigned: 2147483647 + 1 gives
  // -2147483648.
  uint32_t s = 0;
  for (int32_t t : terms) s += static_cast<uint32_t>(t);
  return static_cast<int32_t>(s);
}

int32_t Diff(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Truncation toward zero; values no int32 holds (and NaN) give 0 instead of undefined behaviour.
int32_t TruncToInt(double v) {
  // The bounds lie one beyond the int32 limits because the fraction is cut off: -2147483648.5
  // still gives -2147483648.
  return (v > -2147483649.0 && v < 2147483648.0) ? static_cast<int32_t>(v) : 0;
}

// Channel 0 is the top byte (alpha) and channel 3 the lowest (blue).
uint8_t ChannelOf(uint32_t argb, int ch) { return static_cast<uint8_t>(argb >> (24 - 8 * ch)); }

// Base byte plus signed deltas in 32 bits, then clamped: a 16-bit sum would wrap a large
// delta round to the wrong end.
uint32_t ClampChannel(int32_t v) { return v < 0 ? 0u : v > 255 ? 255u : static_cast<uint32_t>(v); }

// Clamping happens once, after all deltas: 240 + 40 - 60 gives 220, where clamping at each step
// would give 195.
uint32_t ColorFrom(uint32_t base, const int16_t* const* deltas, int count) {
  uint32_t out = 0;
  for (int ch = 0; ch < 4; ++ch) {
    int32_t v = ChannelOf(base, ch);
    for (int k = 0; k < count; ++k) v += deltas[k][ch];
    out |= ClampChannel(v) << (24 - 8 * ch);
  }
  return out;
}

int32_t RotSum(const GraphObject* o, int axis) {
  return WrapSum({o->a.nBaseRot[axis], o->a.nLinkRot[axis], o->b.nActRot[axis], o->b.nAniRot[axis],
                  o->ActCommit.nRot[axis], o->AniAccum.nRot[axis]});
}

float FloatRotSum(const GraphObject* o, int axis) {
  return o->a.fBaseRot[axis] + o->a.fLinkRot[axis] + o->b.fActRot[axis] + o->b.fAniRot[axis] +
         o->ActCommit.fRot[axis] + o->AniAccum.fRot[axis];
}

void Unlink(GraphObject* obj) {
  if (obj->lpPrev) obj->lpPrev->lpNext = obj->lpNext;
  if (obj->lpNext) obj->lpNext->lpPrev = obj->lpPrev;
}

// A linked object has at least the sentinel before it, so lpPrev is non-null exactly while it is
// in the list. lpNext cannot serve, being null for the last one.
bool Live(const GraphObject* obj) { return obj->lpPrev != nullptr; }

// The release shared by both forms: program, unlink, zero. The sprite is the caller's.
void ReleaseRecord(GraphObject* obj) {
  if (obj->hAnime) AdvAnimeRelease(obj->hAnime);
  Unlink(obj);
  *obj = {};
}

bool AspectPositionOn() {
  auto* root = static_cast<RootTaskData*>(VelTaskGetTaskData(0));
  return root != nullptr && root->settings.bAspectPosition != 0;
}

}  // namespace

GraphObject* AdvGraphObjectAlloc(int range, int n) {
  if (range < 0 || range > 2 || n < 0) return nullptr;
  const int index = ImageKindBaseTable[range] + n;
  // The limit is that of the whole pool, not of the range, so n must stay below the range's own
  // size: range 0 with n = 16 names entry 16, the first of range 1.
  if (index > kGraphObjectLastUsable) return nullptr;
  GraphObject* obj = &GraphObjectPool[index];
  // Linking a live record twice would tie the list into a loop.
  if (Live(obj)) AdvGraphObjectRelease(obj);
  *obj = {};
  obj->nIndex = static_cast<uint32_t>(index);
  // The other terms are added to the base, so a scale of 1 and opaque white with zero deltas show
  // the picture unchanged.
  obj->a.fBaseScale = 1.0f;
  obj->a.dwBaseColor = 0xFFFFFFFFu;
  GraphObject& head = Sentinel();
  obj->lpPrev = &head;
  obj->lpNext = head.lpNext;
  if (head.lpNext) head.lpNext->lpPrev = obj;
  head.lpNext = obj;
  return obj;
}

void AdvGraphObjectRelease(GraphObject* obj) {
  if (obj == nullptr) return;
  VelSpriteRelease(VelRenderGetActive(), obj->hSprite);
  ReleaseRecord(obj);
}

// Only the sprite waits for the queue. The record is zeroed at once and its entry can be allocated
// again, which is why the command carries its own copy of the handle.
void AdvGraphObjectReleaseQueued(EngineContext* ctx, GraphObject* obj) {
  if (obj == nullptr) return;
  DisplayCommand cmd{};
  cmd.dwCode = kDisplayReleaseSprite;
  cmd.dwArg[0] = obj->hSprite;
  // Out of memory the sprite cannot wait for the run: it goes now rather than leak.
  if (!AdvDisplayQueuePush(ctx, &cmd)) VelSpriteRelease(VelRenderGetActive(), obj->hSprite);
  ReleaseRecord(obj);
}

GraphObject* AdvGraphObjectGet(int index) {
  if (index < 0 || index > kGraphObjectLastUsable) return nullptr;
  return &GraphObjectPool[index];
}

GraphObject* AdvGraphObjectFirst() { return Sentinel().lpNext; }

int AdvGraphObjectLiveCount() {
  int n = 0;
  for (GraphObject* o = AdvGraphObjectFirst(); o; o = o->lpNext) ++n;
  return n;
}

// Group 3, n 5 gives 0x02300005, which AdvImageNoToIndex maps to 144 + 3 * 128 + 5 = 533. Bad
// arguments give -1.
int32_t AdvImageNoMake(int32_t group, int32_t n) {
  if (group < 0 || group >= 16 || n < 0 || n >= 128) return -1;
  return ((group + 0x20) << 20) + n;
}

// Bits 24 to 27 choose the range, bits 20 to 23 the group (used by case 2 only), and the low 16
// bits the entry. Anything that fits no entry is logged and gives -1, which AdvGraphObjectGet
// turns into nullptr.
int AdvImageNoToIndex(uint32_t image_id) {
  const uint32_t n = image_id & 0xFFFF;
  const uint32_t g = (image_id >> 20) & 0xF;
  int index = -1;
  switch ((image_id >> 24) & 0xF) {
    case 0:
      if (n <= 127) index = static_cast<int>(n) + ImageKindBaseTable[1];
      break;
    case 1:
      if (n <= 15) index = static_cast<int>(n) + ImageKindBaseTable[0];
      break;
    case 2:
      // Group 15 ends at entry 118: entry 119 would be the sentinel.
      if (n <= 127 && (g < 15 || n <= 118)) index = ImageKindBaseTable[2] + static_cast<int>(g * 128 + n);
      break;
    default: break;
  }
  if (index < 0) VelDebugPrintf(0, 0, "fail original image no : 0x%08X", image_id);
  return index;
}

// Shake is left out: only AdvGraphObjectUpdate adds it, so it reaches neither the base nor a
// following child.
int32_t AdvGraphObjectPosSum(const GraphObject* o, int axis) {
  return WrapSum({o->a.nBasePos[axis], o->a.nLinkPos[axis], o->b.nActPos[axis], o->b.nAniPos[axis],
                  o->ActCommit.nPos[axis], o->AniAccum.nPos[axis]});
}

float AdvGraphObjectFloatPosSum(const GraphObject* o, int axis) {
  return o->a.fBasePos[axis] + o->a.fLinkPos[axis] + o->b.fActPos[axis] + o->b.fAniPos[axis] +
         o->ActCommit.fPos[axis] + o->AniAccum.fPos[axis];
}

// Scale terms add, they do not multiply: 1.0 with terms of 0.5 and 0.25 gives 1.75.
float AdvGraphObjectScaleSum(const GraphObject* o) {
  return o->a.fBaseScale + o->a.fLinkScale + o->b.fActScale + o->b.fAniScale + o->ActCommit.fScale +
         o->AniAccum.fScale;
}

uint32_t AdvGraphObjectColorSum(const GraphObject* o) {
  const int16_t* deltas[5] = {o->a.nLinkColor, o->b.nActColor, o->b.nAniColor, o->ActCommit.nColor,
                              o->AniAccum.nColor};
  return ColorFrom(o->a.dwBaseColor, deltas, 5);
}

void AdvGraphObjectUpdate(GraphObject* o) {
  if (o == nullptr) return;
  const VelHandle s = o->hSprite;
  const int32_t x = static_cast<int32_t>(static_cast<uint32_t>(AdvGraphObjectPosSum(o, 0)) +
                                         static_cast<uint32_t>(o->b.nShakeX));
  const int32_t y = static_cast<int32_t>(static_cast<uint32_t>(AdvGraphObjectPosSum(o, 1)) +
                                         static_cast<uint32_t>(o->b.nShakeY));
  const int32_t z = AdvGraphObjectPosSum(o, 2);
  VelSpriteSetPos(s, static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  if (AspectPositionOn()) VelSpriteConvertAspectPosition(s, static_cast<int>(o->a.nAspectType));
  // Only the rotation switches to the float terms; the position above comes from the integer sums
  // in both modes.
  if (b3DRender)
    VelSpriteSetRotateExFloat(s, FloatRotSum(o, 0), FloatRotSum(o, 1), FloatRotSum(o, 2));
  else
    VelSpriteSetRotateEx(s, RotSum(o, 0), RotSum(o, 1), RotSum(o, 2));
  VelSpriteSetScale(s, AdvGraphObjectScaleSum(o));
  VelSpriteSetColor(s, AdvGraphObjectColorSum(o));
  if (o->a.bClip) {
    int32_t r[4];
    // Clip edges have no link term, unlike position and rotation.
    for (int i = 0; i < 4; ++i)
      r[i] = WrapSum({o->a.rcBaseClip[i], o->b.rcActClip[i], o->ActCommit.rcClip[i], o->AniAccum.rcClip[i]});
    VelRect rect{r[0], r[1], r[2], r[3]};
    VelSpriteSetRect(s, &rect);
  }
}

// Moving ActCommit into the base keeps the integer sums the same, so the picture does not jump.
void AdvGraphObjectCommit() {
  for (GraphObject* o = AdvGraphObjectFirst(); o; o = o->lpNext) {
    GraphPersistBlock& a = o->a;
    const GraphTransform& c = o->ActCommit;
    for (int i = 0; i < 3; ++i) {
      a.nBasePos[i] = WrapSum({a.nBasePos[i], c.nPos[i]});
      a.nBaseRot[i] = WrapSum({a.nBaseRot[i], c.nRot[i]});
      a.fBasePos[i] += c.fPos[i];
      a.fBaseRot[i] += c.fRot[i];
    }
    a.fBaseScale += c.fScale;
    const int16_t* deltas[1] = {c.nColor};
    // The base is clamped here, so any excess is lost: 250 + 20 is stored as 255, and a later -20
    // gives 235.
    a.dwBaseColor = ColorFrom(a.dwBaseColor, deltas, 1);
    if (a.bClip)
      for (int i = 0; i < 4; ++i) a.rcBaseClip[i] = WrapSum({a.rcBaseClip[i], c.rcClip[i]});
    // Left in place, the terms would count twice in the sums and be added again at the next
    // commit. Without bClip the clip terms are dropped here.
    o->ActCommit = {};
  }
}

// The child's base is overwritten on each call, while its own other terms still add on top. In a
// chain the parent must be brought up to date first, since its current sums are read.
void AdvGraphObjectFollow(GraphObject* child, const GraphObject* parent) {
  if (child == nullptr || parent == nullptr) return;
  GraphPersistBlock& a = child->a;
  a.dwBaseColor = AdvGraphObjectColorSum(parent);
  const float s = AdvGraphObjectScaleSum(parent);
  a.fBaseScale = s;
  for (int i = 0; i < 3; ++i) {
    a.nBasePos[i] = AdvGraphObjectPosSum(parent, i);
    a.nBaseRot[i] = RotSum(parent, i);
    a.fBasePos[i] = AdvGraphObjectFloatPosSum(parent, i);
    a.fBaseRot[i] = FloatRotSum(parent, i);
  }
  a.nAspectType = parent->a.nAspectType;

  const int32_t half[2][2] = {{VelSpriteGetWidth(parent->hSprite) / 2, VelSpriteGetHeight(parent->hSprite) / 2},
                              {VelSpriteGetWidth(child->hSprite) / 2, VelSpriteGetHeight(child->hSprite) / 2}};
  // Scales the distance between the two centres. It needs the base copied above, as the child's
  // sum includes it. Parent at 100 with half width 100 has its centre at 200; a child offset by 20
  // with half width 50 has its centre at 170, so d = 30. At scale 2 the base moves by 30 - 60 =
  // -30, which puts the centre at 140, twice as far away. Scale 1 moves nothing.
  for (int i = 0; i < 2; ++i) {
    const int32_t pc = WrapSum({AdvGraphObjectPosSum(parent, i), half[0][i]});
    const int32_t cc = WrapSum({AdvGraphObjectPosSum(child, i), half[1][i]});
    const int32_t d = Diff(pc, cc);
    a.nBasePos[i] = WrapSum({a.nBasePos[i], Diff(d, TruncToInt(static_cast<double>(d) * s))});
    // The float position gets the same correction without truncation, though the half sizes remain
    // whole numbers.
    const float fd = (AdvGraphObjectFloatPosSum(parent, i) + static_cast<float>(half[0][i])) -
                     (AdvGraphObjectFloatPosSum(child, i) + static_cast<float>(half[1][i]));
    a.fBasePos[i] += fd - fd * s;
  }
}
