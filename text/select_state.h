// Choices.
// Plain data: zero is the initial state.
#pragma once

#include <cstdint>

#include <vel/vel.h>

struct EngineContext;

constexpr int kSelectMax = 16;
constexpr int kSelectTextBytes = 260;

enum : uint32_t {
  kSelectShown = 1,    // dwSelectFlags: the item is built (others are dropped)
  kSelectEnabled = 2,  // it can be hovered and decided
  kSelectDecided = 0x200,  // dwSelectState: the value names a decided choice
};

struct SelectState {
  uint32_t bShow;
  uint32_t bSelectLock;
  int32_t nCount;
  int32_t nCursor;
  uint32_t dwImage;
  uint32_t dwColor[3];      // normal, hover, third (kept, read by nothing)
  uint32_t dwSelectState;   // low half: this frame's value; high half: the frame before's
  uint32_t dwDecideOffset;
  uint32_t dwEnterOffset;
  uint32_t dwLeaveOffset;
  VelHandle hButton[kSelectMax];
  VelHandle hText[kSelectMax];
  uint32_t dwTarget[kSelectMax];
  int32_t nFrame[kSelectMax];
  uint32_t dwSelectFlags[kSelectMax];
  char szSelectText[kSelectMax][kSelectTextBytes];
};

void AdvSelectReset(EngineContext* ctx);
// Shows (1) or hides the choice sprites with the window.
void SelectVisibleSet(EngineContext* ctx, int show);
// Hides the choice sprites for text_hide: colour 0 and the shown flag cleared.
void SelectSpritesHide(EngineContext* ctx);
