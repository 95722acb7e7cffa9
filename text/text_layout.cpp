// The text layout engine: units and tags, line breaks with hanging punctuation, ruby, size and
// colour changes, glossary link hooks, glyph rectangles and the reveal length.
#include "text/text_layout.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/engine_context.h"
#include "engine/frame/skip_state.h"
#include "engine/startup/startup_globals.h"
#include "engine/util/sjis_string.h"
#include "text/tips_call.h"

GlyphRectList LineGlyphRects;
GlyphRectList PageGlyphRects;
GlyphRectList PreviewGlyphRects;
GlyphRectList SavedGlyphRects;
TextLayoutSettings TextSettings = {0, 0, 2, 2, 2};
TextRevealModeState TextRevealMode = {0, 1, 0};

// ---- glyph rectangle lists ---------------------------------------------------------------------

namespace {

bool Reserve(GlyphRectList* list, int32_t count) {
  if (count <= list->nCapacity) return true;
  static const bool freed_at_exit = (std::atexit(GlyphRectListsFree), true);
  (void)freed_at_exit;
  int32_t cap = std::max<int32_t>(64, list->nCapacity);
  while (cap < count) {
    if (cap > (1 << 24)) return false;
    cap *= 2;
  }
  void* p = std::realloc(list->lpRects, static_cast<size_t>(cap) * sizeof(GlyphRect));
  if (p == nullptr) return false;
  list->lpRects = static_cast<GlyphRect*>(p);
  list->nCapacity = cap;
  return true;
}

}  // namespace

void GlyphRectListClear(GlyphRectList* list) { list->nCount = 0; }

bool GlyphRectListAppend(GlyphRectList* list, const GlyphRect& rect) {
  if (!Reserve(list, list->nCount + 1)) return false;
  list->lpRects[list->nCount++] = rect;
  return true;
}

bool GlyphRectListAppendList(GlyphRectList* dst, const GlyphRectList* src) {
  if (src->nCount == 0) return true;
  if (!Reserve(dst, dst->nCount + src->nCount)) return false;
  std::memmove(dst->lpRects + dst->nCount, src->lpRects, static_cast<size_t>(src->nCount) * sizeof(GlyphRect));
  dst->nCount += src->nCount;
  return true;
}

bool GlyphRectListCopy(GlyphRectList* dst, const GlyphRectList* src) {
  if (dst == src) return true;
  if (!Reserve(dst, src->nCount)) return false;
  if (src->nCount > 0) std::memcpy(dst->lpRects, src->lpRects, static_cast<size_t>(src->nCount) * sizeof(GlyphRect));
  dst->nCount = src->nCount;
  return true;
}

const GlyphRect* GlyphRectListLast(const GlyphRectList* list) {
  return list->nCount > 0 ? &list->lpRects[list->nCount - 1] : nullptr;
}

void GlyphRectListsFree() {
  for (GlyphRectList* l : {&LineGlyphRects, &PageGlyphRects, &PreviewGlyphRects, &SavedGlyphRects}) {
    std::free(l->lpRects);
    *l = {};
  }
}

// ---- small rules ---------------------------------------------------------------------------------

int IsKinsokuChar(uint32_t code) {
  static const uint16_t kTable[35] = {
      0x8140, 0x8141, 0x8142, 0x8148, 0x8149, 0x8158, 0x815B, 0x815C, 0x8163, 0x816A, 0x8176, 0x8178,
      0x817A, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5, 0x82EC, 0x8340,
      0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E, 0x8395, 0x8396,
  };
  for (uint16_t k : kTable)
    if (k == code) return 1;
  return 0;
}

int32_t TextRubyGap(int32_t rubySize) {
  if (rubySize == 0) return 0;
  return bRubyEnable ? rubySize + 1 : rubySize - 2;
}

int32_t TextLineHeight(int32_t fontSize, int32_t rubySize, int32_t effect) {
  int32_t h = fontSize + TextSettings.nLineInterval + (effect == 3 ? 2 : 0);
  if (rubySize != 0) h += rubySize + (bRubyEnable ? 1 : -2);
  return h;
}

namespace {

constexpr int32_t kMinTagSize = 1, kMaxTagSize = 1024;

// Just after the '>' that ends the tag at p, or the NUL when the tag is never closed (texts
// cut mid-tag reach us from the backlog).
const char* TagEnd(const char* p) {
  const char* e = std::strchr(p, '>');
  return e ? e + 1 : p + std::strlen(p);
}

bool StartsWith(const char* p, const char* lit) { return std::strncmp(p, lit, std::strlen(lit)) == 0; }

// The number of a size tag ("<s" + digits), clamped so a size never reaches 0 or below.
int32_t TagSize(const char* digits) {
  long v = std::strtol(digits, nullptr, 10);
  if (v < kMinTagSize || v > kMaxTagSize) {
    VelDebugPrintf(16, 0, "text size tag %ld out of range %d..%d", v, kMinTagSize, kMaxTagSize);
    v = std::clamp<long>(v, kMinTagSize, kMaxTagSize);
  }
  return static_cast<int32_t>(v);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes of the character unit at p (not a tag): an escape, a double-byte character, a picture
// token of at most 6 digits, or one byte. *fixed: it advances by the font size.
int UnitBytes(const char* p, bool* fixed) {
  *fixed = false;
  if (p[0] == '\\' && p[1] != 0) return 2;
  if (SjisCharBytes(p) == 2) {
    *fixed = true;
    return 2;
  }
  if (p[0] == '%' && IsDigit(p[1])) {
    int n = 1;
    while (n < 7 && IsDigit(p[n])) ++n;  // a longer run goes on as the next unit
    *fixed = true;
    return n;
  }
  return 1;
}

uint32_t UnitCode(const char* unit, int bytes) {
  uint32_t code = static_cast<uint8_t>(unit[0]) << 8;
  if (bytes > 1) code |= static_cast<uint8_t>(unit[1]);
  return code;
}

// "<c#RRGGBB>" / "<c#RRGGBB#RRGGBB>": the digits of each '#' inside the tag (at most six).
// Returns false when the tag holds no '#' (the colour is left as it is).
bool ParseColourTag(const char* tag, const char* end, uint32_t edgeDefault, uint32_t* colour, uint32_t* edge) {
  auto hexAfter = [&](const char* h) -> uint32_t {
    uint32_t v = 0;
    for (int i = 0; i < 6 && h + i < end; ++i) {
      char c = h[i];
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d < 0) break;
      v = v << 4 | static_cast<uint32_t>(d);
    }
    return v;
  };
  const char* first = static_cast<const char*>(std::memchr(tag, '#', static_cast<size_t>(end - tag)));
  if (first == nullptr) return false;
  *colour = hexAfter(first + 1);
  const char* second = static_cast<const char*>(std::memchr(first + 1, '#', static_cast<size_t>(end - first - 1)));
  *edge = second ? hexAfter(second + 1) : edgeDefault;
  return true;
}

// The ruby text of "<r" RUBY ">" and what follows it, with glossary tags taken out.
struct RubyParts {
  char work[4096];
  size_t rubyLen;  // bytes of RUBY in work
  int32_t consumed;
};

void RubyParse(const char* text, RubyParts* r) {
  size_t o = 0;
  const char* p = text;
  while (*p != 0 && o + 1 < sizeof r->work) {
    if (p[0] == '<' && p[1] == 'd') {
      p = TagEnd(p);
      continue;
    }
    if (StartsWith(p, "</d>")) {
      p += 4;
      continue;
    }
    int n = SjisCharBytes(p);
    if (o + n + 1 > sizeof r->work) break;
    std::memcpy(r->work + o, p, static_cast<size_t>(n));
    o += static_cast<size_t>(n);
    p += n;
  }
  r->work[o] = 0;
  size_t len = 0;
  while (r->work[len] != 0 && r->work[len] != '>') len += static_cast<size_t>(SjisCharBytes(r->work + len));
  r->rubyLen = len;
  // Never more than the text holds (the work copy only drops bytes).
  size_t consumed = std::min(len + 1, std::strlen(text));
  r->consumed = static_cast<int32_t>(consumed);
}

}  // namespace

int32_t TextWidthMeasure(const char* text, int32_t size) {
  if (VelFontGetType() != 0) return (TextSettings.nSpacing + size) * static_cast<int32_t>(std::strlen(text) / 2);
  int32_t w = 0;
  for (const char* p = text; *p != 0;) {
    int n = SjisCharBytes(p);
    w += (n == 2 ? size : size / 2) + TextSettings.nSpacing;
    p += n;
  }
  return w;
}

int32_t RubyDraw(uint32_t* pixels, const char* text, int32_t x, int32_t y, int32_t lockWidth, int32_t lockHeight,
                 int32_t rubySize) {
  static thread_local RubyParts r;
  RubyParse(text, &r);
  char ruby[4096];
  std::memcpy(ruby, r.work, r.rubyLen);
  ruby[r.rubyLen] = 0;
  if (pixels == nullptr) return TextWidthMeasure(ruby, rubySize);
  const char* after = r.work + r.rubyLen + (r.work[r.rubyLen] == '>' ? 1 : 0);
  const char* close = std::strstr(after, "</r");
  if (close == nullptr) {
    // Without "</r" the group still ends at its '>': consuming more would run past the text.
    VelDebugPrintf(0, 0, "ruby error : not </r> : %s", after);
    return r.consumed;
  }
  char base[4096];
  size_t baseLen = static_cast<size_t>(close - after);
  std::memcpy(base, after, baseLen);
  base[baseLen] = 0;
  // Tags inside BASE are measured as characters, as the reading's centring always has been.
  int32_t baseWidth = TextWidthMeasure(base, VelFontGetFontSize());
  int32_t rubyWidth = TextWidthMeasure(ruby, rubySize);
  if (rubySize > 0) {
    int type = VelFontGetType();
    int size = VelFontGetFontSize();
    VelFontSetType(0);
    VelFontSetFontSize(rubySize);
    VelFontDrawText(pixels, ruby, std::max(x + (baseWidth - rubyWidth) / 2, 0), y, lockWidth, lockHeight);
    VelFontSetType(type);
    VelFontSetFontSize(size);
  }
  return r.consumed;
}

TextExtent TextCenterLineMeasure(const char* text, int32_t fontSize, int32_t width) {
  TextExtent e{0, fontSize};
  int32_t size = fontSize;
  // The measure runs on across "<br>": a centred text is one line.
  for (const char* p = text; *p != 0;) {
    if (*p == '<') {
      if (p[1] == 's') {
        size = TagSize(p + 2);
        e.h = std::max(e.h, size);
      }
      p = TagEnd(p);
      continue;
    }
    bool fixed = false;
    int n = UnitBytes(p, &fixed);
    if (p[0] == '\\') n = 1;  // counted byte by byte here
    e.w += fixed ? TextSettings.nSpacing + size : size / 2 + TextSettings.nSpacing;
    uint32_t code = UnitCode(p, n);
    p += n;
    if (e.w > width && !(IsKinsokuChar(code) && e.w <= size + width)) break;
  }
  return e;
}

int TextWrapToBox(char dest[4096], const char* source, int32_t width, int32_t height, int32_t fontSize) {
  constexpr size_t kLimit = 4095;
  std::memset(dest, 0, 4096);
  size_t o = 0;
  // Starts of the units written, so the ellipsis replaces whole characters.
  size_t starts[8] = {};
  int nStarts = 0;
  auto note = [&](size_t at) {
    if (nStarts == 8) {
      std::memmove(starts, starts + 1, sizeof starts - sizeof starts[0]);
      nStarts = 7;
    }
    starts[nStarts++] = at;
  };
  int32_t x = 0, y = 0, lineHeight = fontSize + 2;
  for (const char* p = source; *p != 0;) {
    if (*p == '<') {
      p = TagEnd(p);
      continue;
    }
    bool fixed = false;
    int n = UnitBytes(p, &fixed);
    if (!fixed) n = 1;
    if (o + static_cast<size_t>(n) > kLimit) break;
    int32_t w = fontSize;
    if (!fixed) {
      char one[2] = {p[0], 0};
      int h = 0;
      VelFontGetSize(one, &w, &h);
    }
    note(o);
    std::memcpy(dest + o, p, static_cast<size_t>(n));
    o += static_cast<size_t>(n);
    p += n;
    x += w;
    if (x + w > width) {
      y += lineHeight;
      x = 0;
      if (y + lineHeight > height) {
        // The ellipsis takes the place of the last whole characters, two bytes or more.
        size_t cut = o;
        while (nStarts > 0 && o - cut < 2) cut = starts[--nStarts];
        if (cut + 2 <= kLimit) {
          dest[cut] = static_cast<char>(0x81);
          dest[cut + 1] = static_cast<char>(0x63);
          o = cut + 2;
        } else {
          o = cut;
        }
        std::memset(dest + o, 0, 4096 - o);
        return 1;
      }
      if (o + 1 > kLimit) break;
      dest[o++] = '\n';
      nStarts = 0;
    }
  }
  dest[std::min(o, kLimit)] = 0;
  return 1;
}

// ---- the layout ----------------------------------------------------------------------------------

namespace {

// While the backlog is open its texts pass over link tags.
bool BacklogViewOpen(EngineContext* ctx) { return ctx != nullptr && ctx->historyLog.bViewOpen != 0; }

struct Layout {
  EngineContext* ctx;
  uint32_t* pixels;
  int lockW, lockH;
  int32_t width, height, fontSize, rubySize;
  const uint32_t* colours;
  TextRevealMask* mask;
  int32_t penX, penY;
  int32_t size;          // the current font size
  int32_t lineHeight, startLineHeight, rubyGap;
  int32_t lowering = 0;
  int32_t lastRight = 0;
  bool haveLastRight = false;
  int64_t widthSum = 0;
  bool centring = false;
  bool firstGlyph = true;
  bool inLink = false;
  bool linkWrapped = false;
  const char* linkStart = nullptr;
  const char* linkSplit = nullptr;
  int savedType = 0;
  int drawResult = 1;
};

// A line break before a character unit or a ruby group.
void NewLine(Layout& L) {
  L.penY += L.lineHeight;
  L.penX = 0;
}

// Returns false when the layout must stop (a draw failed or the box height is reached).
bool CharacterUnit(Layout& L, const char* unit, int bytes, bool fixed, const char* unitStart) {
  int32_t w = L.size;
  if (!fixed) {
    int h = 0;
    VelFontGetSize(unit, &w, &h);
  }
  int effect = VelFontGetEffect();
  int32_t step = VelDrawTextStepX(effect);
  bool brk;
  if (!TextSettings.bProportional) {
    // The fixed test looks at where the previous glyph ended, not at this one's width.
    brk = L.penX + TextSettings.nSpacing >= L.width;
  } else {
    int32_t a = L.penX > 0 ? L.lastRight - step : 0;
    brk = w + a + TextSettings.nSpacing > L.width;
  }
  if (brk && IsKinsokuChar(UnitCode(unit, bytes)) && w - TextSettings.nWidthOffset + L.penX <= L.width + L.size)
    brk = false;
  if (brk) {
    int32_t endX = L.penX + TextSettings.nSpacing, endY = L.penY + L.lineHeight;
    if (L.inLink) {
      L.linkWrapped = true;
      L.linkSplit = unitStart;  // the whole unit goes to the second line
    }
    NewLine(L);
    bool stops = L.penY + L.lineHeight > L.height;
    if (L.inLink) AdvTipsLinkWrap(L.ctx, endX, endY, L.penY, !stops);
    if (stops) return false;
  }
  if (L.pixels != nullptr) {
    if (L.centring) {
      L.penX -= step;
      L.centring = false;
    } else if (L.penX > 0 && !L.firstGlyph && L.haveLastRight) {
      L.penX = L.lastRight - step;
    }
    L.firstGlyph = false;
    L.drawResult = VelFontDrawText(L.pixels, unit, L.penX, L.penY + L.lowering + L.rubyGap, L.lockW, L.lockH);
    VelRect r{};
    if (VelFontHasDrawTextRect() && VelFontGetDrawTextRect(&r)) {
      GlyphRect g{r.left, std::max(0, r.top - L.rubyGap), r.right + TextSettings.nSpacing, r.bottom};
      if (L.mask != nullptr) GlyphRectListAppend(&LineGlyphRects, g);
      L.widthSum += g.right - g.left;
      L.lastRight = g.right;
      L.haveLastRight = true;
    }
    if (L.drawResult == 0) return false;
  }
  L.penX += w;
  return true;
}

// Handles the tag at p; returns where the text goes on.
const char* Tag(Layout& L, const char* p) {
  if (StartsWith(p, "<br>")) {
    NewLine(L);
    return p + 4;
  }
  if (StartsWith(p, "<center>")) {
    const char* rest = p + 8;
    TextExtent e = TextCenterLineMeasure(rest, L.size, L.width);
    L.penX = (L.width - e.w) >> 1;
    L.penY = ((L.height - e.h) >> 1) - L.rubySize - L.rubyGap;
    L.centring = true;
    if (L.mask != nullptr) L.mask->nLineHeight = L.height;
    return rest;
  }
  if (p[1] == 's') {
    int32_t before = L.size;
    L.size = TagSize(p + 2);
    L.lowering = before > L.size ? before - L.size : 0;
    if (L.size > before) {
      // Growth adds up over several size tags and stays until "<reset>".
      L.lineHeight += L.size - before;
      if (L.mask != nullptr) L.mask->nLineHeight += L.size - before;
    }
    VelFontSetFontSize(L.size);
    return TagEnd(p);
  }
  if (StartsWith(p, "</s>")) {
    L.size = L.fontSize;
    L.lowering = 0;
    VelFontSetFontSize(L.size);
    return p + 4;
  }
  if (StartsWith(p, "<g>")) {
    L.savedType = VelFontGetType();
    if (L.savedType >= 2) VelFontSetType(0);
    return p + 3;
  }
  if (StartsWith(p, "</g>")) {
    VelFontSetType(L.savedType);
    return p + 4;
  }
  if (StartsWith(p, "<reset>")) {
    L.lineHeight = L.startLineHeight;
    VelFontSetColor(L.colours[0], L.colours[1]);
    return p + 7;
  }
  if (p[1] == 'r') {
    const char* rest = p + 2;
    int32_t rubyWidth = RubyDraw(nullptr, rest, 0, 0, 0, 0, L.rubySize);
    // The break before a ruby group is decided by the reading's width, not the base's.
    if (L.penX + rubyWidth > L.width) NewLine(L);
    int32_t consumed;
    if (L.pixels != nullptr) {
      consumed = RubyDraw(L.pixels, rest, L.penX, L.penY, L.lockW, L.lockH, L.rubySize);
    } else {
      static thread_local RubyParts parts;
      RubyParse(rest, &parts);
      consumed = parts.consumed;
    }
    return rest + consumed;
  }
  if (p[1] == 'c') {
    const char* end = TagEnd(p);
    uint32_t colour = 0, edge = 0;
    if (ParseColourTag(p, end, L.colours[1], &colour, &edge)) VelFontSetColor(colour, edge);
    return end;
  }
  if (StartsWith(p, "</c>")) {
    VelFontSetColor(L.colours[0], L.colours[1]);
    return p + 4;
  }
  if (p[1] == 'd') {
    const char* end = TagEnd(p);
    if (BacklogViewOpen(L.ctx)) return end;
    int32_t id = IsDigit(p[2]) ? static_cast<int32_t>(std::strtol(p + 2, nullptr, 10)) : -1;
    AdvTipsLinkOpen(L.ctx, id, L.penX, L.penY);
    L.inLink = true;
    L.linkWrapped = false;
    L.linkStart = end;
    L.linkSplit = nullptr;
    return end;
  }
  if (StartsWith(p, "</d>")) {
    // A close without an open (a cut backlog text) changes nothing.
    if (L.inLink && !BacklogViewOpen(L.ctx)) {
      size_t bytes = static_cast<size_t>(p - L.linkStart);
      size_t split = L.linkWrapped && L.linkSplit ? static_cast<size_t>(L.linkSplit - L.linkStart) : bytes;
      AdvTipsLinkClose(L.ctx, L.linkStart, bytes, split, L.penX + TextSettings.nSpacing, L.penY + L.lineHeight, L.size,
                       L.lineHeight, L.colours);
      L.inLink = false;
    }
    return p + 4;
  }
  return TagEnd(p);
}

int32_t RevealLength(const Layout& L) {
  if (!TextRevealModeDefaultIs()) return static_cast<int32_t>(L.widthSum + 64);
  int64_t sum = 0;
  const GlyphRect* prev = nullptr;
  const GlyphRect* last = nullptr;
  for (const GlyphRectList* list : {&PageGlyphRects, &LineGlyphRects}) {
    for (int32_t i = 0; i < list->nCount; ++i) {
      const GlyphRect* r = &list->lpRects[i];
      if (prev == nullptr) prev = r;  // the first is compared with itself
      if (r->top - prev->top >= prev->bottom - prev->top) sum += L.mask->nStride;
      prev = r;
      last = r;
    }
  }
  if (last == nullptr) return 64;
  return static_cast<int32_t>(sum + last->right + 64);
}

}  // namespace

int32_t AdvTextLayout(EngineContext* ctx, VelHandle sprite, const char* text, int32_t* penX, int32_t* penY,
                      int32_t width, int32_t height, int32_t fontSize, int32_t rubySize, const uint32_t colours[2],
                      TextRevealMask* mask) {
  if (AdvSkipForcedIs(isAdvSkipIs(ctx))) return 0;
  if (text == nullptr) text = "";
  if (mask != nullptr) GlyphRectListClear(&LineGlyphRects);
  Layout L{};
  L.ctx = ctx;
  L.width = width;
  L.height = height;
  L.fontSize = fontSize;
  L.rubySize = rubySize;
  L.colours = colours;
  L.mask = mask;
  L.penX = penX ? *penX : 0;
  L.penY = penY ? *penY : 0;
  L.size = fontSize;
  // A sprite that cannot be locked is laid out without drawing (the pens still move).
  L.pixels = VelSpriteLock(sprite, &L.lockW, &L.lockH);
  VelFontBegin();
  L.rubyGap = TextRubyGap(rubySize);
  L.lineHeight = L.startLineHeight = TextLineHeight(fontSize, rubySize, VelFontGetEffect());
  L.savedType = VelFontGetType();
  AdvTipsLayoutBegin(ctx);

  char unit[8];
  for (const char* p = text; *p != 0;) {
    if (*p == '<') {
      p = Tag(L, p);
      continue;
    }
    bool fixed = false;
    int n = UnitBytes(p, &fixed);
    std::memset(unit, 0, sizeof unit);
    std::memcpy(unit, p, static_cast<size_t>(n));
    if (!CharacterUnit(L, unit, n, fixed, p)) break;
    p += n;
  }

  if (L.pixels != nullptr) {
    // Every write went through a font draw: the next clear of the sprite refills only those.
    VelRect drawn{};
    VelSpriteUnlockRect(sprite, VelFontGetDrawnRect(&drawn) ? &drawn : nullptr);
  }
  VelFontEnd();
  VelFontSetFontSize(fontSize);
  VelFontSetColor(colours[0], colours[1]);
  VelRect visible{0, 0, width + fontSize + TextSettings.nWidthOffset, L.penY + L.lineHeight + TextSettings.nHeightOffset};
  VelSpriteSetRect(sprite, &visible);
  if (penX) *penX = L.penX;
  if (penY) *penY = L.penY;
  if (L.drawResult == 0 || mask == nullptr || L.pixels == nullptr) return 0;
  return RevealLength(L);
}
