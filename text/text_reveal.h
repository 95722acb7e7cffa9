// The typewriter reveal of a text sprite: prepare hides the laid-out text and gives every pixel
// a time index; apply shows the pixels whose index lies below a moving threshold.
#pragma once

#include <cstdint>

#include <vel/vel.h>
#include "text/text_reveal_state.h"

struct EngineContext;
struct GlyphRectList;

// Width of the soft edge behind the threshold, in index units.
constexpr int32_t kRevealEdge = 64;

// Saves the sprite's alpha into the mask, clears it and builds the index by the reveal mode:
// the default sweep, index = (row / line height) x stride + x, so each text line reveals left
// to right, one line after the other; the other modes index the glyphs of PageGlyphRects (at
// once) and LineGlyphRects (one after the other). Nothing while a scene or history skip runs;
// the mask is ready after it.
void TextRevealPrepare(EngineContext* ctx, VelHandle sprite, TextRevealMask* mask);
// The same from the given lists (the speed preview keeps its own glyphs).
void TextRevealPrepareFrom(EngineContext* ctx, VelHandle sprite, TextRevealMask* mask, const GlyphRectList* page,
                           const GlyphRectList* line);
// Restores the pixels whose index is below t, those within the edge below t faded in (or
// whole with fade off); the rest stay hidden. Nothing while the mask is not ready.
void TextRevealApply(VelHandle sprite, const TextRevealMask* mask, int32_t t);

// How far the glyph modes widen a glyph's rectangle for the font effect's edge: left on the
// first glyph of a line, bottom always, right on the last glyph of a line.
struct TextRevealMargin {
  int32_t left, bottom, right;
};
TextRevealMargin TextRevealMarginGet(int effect);
