// The graph-object pool: every script-visible image is one record of a fixed global pool that
// owns one VEL sprite and keeps its position, rotation, scale, colour and clip as the sum of six
// additive components (Base, Link, ActFrame, AniFrame, ActCommit, AniAccum), each written by
// its own owner, pushed to the sprite once per frame.
#pragma once

#include <cstdint>

#include "graphics/graphic_data.h"

struct EngineContext;

constexpr int kGraphObjectCount = 2184;     // 2183 usable records and the live-list sentinel
constexpr int kGraphObjectSentinel = 2183;
constexpr int kGraphObjectLastUsable = 2182;

// First pool index of each range: 0 system images, 1 layer images, 2 group images.
extern const int ImageKindBaseTable[3];

// Colour delta channels, in the order they are stored.
enum : int { kColorA = 0, kColorR = 1, kColorG = 2, kColorB = 3 };

// The final deltas of finished action sections (ActCommit) or .ani operations (AniAccum).
struct GraphTransform {
  int32_t nPos[3];
  int32_t nRot[3];
  int32_t rcClip[4];
  float fScale;
  int16_t nColor[4];  // A, R, G, B
  float fPos[3];
  float fRot[3];
};

// Block A: the persistent transform (what the layer snapshot saves field by field).
struct GraphPersistBlock {
  int32_t nBasePos[3];
  int32_t nLinkPos[3];
  int32_t nBaseRot[3];
  int32_t nLinkRot[3];
  uint32_t bClip;
  int32_t rcBaseClip[4];  // left, top, right, bottom
  float fBaseScale;
  float fLinkScale;
  uint32_t dwBaseColor;   // ARGB
  int16_t nLinkColor[4];  // A, R, G, B
  uint32_t nAspectType;
  float fBasePos[3];
  float fLinkPos[3];
  float fBaseRot[3];
  float fLinkRot[3];
};
static_assert(sizeof(GraphPersistBlock) == 140, "block A is saved field by field as 140 bytes");

// Block B: this frame's action, animation and shake deltas, cleared every frame.
struct GraphFrameBlock {
  int32_t nActPos[3];
  int32_t nAniPos[3];
  int32_t nShakeX;
  int32_t nShakeY;
  int32_t nActRot[3];
  int32_t nAniRot[3];
  int32_t rcActClip[4];
  float fActScale;
  float fAniScale;
  int16_t nActColor[4];
  int16_t nAniColor[4];
  float fActPos[3];
  float fAniPos[3];
  float fActRot[3];
  float fAniRot[3];
};

struct GraphObject {
  uint32_t hSprite;     // 0 = no image
  uint32_t dwImageRef;  // FileId or string reference the image came from; 0 otherwise
  uint32_t hAnime;      // .ani program slot + 1; 0 none
  uint32_t nIndex;      // own pool index
  GraphPersistBlock a;
  GraphFrameBlock b;
  GraphTransform ActCommit;
  GraphTransform AniAccum;
  GraphicRecord rcGraphic;  // the graphic.dat record applied; all zero when none
  GraphObject* lpPrev;
  GraphObject* lpNext;
  char szName[32];  // file name of an image given by a string reference
};

extern GraphObject GraphObjectPool[kGraphObjectCount];

// Makes record ImageKindBaseTable[range] + n live: zeroed, nIndex set, Base scale 1, Base colour
// 0xFFFFFFFF, linked at the head of the live list. The caller stores hSprite. nullptr for a range
// or n outside the pool. A still-live occupant is released first (its sprite at once).
GraphObject* AdvGraphObjectAlloc(int range, int n);
// Releases the object's program and its sprite now, unlinks and zeroes it. nullptr is ignored.
void AdvGraphObjectRelease(GraphObject* obj);
// As AdvGraphObjectRelease, but the sprite stays on screen until the display queue is applied.
void AdvGraphObjectReleaseQueued(EngineContext* ctx, GraphObject* obj);
// The record at a pool index; nullptr outside 0..2182.
GraphObject* AdvGraphObjectGet(int index);
// The first live object (newest first); follow lpNext until nullptr.
GraphObject* AdvGraphObjectFirst();
int AdvGraphObjectLiveCount();

// ((group + 0x20) << 20) + n for group < 16 and n < 128, else -1.
int32_t AdvImageNoMake(int32_t group, int32_t n);
// The pool index of an ImageId, or -1 (logged) for an invalid kind or an entry past its range.
int AdvImageNoToIndex(uint32_t image_id);

// Pushes the object's sums to its sprite.
void AdvGraphObjectUpdate(GraphObject* obj);
// Folds ActCommit into Base for every live object and clears it.
void AdvGraphObjectCommit();
// Makes the child take the parent's composite, scaled about the parent's centre.
void AdvGraphObjectFollow(GraphObject* child, const GraphObject* parent);

// Six-term sums as the position readers and the push see them (no shake).
int32_t AdvGraphObjectPosSum(const GraphObject* obj, int axis);
float AdvGraphObjectFloatPosSum(const GraphObject* obj, int axis);
float AdvGraphObjectScaleSum(const GraphObject* obj);
// The composite colour word (six terms per channel, each clamped to 0..255).
uint32_t AdvGraphObjectColorSum(const GraphObject* obj);
