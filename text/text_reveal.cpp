// The reveal sweeps and their apply step. Every loop is clipped to the locked sprite: the
// planes are up to 11 pixels wider than it.
#include "text/text_reveal.h"

#include <algorithm>
#include <cstring>

#include "engine/engine_context.h"
#include "text/text_layout.h"

namespace {

// Type 0 with fade on and space-skip off. A pixel's index is (row / line height) x stride + x,
// matching the layout's reveal length: a short line still costs the whole stride, so the
// reveal pauses at each line end. A size tag that grows the line height re-buckets the lines
// laid out before it, since the height is read only here.
void DefaultSweep(uint32_t* px, int lw, int lh, TextRevealMask* mask) {
  const int32_t stride = mask->nStride;
  const int32_t cols = std::min<int32_t>(stride, lw);
  const int32_t rows = std::min<int32_t>(mask->nRows, lh);
  const int32_t lineHeight = std::max<int32_t>(1, mask->nLineHeight);
  for (int32_t y = 0; y < rows; ++y) {
    const uint32_t base = static_cast<uint32_t>(y / lineHeight) * static_cast<uint32_t>(stride);
    uint32_t* row = px + static_cast<size_t>(y) * lw;
    uint8_t* alpha = mask->lpAlpha + static_cast<size_t>(y) * stride;
    uint32_t* index = mask->lpIndex + static_cast<size_t>(y) * stride;
    for (int32_t x = 0; x < cols; ++x) {
      alpha[x] = static_cast<uint8_t>(row[x] >> 24);
      row[x] &= 0x00FFFFFFu;
      index[x] = base + static_cast<uint32_t>(x);
    }
  }
}

struct GlyphBuilder {
  uint32_t* px;
  int lw;
  int32_t cols, rows, stride;
  TextRevealMask* mask;
  TextRevealMargin margin;
  bool column;  // a wipe inside each glyph, else one index for the whole glyph

  // The whole alpha plane is saved once, before any fill: widened rectangles overlap (a bottom
  // margin reaches the next line's top, steps overlap), and a fill that saved alpha itself would
  // save the 0 an earlier fill left. Ink outside every rectangle (ruby past its base) keeps index
  // 0 and its own saved alpha, so it stays shown.
  void Snapshot() {
    std::memset(mask->lpIndex, 0, static_cast<size_t>(mask->dwBytes) * sizeof(uint32_t));
    std::memset(mask->lpAlpha, 0, mask->dwBytes);
    for (int32_t y = 0; y < rows; ++y) {
      const uint32_t* row = px + static_cast<size_t>(y) * lw;
      uint8_t* alpha = mask->lpAlpha + static_cast<size_t>(y) * stride;
      for (int32_t x = 0; x < cols; ++x) alpha[x] = static_cast<uint8_t>(row[x] >> 24);
    }
  }

  void Fill(const GlyphRect& r, uint32_t base, bool wipe) {
    const int32_t x0 = std::max(r.left, 0), x1 = std::min(r.right, cols);
    const int32_t y0 = std::max(r.top, 0), y1 = std::min(r.bottom, rows);
    if (x0 >= x1) return;
    for (int32_t y = y0; y < y1; ++y) {
      uint32_t* row = px + static_cast<size_t>(y) * lw;
      uint32_t* index = mask->lpIndex + static_cast<size_t>(y) * stride;
      for (int32_t x = x0; x < x1; ++x) {
        row[x] &= 0x00FFFFFFu;
        index[x] = wipe ? base + static_cast<uint32_t>(x - r.left) : base;
      }
    }
  }
};

// A rectangle starts a new line when its top is at least the previous one's height below the
// previous top (the first rectangle always does).
bool StartsLine(const GlyphRect* prev, const GlyphRect& r) {
  return prev == nullptr || r.top - prev->top >= prev->bottom - prev->top;
}

GlyphRect Widen(const GlyphRect& r, const GlyphRect* prev, const TextRevealMargin& m) {
  GlyphRect g = r;
  if (StartsLine(prev, r)) g.left -= m.left;
  g.bottom += m.bottom;
  g.left = std::max(g.left, 0);
  g.top = std::max(g.top, 0);
  return g;
}

void GlyphSweep(GlyphBuilder& b, const GlyphRectList* page, const GlyphRectList* line) {
  b.Snapshot();
  const GlyphRect* prev = nullptr;  // taken before widening
  // Glyphs of the page drawn by earlier calls are shown as soon as the threshold passes 0.
  for (int32_t i = 0; i < page->nCount; ++i) {
    const GlyphRect& r = page->lpRects[i];
    b.Fill(Widen(r, prev, b.margin), 0, false);
    prev = &r;
  }
  uint32_t base = page->nCount > 0 ? kRevealEdge : 0;
  for (int32_t i = 0; i < line->nCount; ++i) {
    const GlyphRect& r = line->lpRects[i];
    GlyphRect g = Widen(r, prev, b.margin);
    if (i + 1 == line->nCount || StartsLine(&r, line->lpRects[i + 1])) g.right += b.margin.right;
    b.Fill(g, base, b.column);
    // The gaps between glyphs take no time: the next glyph starts where this one's width ends.
    base += static_cast<uint32_t>(r.right - r.left);
    prev = &r;
  }
}

}  // namespace

TextRevealMargin TextRevealMarginGet(int effect) {
  switch (effect) {
    case 0: return {1, 1, 4};
    case 1:
    case 2: return {2, 2, 4};
    case 3: return {3, 4, 4};
    default: return {0, 0, 0};
  }
}

void TextRevealPrepare(EngineContext* ctx, VelHandle sprite, TextRevealMask* mask) {
  TextRevealPrepareFrom(ctx, sprite, mask, &PageGlyphRects, &LineGlyphRects);
}

void TextRevealPrepareFrom(EngineContext* ctx, VelHandle sprite, TextRevealMask* mask, const GlyphRectList* page,
                           const GlyphRectList* line) {
  if (ctx->words.dwSceneSkip || ctx->words.dwHistorySkip) return;
  if (mask->lpAlpha == nullptr || mask->lpIndex == nullptr) return;
  int lw = 0, lh = 0;
  uint32_t* px = VelSpriteLock(sprite, &lw, &lh);
  if (px == nullptr) return;
  if (TextRevealModeDefaultIs()) {
    DefaultSweep(px, lw, lh, mask);
  } else {
    GlyphBuilder b{px,
                   lw,
                   std::min<int32_t>(mask->nStride, lw),
                   std::min<int32_t>(mask->nRows, lh),
                   mask->nStride,
                   mask,
                   TextRevealMarginGet(VelFontGetEffect()),
                   TextRevealMode.nRevealType == 0};
    GlyphSweep(b, page, line);
  }
  VelSpriteUnlock(sprite);
  mask->bReady = 1;
}

void TextRevealApply(VelHandle sprite, const TextRevealMask* mask, int32_t t) {
  if (!mask->bReady || mask->lpAlpha == nullptr || mask->lpIndex == nullptr) return;
  int lw = 0, lh = 0;
  uint32_t* px = VelSpriteLock(sprite, &lw, &lh);
  if (px == nullptr) return;
  if (t > 0) {
    const uint32_t hi = static_cast<uint32_t>(t);
    const uint32_t lo = t > kRevealEdge ? hi - kRevealEdge : 0;
    // The edge's ramp: (lo - i + 64) runs 64..1 over lo <= i < t; fade off gives the saved alpha.
    const uint32_t rampBase = lo + kRevealEdge;
    const bool fade = TextRevealMode.bRevealFade != 0;
    const int32_t stride = mask->nStride;
    const int32_t cols = std::min<int32_t>(stride, lw);
    const int32_t rows = std::min<int32_t>(mask->nRows, lh);
    for (int32_t y = 0; y < rows; ++y) {
      uint32_t* row = px + static_cast<size_t>(y) * lw;
      const uint8_t* alpha = mask->lpAlpha + static_cast<size_t>(y) * stride;
      const uint32_t* index = mask->lpIndex + static_cast<size_t>(y) * stride;
      // Branch-free so the loop vectorises: every pixel picks its alpha from three choices.
      if (fade) {
        for (int32_t x = 0; x < cols; ++x) {
          const uint32_t i = index[x];
          const uint32_t saved = alpha[x];
          const uint32_t ramp = i >= lo ? (((rampBase - i) * saved * 4) >> 8) : saved;
          const uint32_t p = row[x];
          row[x] = i < hi ? (p & 0x00FFFFFFu) | (ramp << 24) : p;
        }
      } else {
        for (int32_t x = 0; x < cols; ++x) {
          const uint32_t p = row[x];
          row[x] = index[x] < hi ? (p & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha[x]) << 24) : p;
        }
      }
    }
  }
  VelSpriteUnlock(sprite);
}
