// Where a sprite's source rect lands on the frame: one mapping for the compositor and every
// hit test, so what is clicked is what is drawn.
#pragma once

#include "vel/render/sprite.h"

namespace vel::render {

struct SpriteQuad {
  bool simple;    // integer placement, no scale or rotation
  double ox, oy;  // simple: where rect point (0, 0) goes (floored)
  // Transformed: homogeneous map of rect point (p + ex, q + ey, 1) to the frame, for the
  // (ex, ey) the quad was made with.
  double m[3][3];
};

// Position, offsets, centre offset, scale, x/y/z rotation and the perspective of a frame of
// frame_w x frame_h. (ex, ey) shifts the rect's origin (the compositor draws the visible part
// of a rect that starts outside its image).
void SpriteQuadOf(const Sprite& s, int frame_w, int frame_h, int ex, int ey, SpriteQuad* q);

// Point (x, y) of the frame mapped back into the rect: true when it falls inside
// [0, display w) x [0, display h). Ignores visibility and colour.
bool SpriteQuadHit(const Sprite& s, int frame_w, int frame_h, double x, double y);

}  // namespace vel::render
