// The compositor entry (vel::ComposeFrame calls it once per frame).
#pragma once

#include <cstdint>

#include "vel/core/internal.h"
#include "vel/render/sprite.h"

namespace vel::render {
void ComposeSprites(FrameBuffer& frame);

// Single draws for the effect family (transitions draw their pairs themselves), with the
// draw mutex held as during composition.
struct ComposeBox {
  int x0, y0, x1, y1;  // frame pixels [x0, x1) x [y0, y1), clipped to the frame
};
// The frame box the sprite's draw may touch; false when nothing of it is on screen.
bool ComposeBoxOf(Sprite& s, const FrameBuffer& frame, ComposeBox* box);
// Draws the sprite as the compositor does, its opacity scaled by weight / 256.
void ComposeOne(Sprite& s, FrameBuffer& frame, uint32_t weight);
}  // namespace vel::render
