// Inside the font family: the state, the code-page table, faces and the glyph cache.
// Everything here is called with Mutex() held.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <vel/core.h>

namespace vel::font {

std::recursive_mutex& Mutex();

struct FontState {
  int nType = 0;
  int nSize = 24;
  int nEffect = 0;
  uint32_t dwColour = 0xFFFFFFFFu;
  uint32_t dwEdge = 0xFF000000u;
  int nBeginDepth = 0;
  bool bHasRect = false;
  VelRect rcLast{};
  bool bHasDrawn = false;  // since the outermost VelFontBegin
  VelRect rcDrawn{};
};
FontState& State();

// CP932 code (a byte, or lead << 8 | trail) to a Unicode code point; 0 when unmapped.
uint32_t Cp932ToUnicode(uint32_t code);

// A rendered glyph: coverage rows placed relative to the top-left of its cell.
struct Glyph {
  int nLeft = 0, nTop = 0;  // bitmap offset from the cell's top-left
  int nW = 0, nH = 0;
  int nAdvance = 0;         // the face's own rounded advance (pixels)
  bool bMissing = false;    // the face has no glyph for the code: nothing drawn
  std::vector<uint8_t> coverage;
};
using GlyphPtr = std::shared_ptr<const Glyph>;

// The glyph of a Unicode code for a font type at a size; nullptr when no face can be had
// (nothing installed, nothing loaded). cell: fixed-cell mode (only the cache key differs).
GlyphPtr GlyphGet(int type, int size, uint32_t unicode, bool cell);
// The glyph of a default face (IPAGothic, or IPAMincho), loaded .dat faces aside; bold:
// FreeType emboldening. nullptr when no face can be had.
GlyphPtr GlyphGetDefault(bool mincho, int size, uint32_t unicode, bool bold);
// True when the headless cell face is on (every character a solid box of its cell less 1 px).
bool CellFaceOn();
// True when a face for the type can be had (resolving it now if needed).
bool FaceAvailable(int type);

// Loaded faces and defaults.
int FacesLoad(const char* name);
void FacesUnload();

// The picture sheet: cell n scaled to size x size, straight ARGB; false when there is none.
bool PictureGet(int n, int size, const uint32_t** pixels);

// Text-sprite helpers: the text's size (VelFontGetSize) and its lines drawn size + 2 apart.
bool SizeOf(const char* text, int* w, int* h);
int DrawLines(uint32_t* pixels, const char* text, int x, int y, int lock_w, int lock_h);

// Cache statistics for the benchmark and tests.
size_t GlyphCacheCount();
void GlyphCacheClear();

}  // namespace vel::font
