// Raster fx seen from the compositor: per compose, the screen wave's depth and the sprites
// that wave, resolved once while the draw mutex is held. VEL internal, but for the test hook.
#pragma once

#include <cstdint>
#include <vector>

#include <vel/api.h>
#include "vel/core/internal.h"
#include "vel/effect/raster_control.h"
#include "vel/render/compose.h"
#include "vel/render/sprite.h"

namespace vel::effect {

// Resolves the running fx for this compose (their words, amplitudes and phases at now).
void RasterBeginFrame();
// Before sprite s is drawn: the screen wave shifts the frame once a nearer sprite comes.
void RasterBeforeSprite(const render::Sprite& s, FrameBuffer& frame);
// After the last sprite: the screen wave if no sprite was nearer; the frame data is dropped.
void RasterEndFrame(FrameBuffer& frame);
// Pixels each side by which sprite s's draw widens this compose (0: no wave on it).
int RasterSpriteMargin(const render::Sprite& s);
// The sprite's visible part (ew x eh from `bits`, pitch in pixels, first row `row0` of its
// rect) with its wave applied, (ew + 2 margin) pixels wide, transparent around: valid until
// the next call for the same sprite in this compose.
const uint32_t* RasterSpriteBits(const render::Sprite& s, const uint32_t* bits, int pitch, int ew, int eh, int row0);
// What the fx change in this compose (between RasterBeginFrame and RasterEndFrame): the whole
// frame for a screen wave, each waving sprite's widened box. For the dirty compositor.
void RasterDirtyAreas(const FrameBuffer& frame, std::vector<render::ComposeBox>* out);
// Every fx is dropped (the render target goes).
void RasterFxReset();

}  // namespace vel::effect
