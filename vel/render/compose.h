// The compositor entry (vel::ComposeFrame calls it once per frame).
#pragma once

#include <cstdint>
#include <vector>

#include "vel/core/internal.h"
#include "vel/render/sprite.h"

namespace vel::render {
// Recomposes what changed (see vel::ComposeFrame); `full`: all of the frame.
bool ComposeSprites(FrameBuffer& frame, bool full, std::vector<ComposeBox>* rects);
// Composes every sprite into `frame` from scratch, leaving the dirty tracking alone (tests
// compare it with the dirty composition).
void ComposeSpritesFull(FrameBuffer& frame);

// Single draws for the effect family (transitions draw their pairs themselves), with the
// draw mutex held as during composition.
// The frame box the sprite's draw may touch; false when nothing of it is on screen.
bool ComposeBoxOf(Sprite& s, const FrameBuffer& frame, ComposeBox* box);
// Draws the part of the sprite inside `clip` as the compositor does, its opacity scaled by
// weight / 256.
void ComposeOne(Sprite& s, FrameBuffer& frame, uint32_t weight, const ComposeBox& clip);

// Intersection of two boxes; false when empty.
inline bool BoxClip(const ComposeBox& a, const ComposeBox& b, ComposeBox* out) {
  ComposeBox r{a.x0 > b.x0 ? a.x0 : b.x0, a.y0 > b.y0 ? a.y0 : b.y0, a.x1 < b.x1 ? a.x1 : b.x1, a.y1 < b.y1 ? a.y1 : b.y1};
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return false;
  *out = r;
  return true;
}
}  // namespace vel::render
