// VEL fonts and text drawing.
//
// One process-wide font state {type, size, effect, colour, edge colour} that every call below
// reads; it is never saved (the engine keeps what it needs itself). The main thread calls these,
// or the work thread while it holds the render lock; the family also serialises itself.
//
// Text is CP932. A unit is a double-byte character (lead 0x81-0x9F/0xE0-0xFC, trail 0x40-0xFC),
// "\" + a byte (draws that byte; so "\\<" draws '<'), "%" + 1..6 digits (picture N of the
// VelExFontLoad sheet, one size x size cell), LF (a new line where lines are drawn: in
// VelFontGetSize and the text sprites; nothing in VelFontDrawText), CR (ignored), or one byte.
// 0x5C draws '\'. A unit the code page does not map, or the face has no glyph for, draws
// nothing and advances (size for double-byte units, size / 2 for single bytes).
//
// Faces: type 0 is the loaded face (IPAGothic by default) with its own rounded advances; type 1
// IPAMincho; types 2-7 the faces a text .dat names, else type 0's. Types other than 0 use fixed
// cells: size for double-byte units, size / 2 for the rest.
//
// Effects (the box a draw covers is its advances + E wide and size + E high, E below):
//   0 plain (E 0); 1 shadow in the edge colour at (+2, +2) (E 2); 2 thin edge: the text at
//   (1, 1) over its 3 x 3 dilation (E 2); 3 thick edge: the text at (2, 2) over its 5 x 5
//   dilation less the corners (E 4). Edges are drawn before fills, straight-alpha OVER; the
//   colours' alpha bytes are not used.
#pragma once

#include <cstdint>

#include <vel/api.h>
#include <vel/core.h>

// ---- state ---------------------------------------------------------------------------------
VEL_API void VelFontSetType(int type);
VEL_API int VelFontGetType();
// Sizes are pixels (the em); values outside 1..1024 are clamped with a level-16 line.
VEL_API void VelFontSetFontSize(int size);
VEL_API int VelFontGetFontSize();
// 0 plain, 1 shadow, 2 thin edge, 3 thick edge; other values are kept and draw plain.
VEL_API void VelFontSetEffect(int effect);
VEL_API int VelFontGetEffect();
// Stored as given (ARGB); drawing uses the low 24 bits.
VEL_API void VelFontSetColor(uint32_t colour, uint32_t edge);
// Either pointer may be null.
VEL_API void VelFontGetColor(uint32_t* colour, uint32_t* edge);

// A nesting counter around a run of draws; Begin forgets the last drawn rect.
VEL_API void VelFontBegin();
VEL_API void VelFontEnd();

// ---- measuring and drawing -----------------------------------------------------------------
// w = the widest line's advances (no effect box), h = lines x size + (lines - 1) x 2. Either
// pointer may be null. 1, or 0 (both 0) for a null text.
VEL_API int VelFontGetSize(const char* text, int* w, int* h);
// Draws one line into a locked sprite's pixels (pitch = lock_w). (x, y) is the top-left of the
// effect box; everything is clipped to lock_w x lock_h. 1 on success (blank and unmapped units
// included); 0 for null pixels or text, or when no face can be had.
VEL_API int VelFontDrawText(uint32_t* pixels, const char* text, int x, int y, int lock_w, int lock_h);
// 1 once a draw has been made since the last VelFontBegin (blank draws too).
VEL_API int VelFontHasDrawTextRect();
// The box of the last draw: {x, y, x + advances + E, y + size + E}. 0 (out untouched) when none.
VEL_API int VelFontGetDrawTextRect(VelRect* out);
// The union of the boxes of every draw since the outermost VelFontBegin (every pixel a draw
// may have written lies inside). 0 (out untouched) when none.
VEL_API int VelFontGetDrawnRect(VelRect* out);
// E of an effect: {0, 2, 2, 4} for 0..3, else 0. A draw's right edge less this is where the
// next glyph would start.
VEL_API int VelDrawTextStepX(int effect);

// ---- faces -----------------------------------------------------------------------------------
// name: a file found through the VEL file family. Either a font file (it becomes type 0's face)
// or a text of up to 8 lines where line k names type k's face: a font file found the same way,
// or a fontconfig pattern (a Japanese face is asked for; a match without hiragana is refused).
// Empty lines keep that type's default. 1 on success; 0 with a level-16 line otherwise, and
// the faces in use are kept. Neither call changes type, size, effect or colours.
VEL_API int VelFontLoad(const char* name);
// Back to the default faces.
VEL_API void VelFontUnload();
// A picture sheet (any image VEL loads, .tga usually): square cells of side width / 16, numbered
// row by row from 0; "%N" draws cell N scaled to size x size in its own colours. 1 on success,
// 0 (sheet kept) when the image is missing, bad or narrower than 16 pixels.
VEL_API int VelExFontLoad(const char* name);
VEL_API void VelExFontUnload();

// ---- text sprites ----------------------------------------------------------------------------
// A text-kind sprite of (w + E) x (h + E) (VelFontGetSize, at least 1 x 1), transparent, with
// the text drawn at (0, 0), lines size + 2 apart. reserved: pass -1. 0 for a 0/stale render
// target, a null text, or when the sprite cannot be made.
VEL_API VelHandle VelSpriteCreateText(VelHandle render, const char* text, int priority, int reserved);
// Draws the text into an existing sprite at (x, y) (lines size + 2 apart), clipped to it.
// Nonzero on success; 0 for a 0/stale sprite, one that cannot be locked, or a failed draw.
VEL_API int VelSpriteCreateTextEx(VelHandle sprite, const char* text, int x, int y, int reserved);
