// Script layers: 128 layer records (the picture's state beside its graph object), the image-
// operation slots, the drawn-text lists, and the run-without-wait word.
// Plain data: zero is the initial state, but a zeroed record has no text list bound; the reset
// (AdvLayerReleaseAll) binds every one.
#pragma once

#include <cstdint>
#include <vector>

#include <vel/core.h>

struct EngineContext;
struct FxSlot;
struct GraphObject;

// dwFlags bits.
enum : uint32_t {
  kLayerFilterMask = 0x7FFF,    // bit n: filter n set by set_filter
  kLayerImageOps = 0x40000,     // some ImageOp slot is in use or holds a child link
  kLayerShake = 0x200000,       // shaking
  kLayerMovie = 0x400000,       // a movie sprite plays on the layer
  kLayerLoad = 0x800000,        // the picture came from sp_load (the release waits for it)
  kLayerLocked = 0x1000000,     // excluded from the screen shake
};

// Transition states (nTransState).
enum : uint32_t { kLayerTransNone = 0, kLayerTransRemove = 1, kLayerTransPending = 2 };

constexpr uint32_t kImageOpChildLink = 0x10000000;  // kind bit: word 1 names the child layer
constexpr int kLayerImageOpCount = 8;
constexpr uint32_t kShakeEndless = 0xFFFFFFFF;

// One recorded image operation (or a child link), as the layer snapshot stores it.
struct ImageOp {
  uint32_t dwKind;
  uint32_t dwSource;  // source layer, file argument, or the child layer of a link
  int32_t nDx;
  int32_t nDy;
  int32_t nSx;
  int32_t nSy;
  int32_t nW;
  int32_t nH;
  uint32_t dwChannel;
  uint32_t dwSourceChannel;
  char szName[32];
  uint32_t dwStamp;  // recording order across every layer's slots (a restore replays by it)
  uint8_t bRaw[4];
};
static_assert(sizeof(ImageOp) == 80, "ImageOp is stored in save files");

constexpr int kTagTextMax = 260;

// One text drawn onto a layer's sprite, kept to draw it again after a restore.
struct TagText {
  uint32_t dwKind;  // 1: sp_text
  uint32_t dwFontType;
  uint32_t dwFontEffect;
  uint32_t dwFontSize;
  uint32_t dwColor;
  uint32_t dwEdgeColor;
  int32_t nX;
  int32_t nY;
  uint32_t dwLength;  // bytes of szText in use (at most kTagTextMax)
  char szText[kTagTextMax];
};
using TagTextList = std::vector<TagText>;
// List n is layer n's; outside the context (the context holds no containers).
extern TagTextList LayerTagTextLists[128];

struct LayerRecord {
  GraphObject* lpImage;  // nullptr: empty layer
  FxSlot* lpFx;
  uint32_t dwUserValue;
  uint32_t dwFlags;
  uint32_t nTransState;
  uint32_t bKeepOld;      // the current sprite was kept as the next transition's old picture
  VelHandle hTransition;  // made on first use
  VelHandle hNewSprite;   // what the transition brings in (0: a removal)
  VelHandle hOldSprite;   // what it takes away; ours until the queue hands it to VEL
  uint32_t nTransMode;
  uint32_t dwTransTime;   // used when the queue is applied without wait
  uint32_t nShakeMode;    // 0 vertical, 1 horizontal, 2 both
  int32_t nShakeAmp;
  uint32_t dwShakeTime;   // kShakeEndless: until stopped
  uint32_t dwShakeStart;
  uint32_t bMovieLoop;
  ImageOp ImageOps[kLayerImageOpCount];
  TagTextList* VecTagTextPtr;
};

// Set by run_no_wait and the forced cover: the queue then gives each transition its own time.
struct LayerRunState {
  uint32_t bRunNoWait;
};

// Releases every layer at once, unsets every face slot (all bytes 0xFF) and binds the text lists.
void AdvLayerReleaseAll(EngineContext* ctx);
