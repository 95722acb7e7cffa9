// The text layout engine: every text the engine shows is drawn by AdvTextLayout, which walks a
// CP932 string with inline tags, wraps it into a box and draws it glyph by glyph with VEL's font.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vel/vel.h>
#include "text/text_reveal_state.h"

struct EngineContext;

// The drawn area of one glyph in the target sprite.
struct GlyphRect {
  int32_t left, top, right, bottom;
};

// A growable array of GlyphRect (process-wide lists only; freed at program end).
struct GlyphRectList {
  GlyphRect* lpRects;
  int32_t nCount;
  int32_t nCapacity;
};
// The glyphs of the current layout call (filled only by calls given a reveal record).
extern GlyphRectList LineGlyphRects;
// The earlier glyphs of the same page.
extern GlyphRectList PageGlyphRects;
// The speed preview's glyphs, and where it parks the window's line list meanwhile.
extern GlyphRectList PreviewGlyphRects;
extern GlyphRectList SavedGlyphRects;

void GlyphRectListClear(GlyphRectList* list);
// False (list unchanged) when memory is short.
bool GlyphRectListAppend(GlyphRectList* list, const GlyphRect& rect);
bool GlyphRectListAppendList(GlyphRectList* dst, const GlyphRectList* src);
bool GlyphRectListCopy(GlyphRectList* dst, const GlyphRectList* src);
// The last rectangle, nullptr when the list is empty.
const GlyphRect* GlyphRectListLast(const GlyphRectList* list);
// Frees the memory of all four lists (program end).
void GlyphRectListsFree();

// Process-wide layout settings, kept until a command changes them (never saved).
struct TextLayoutSettings {
  int32_t nSpacing;        // extra pixels after every glyph
  int32_t bProportional;   // the proportional line-break test
  int32_t nLineInterval;   // pixels between lines, added to the font size
  int32_t nWidthOffset;    // added to the visible width; subtracted in the hanging test
  int32_t nHeightOffset;   // added to the visible height
};
extern TextLayoutSettings TextSettings;

// Line height of a layout: size + interval (+ 2 for the thick edge) + the ruby line.
int32_t TextLineHeight(int32_t fontSize, int32_t rubySize, int32_t effect);
// The distance from a line's top to its base text when the line carries ruby.
int32_t TextRubyGap(int32_t rubySize);

// Lays text out into sprite (locked for the call) from the pens (null: 0 in, nothing out) in a
// width x height box. colours: the caller's {text, edge} pair that "</c>", "<reset>" and the end
// restore. mask: the sprite's reveal record, or null when no reveal is wanted. The caller sets
// the VEL font with size fontSize first; size and colours are set back on return. Returns the
// reveal length (0 without a mask, when a draw failed, the sprite could not be locked, or a
// forced skip runs).
int32_t AdvTextLayout(EngineContext* ctx, VelHandle sprite, const char* text, int32_t* penX, int32_t* penY,
                      int32_t width, int32_t height, int32_t fontSize, int32_t rubySize, const uint32_t colours[2],
                      TextRevealMask* mask);

// text is what follows "<r". With pixels: draws the ruby centred over its base at (x, y) and
// returns the bytes of the ruby text and its '>'. Without: the ruby text's width at rubySize.
int32_t RubyDraw(uint32_t* pixels, const char* text, int32_t x, int32_t y, int32_t lockWidth, int32_t lockHeight,
                 int32_t rubySize);

struct TextExtent {
  int32_t w, h;
};
// Width and height of what follows "<center>".
TextExtent TextCenterLineMeasure(const char* text, int32_t fontSize, int32_t width);
// Width of a tagless string by the current font type's rule.
int32_t TextWidthMeasure(const char* text, int32_t size);
// The source without tags, broken into lines (LF) for the box, into dest (4096 bytes). 1.
int TextWrapToBox(char dest[4096], const char* source, int32_t width, int32_t height, int32_t fontSize);

// 1 when the 16-bit code (first byte x 256 + second) may hang past the right margin.
int IsKinsokuChar(uint32_t code);
