// The font state, measuring and drawing: units, advances, the effect box and its compositing.
#include <algorithm>
#include <cstring>

#include <vel/vel.h>
#include "vel/font/coverage_row.h"
#include "vel/font/font_internal.h"

namespace vel::font {
namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

enum UnitKind { kChar, kPicture, kLineFeed, kIgnore };

struct Unit {
  UnitKind kind = kChar;
  uint32_t code = 0;  // CP932 code of a character unit
  bool wide = false;  // a double-byte unit
  int picture = 0;
  int bytes = 1;
};

bool IsLead(uint8_t c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// The unit at p (p[0] != 0).
Unit UnitAt(const uint8_t* p) {
  Unit u;
  uint8_t c = p[0];
  if (c == '\n') { u.kind = kLineFeed; return u; }
  if (c == '\r') { u.kind = kIgnore; return u; }
  if (c == '\\' && p[1] != 0) {
    u.code = p[1];
    u.bytes = 2;
    return u;
  }
  if (c == '%' && p[1] >= '0' && p[1] <= '9') {
    int n = 0, k = 1;
    while (k <= 6 && p[k] >= '0' && p[k] <= '9') n = n * 10 + (p[k++] - '0');
    u.kind = kPicture;
    u.picture = n;
    u.bytes = k;
    u.wide = true;
    return u;
  }
  if (IsLead(c) && p[1] >= 0x40 && p[1] <= 0xFC && p[1] != 0x7F) {
    u.code = static_cast<uint32_t>(c) << 8 | p[1];
    u.wide = true;
    u.bytes = 2;
    return u;
  }
  u.code = c;
  return u;
}

int EffectStep(int effect) {
  static const int kStep[4] = {0, 2, 2, 4};
  return effect >= 0 && effect <= 3 ? kStep[effect] : 0;
}

// Advance of a character unit and its glyph (null when nothing is drawn). A missing face
// leaves *ok false.
struct Placed {
  GlyphPtr glyph;
  int advance = 0;
  bool solid = false;  // cell face: a box of advance - 1 x size - 1
};

Placed Place(const Unit& u, int type, int size, bool* ok) {
  Placed p;
  int cell_adv = u.wide ? size : size / 2;
  uint32_t uni = Cp932ToUnicode(u.code);
  if (CellFaceOn()) {
    p.advance = cell_adv;
    p.solid = uni != 0 && uni != 0x20 && uni != 0x3000;
    return p;
  }
  bool cell = type != 0;
  if (uni == 0) {
    p.advance = cell_adv;
    return p;
  }
  p.glyph = GlyphGet(type, size, uni, cell);
  if (!p.glyph) {
    *ok = false;
    return p;
  }
  p.advance = cell || p.glyph->bMissing ? cell_adv : p.glyph->nAdvance;
  if (p.glyph->bMissing) p.glyph.reset();
  return p;
}

// Width of the widest line and the line count, for [p, end) (end null: up to the NUL).
bool Measure(const uint8_t* p, int* widest, int* lines) {
  FontState& st = State();
  int w = 0;
  *widest = 0;
  *lines = 1;
  bool ok = true;
  while (*p != 0) {
    Unit u = UnitAt(p);
    if (u.kind == kLineFeed) {
      *widest = std::max(*widest, w);
      w = 0;
      ++*lines;
    } else if (u.kind == kPicture) {
      w += st.nSize;
    } else if (u.kind == kChar) {
      w += Place(u, st.nType, st.nSize, &ok).advance;
      if (!ok) return false;
    }
    p += u.bytes;
  }
  *widest = std::max(*widest, w);
  return true;
}

struct Scratch {
  std::vector<uint8_t> fill, edge, tmp3, tmp5, tmpA;
};
Scratch& Buf() {
  static Scratch s;
  return s;
}

// Running max over 3 neighbours along rows (in != out).
void MaxRows3(const uint8_t* in, uint8_t* out, int w, int h) {
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = in + static_cast<size_t>(y) * w;
    uint8_t* d = out + static_cast<size_t>(y) * w;
    if (w == 1) {
      d[0] = s[0];
      continue;
    }
    d[0] = std::max(s[0], s[1]);
    for (int x = 1; x < w - 1; ++x) d[x] = std::max(std::max(s[x - 1], s[x]), s[x + 1]);
    d[w - 1] = std::max(s[w - 2], s[w - 1]);
  }
}
// Running max over 3 neighbours along columns (in != out).
void MaxCols3(const uint8_t* in, uint8_t* out, int w, int h) {
  for (int y = 0; y < h; ++y) {
    const uint8_t* a = in + static_cast<size_t>(y > 0 ? y - 1 : y) * w;
    const uint8_t* b = in + static_cast<size_t>(y) * w;
    const uint8_t* c = in + static_cast<size_t>(y < h - 1 ? y + 1 : y) * w;
    uint8_t* d = out + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) d[x] = std::max(std::max(a[x], b[x]), c[x]);
  }
}

// The edge mask of an effect from the fill mask (both w x h).
void EdgeOf(int effect, const uint8_t* fill, uint8_t* edge, int w, int h) {
  Scratch& s = Buf();
  size_t n = static_cast<size_t>(w) * h;
  if (effect == 1) {
    std::memset(edge, 0, n);
    for (int y = 2; y < h; ++y)
      std::memcpy(edge + static_cast<size_t>(y) * w + 2, fill + static_cast<size_t>(y - 2) * w, static_cast<size_t>(w - 2));
    return;
  }
  s.tmp3.resize(n);
  if (effect == 2) {
    MaxRows3(fill, s.tmp3.data(), w, h);
    MaxCols3(s.tmp3.data(), edge, w, h);
    return;
  }
  // 5 x 5 less the corners = max(5 wide x 3 high, 3 wide x 5 high); two 3-runs make a 5-run.
  s.tmp5.resize(n);
  s.tmpA.resize(n);
  uint8_t* h3 = s.tmp3.data();
  uint8_t* h5 = s.tmp5.data();
  uint8_t* t = s.tmpA.data();
  MaxRows3(fill, h3, w, h);
  MaxRows3(h3, h5, w, h);
  MaxCols3(h5, edge, w, h);  // 5 wide x 3 high
  MaxCols3(h3, t, w, h);
  MaxCols3(t, h5, w, h);     // 3 wide x 5 high
  for (size_t i = 0; i < n; ++i) edge[i] = std::max(edge[i], h5[i]);
}

struct Item {
  int x;  // pen within the box, before the effect offset
  Placed placed;
  int picture;  // -1 for characters
};

// Draws [p, NUL) as one line; LF advances nothing, CR is ignored.
int DrawLine(uint32_t* pixels, const uint8_t* p, int x, int y, int lock_w, int lock_h) {
  FontState& st = State();
  int size = st.nSize;
  if (pixels == nullptr || size <= 0) return 0;
  if (!FaceAvailable(st.nType)) return 0;
  static std::vector<Item> items;
  items.clear();
  int pen = 0;
  bool ok = true;
  while (*p != 0) {
    Unit u = UnitAt(p);
    if (u.kind == kPicture) {
      items.push_back(Item{pen, {}, u.picture});
      pen += size;
    } else if (u.kind == kChar) {
      Placed pl = Place(u, st.nType, size, &ok);
      if (!ok) return 0;
      if (pl.glyph || pl.solid) items.push_back(Item{pen, pl, -1});
      pen += pl.advance;
    }
    p += u.bytes;
  }
  int effect = (st.nEffect >= 0 && st.nEffect <= 3) ? st.nEffect : 0;
  int step = EffectStep(effect);
  int fo = effect == 2 ? 1 : effect == 3 ? 2 : 0;
  int bw = pen + step, bh = size + step;
  st.rcLast = VelRect{x, y, x + bw, y + bh};
  st.bHasRect = true;
  if (!st.bHasDrawn) {
    st.rcDrawn = st.rcLast;
    st.bHasDrawn = true;
  } else {
    st.rcDrawn = VelRect{std::min(st.rcDrawn.left, x), std::min(st.rcDrawn.top, y),
                         std::max(st.rcDrawn.right, x + bw), std::max(st.rcDrawn.bottom, y + bh)};
  }
  if (bw <= 0 || items.empty()) return 1;
  // Nothing of the box inside the lock: done.
  if (lock_w <= 0 || lock_h <= 0 || x >= lock_w || y >= lock_h || x + bw <= 0 || y + bh <= 0) return 1;

  Scratch& s = Buf();
  size_t n = static_cast<size_t>(bw) * bh;
  s.fill.assign(n, 0);
  bool any_char = false;
  // The part of the box the glyphs cover: only it (and the edge's reach around it) is drawn.
  int cx0 = bw, cy0 = bh, cx1 = 0, cy1 = 0;
  // Usually one character a call: its coverage goes into the empty fill as it is.
  const bool alone = items.size() == 1;
  for (const Item& it : items) {
    if (it.picture >= 0) continue;
    any_char = true;
    int gx, gy, gw, gh;
    const uint8_t* cov = nullptr;
    if (it.placed.solid) {
      gx = it.x + fo;
      gy = fo;
      gw = it.placed.advance - 1;
      gh = size - 1;
    } else {
      const Glyph& g = *it.placed.glyph;
      gx = it.x + fo + g.nLeft;
      gy = fo + g.nTop;
      gw = g.nW;
      gh = g.nH;
      cov = g.coverage.data();
    }
    const int ys = std::max(0, -gy), ye = std::min(gh, bh - gy), xs = std::max(0, -gx), xe = std::min(gw, bw - gx);
    if (ys >= ye || xs >= xe) continue;
    cx0 = std::min(cx0, gx + xs);
    cx1 = std::max(cx1, gx + xe);
    cy0 = std::min(cy0, gy + ys);
    cy1 = std::max(cy1, gy + ye);
    for (int yy = ys; yy < ye; ++yy) {
      uint8_t* row = &s.fill[static_cast<size_t>(gy + yy) * bw + gx];
      if (cov == nullptr) {
        std::memset(row + xs, 255, static_cast<size_t>(xe - xs));
        continue;
      }
      const uint8_t* src = cov + static_cast<size_t>(yy) * gw;
      if (alone) {
        std::memcpy(row + xs, src + xs, static_cast<size_t>(xe - xs));
        continue;
      }
      for (int xx = xs; xx < xe; ++xx) row[xx] = std::max(row[xx], src[xx]);
    }
  }
  // An edge reaches at most 2 pixels beyond the fill (the shadow 2 right and down).
  const int reach = effect == 0 ? 0 : 2;
  int x0 = std::max({0, -x, cx0 - reach}), y0 = std::max({0, -y, cy0 - reach});
  int x1 = std::min({bw, lock_w - x, cx1 + reach}), y1 = std::min({bh, lock_h - y, cy1 + reach});
  // Rows widened to whole groups of four where the box allows: coverage 0 there changes nothing.
  x1 = std::min({bw, lock_w - x, x0 + (x1 - x0 + 3) / 4 * 4});
  uint32_t rgb = st.dwColour & 0xFFFFFF, edge_rgb = st.dwEdge & 0xFFFFFF;
  if (any_char && x0 < x1) {
    const uint8_t* edge = nullptr;
    if (effect != 0) {
      s.edge.resize(n);
      EdgeOf(effect, s.fill.data(), s.edge.data(), bw, bh);
      edge = s.edge.data();
    }
    for (int yy = y0; yy < y1; ++yy) {
      uint32_t* d = pixels + static_cast<size_t>(y + yy) * lock_w + x;
      const size_t at = static_cast<size_t>(yy) * bw + x0;
      CoverageRow(d + x0, &s.fill[at], edge ? edge + at : nullptr, x1 - x0, rgb, edge_rgb);
    }
  }
  // Pictures over the whole box.
  x0 = std::max(0, -x);
  y0 = std::max(0, -y);
  x1 = std::min(bw, lock_w - x);
  y1 = std::min(bh, lock_h - y);
  for (const Item& it : items) {
    const uint32_t* pic = nullptr;
    if (it.picture < 0 || !PictureGet(it.picture, size, &pic)) continue;
    int px = it.x + fo, py = fo;
    for (int yy = std::max(y0, py); yy < std::min(y1, py + size); ++yy) {
      uint32_t* d = pixels + static_cast<size_t>(y + yy) * lock_w + x;
      const uint32_t* srow = pic + static_cast<size_t>(yy - py) * size;
      for (int xx = std::max(x0, px); xx < std::min(x1, px + size); ++xx) {
        uint32_t sp = srow[xx - px];
        Over(d + xx, sp & 0xFFFFFF, sp >> 24);
      }
    }
  }
  return 1;
}

}  // namespace

// Draws the text line by line (size + 2 apart) into a locked picture; 0 when a line fails.
int DrawLines(uint32_t* pixels, const char* text, int x, int y, int lock_w, int lock_h) {
  Lock lock(Mutex());
  std::string line;
  const char* p = text;
  int ok = 1;
  int step = State().nSize + 2;
  for (;;) {
    const char* e = p;
    // Split at LF units only (a LF never is a trail byte; an escaped LF still breaks).
    while (*e != 0 && *e != '\n') ++e;
    line.assign(p, e);
    if (!DrawLine(pixels, reinterpret_cast<const uint8_t*>(line.c_str()), x, y, lock_w, lock_h)) ok = 0;
    if (*e == 0) break;
    p = e + 1;
    y += step;
  }
  return ok;
}

bool SizeOf(const char* text, int* w, int* h) {
  Lock lock(Mutex());
  int widest = 0, lines = 1;
  if (!Measure(reinterpret_cast<const uint8_t*>(text), &widest, &lines)) return false;
  *w = widest;
  *h = lines * State().nSize + (lines - 1) * 2;
  return true;
}

}  // namespace vel::font

using vel::font::Lock;
using vel::font::State;

VEL_API void VelFontSetType(int type) {
  Lock lock(vel::font::Mutex());
  State().nType = type;
}
VEL_API int VelFontGetType() {
  Lock lock(vel::font::Mutex());
  return State().nType;
}
VEL_API void VelFontSetFontSize(int size) {
  Lock lock(vel::font::Mutex());
  if (size < 1 || size > 1024) {
    VelDebugPrintf(16, 0, "font size %d out of range 1..1024", size);
    size = std::clamp(size, 1, 1024);
  }
  State().nSize = size;
}
VEL_API int VelFontGetFontSize() {
  Lock lock(vel::font::Mutex());
  return State().nSize;
}
VEL_API void VelFontSetEffect(int effect) {
  Lock lock(vel::font::Mutex());
  State().nEffect = effect;
}
VEL_API int VelFontGetEffect() {
  Lock lock(vel::font::Mutex());
  return State().nEffect;
}
VEL_API void VelFontSetColor(uint32_t colour, uint32_t edge) {
  Lock lock(vel::font::Mutex());
  State().dwColour = colour;
  State().dwEdge = edge;
}
VEL_API void VelFontGetColor(uint32_t* colour, uint32_t* edge) {
  Lock lock(vel::font::Mutex());
  if (colour) *colour = State().dwColour;
  if (edge) *edge = State().dwEdge;
}
VEL_API void VelFontBegin() {
  Lock lock(vel::font::Mutex());
  // A nested begin keeps the union: the outer caller's draws are still in it.
  if (State().nBeginDepth++ == 0) State().bHasDrawn = false;
  State().bHasRect = false;
}
VEL_API void VelFontEnd() {
  Lock lock(vel::font::Mutex());
  if (State().nBeginDepth > 0) --State().nBeginDepth;
}

VEL_API int VelFontGetSize(const char* text, int* w, int* h) {
  int ww = 0, hh = 0;
  if (text == nullptr || !vel::font::SizeOf(text, &ww, &hh)) {
    if (w) *w = 0;
    if (h) *h = 0;
    return 0;
  }
  if (w) *w = ww;
  if (h) *h = hh;
  return 1;
}

VEL_API int VelFontDrawText(uint32_t* pixels, const char* text, int x, int y, int lock_w, int lock_h) {
  if (pixels == nullptr || text == nullptr) return 0;
  Lock lock(vel::font::Mutex());
  return vel::font::DrawLine(pixels, reinterpret_cast<const uint8_t*>(text), x, y, lock_w, lock_h);
}

VEL_API int VelFontHasDrawTextRect() {
  Lock lock(vel::font::Mutex());
  return State().bHasRect ? 1 : 0;
}
VEL_API int VelFontGetDrawTextRect(VelRect* out) {
  Lock lock(vel::font::Mutex());
  if (!State().bHasRect || out == nullptr) return 0;
  *out = State().rcLast;
  return 1;
}
VEL_API int VelFontGetDrawnRect(VelRect* out) {
  Lock lock(vel::font::Mutex());
  if (!State().bHasDrawn || out == nullptr) return 0;
  *out = State().rcDrawn;
  return 1;
}
VEL_API int VelDrawTextStepX(int effect) { return vel::font::EffectStep(effect); }

VEL_API int VelFontLoad(const char* name) {
  Lock lock(vel::font::Mutex());
  return vel::font::FacesLoad(name);
}
VEL_API void VelFontUnload() {
  Lock lock(vel::font::Mutex());
  vel::font::FacesUnload();
}
