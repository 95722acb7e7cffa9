// The backlog view: built from the history log, scrolled by entry, hovered and clicked.
#pragma once

#include <cstdint>

struct EngineContext;

enum : int { kHistoryVoiceButton = 0, kHistoryFaceButton = 1 };

// Builds the lines from entry top (at the bottom of the view) upwards: 0 when top is outside
// 0..nHistCount (no line is left built), else 1.
int AdvHistoryViewBuild(EngineContext* ctx, int32_t top);
// A backlog button of group (0..15) at index (0..127): image name (graphic.dat applied), at
// (x, y), click label A and hover label B (label numbers, 0 none); kind 0 voice, 1 face.
// 0 when it could not be made.
int AdvHistoryButtonCreate(EngineContext* ctx, int32_t group, int32_t index, const char* image, int32_t x,
                           int32_t y, int32_t labelA, int32_t labelB, int kind);
// Deletes the button at index (or every one of the group for -1), running the leave label
// of a hovered one.
void AdvHistoryButtonDelete(EngineContext* ctx, int32_t group, int32_t index);
// history_begin's opening, history_end's closing and history_check's per-frame hover.
void AdvHistoryViewOpen(EngineContext* ctx);
void AdvHistoryViewClose(EngineContext* ctx);
void AdvHistoryViewCheck(EngineContext* ctx);
