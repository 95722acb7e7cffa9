// The text speed preview: a VEL task that shows a sample text revealed at the current text
// speed, waits the auto-mode time and starts again, so a settings screen can show both speeds.
#pragma once

#include <cstdint>

#include <vel/vel.h>
#include "text/text_reveal_state.h"

struct EngineContext;

constexpr int32_t kPreviewTextBytes = 4096;

// The task's data block (zeroed by VEL at creation).
struct TextTimeCheckTask {
  VelHandle hSprite;
  int32_t nX, nY;
  uint32_t dwWaitTime;   // ms; 0 while revealing
  uint32_t dwWaitStart;
  int32_t nRevealLength;
  int32_t nThreshold;    // the last threshold applied
  int32_t bAlive;
  uint16_t wFontSize, wFontType, wFontEffect;  // the VEL font at creation
  char szText[kPreviewTextBytes];
  uint32_t dwRevealStart;
  TextRevealMask Mask;
  EngineContext* lpContext;  // the engine the task reads its settings and voice state from
};

// Lays text out into a new sprite at (x, y) in a width x height box with the current VEL font
// and starts the task. 0 (logged at level 0, nothing made) when the box is empty, the sprite
// would be larger than VEL makes, or memory is short. The window's line glyph list is the same
// afterwards.
VelHandle AdvTextTimeCheckTaskCreate(EngineContext* ctx, const char* text, int32_t x, int32_t y, int32_t width,
                                     int32_t height);
// The task's block, nullptr for 0 or a freed task.
TextTimeCheckTask* AdvTextTimeCheckTaskData(VelHandle task);
