// The CPU compositor: every shown sprite into the opaque base-screen frame, farthest first.
// pixman does OVER and ADD, clipping and the transformed (bilinear) fetches; subtract,
// multiply and screen run through our own loops (blend.h). Large draws are split into row
// bands over the band pool.
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vel/core/internal.h"
#include "vel/effect/effect_hooks.h"
#include "vel/effect/raster_fx.h"
#include "vel/render/band_pool.h"
#include "vel/render/blend.h"
#include "vel/render/compose.h"
#include "vel/render/dirty.h"
#include "vel/render/sprite.h"
#include "vel/render/sprite_quad.h"
#include "vel/ui/text_field.h"

namespace vel::render {

namespace {

// Draws of at least this many pixels are split into bands (when there are threads).
constexpr int64_t kBandArea = 1 << 16;
constexpr int kMinBandRows = 16;

bool RectContains(const VelRect& outer, const VelRect& in) {
  return outer.left <= in.left && outer.top <= in.top && outer.right >= in.right && outer.bottom >= in.bottom &&
         outer.left < outer.right && outer.top < outer.bottom;
}

bool RectEmpty(const VelRect& r) { return r.left >= r.right || r.top >= r.bottom; }

VelRect RectUnion(const VelRect& a, const VelRect& b) {
  if (RectEmpty(a)) return b;
  if (RectEmpty(b)) return a;
  return VelRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The cache renewed where the pixels can differ from it, when the paint held at its making
// holds now in the same colour: every pixel outside what was written then and what is written
// now is that colour both times. A text sprite is cleared and written in a corner each line.
// False when the whole of the shown part must be done (see CacheBits).
bool CacheRepaint(Sprite& s, const VelRect& need) {
  const VelRect& valid = s.rcCacheValid;
  if (!s.bCachePaint || s.bCacheIsPixels || s.dwMosaic != 0 || !s.PaintHeld() || s.dwPaint != s.dwCachePaint ||
      (s.dwPaint >> 24) == 255 || s.premul.size() != s.pixels.size() || !RectContains(valid, need) ||
      RectContains(s.rcWritten, valid))
    return false;
  // Some shown pixel holds the paint, which is not opaque: so is the cache.
  const VelRect w = RectUnion(s.rcCacheWritten, s.rcWritten);
  const int x0 = std::max(w.left, valid.left), x1 = std::min(w.right, valid.right);
  const int y0 = std::max(w.top, valid.top), y1 = std::min(w.bottom, valid.bottom);
  const uint32_t rgb = s.dwColor & 0xFFFFFFu;
  for (int y = y0; y < y1 && x0 < x1; ++y) {
    const size_t at = static_cast<size_t>(y) * s.nImageW + x0;
    uint32_t* out = s.premul.data() + at;
    const uint32_t* from = s.pixels.data() + at;
    if (s.dwFilters != 0) {
      std::memcpy(out, from, static_cast<size_t>(x1 - x0) * 4);
      FilterRow(s.dwFilters, out, x1 - x0);
      from = out;
    }
    PremultiplyRow(out, from, x1 - x0, rgb);
  }
  s.qwCacheVersion = s.qwPixelVersion;
  s.bCacheOpaque = false;
  s.bCacheSolid = false;
  s.rcCacheWritten = s.rcWritten;
  return true;
}

// Brings the compositor's cache of the sprite up to date for the part of the image its rect
// shows, and returns the bits to draw from (premultiplied, filtered, colour-modulated; pitch =
// image width). Only that part is premultiplied: a text sprite is a large image of which a
// line or two shows, and it changes every line.
const uint32_t* CacheBits(Sprite& s) {
  uint32_t rgb = s.dwColor & 0xFFFFFFu;
  const int W = s.nImageW;
  VelRect need{std::max(s.rcSource.left, 0), std::max(s.rcSource.top, 0), std::min(s.rcSource.right, W),
               std::min(s.rcSource.bottom, s.nImageH)};
  const bool settings = s.dwCacheRgb == rgb && s.dwCacheFilters == s.dwFilters && s.dwCacheMosaic == s.dwMosaic;
  bool same = s.qwCacheVersion == s.qwPixelVersion && settings;
  if (same && RectContains(s.rcCacheValid, need)) return s.bCacheIsPixels ? s.pixels.data() : s.premul.data();
  if (!same && settings && CacheRepaint(s, need)) return s.premul.data();
  // What shows now, with what was valid before when nothing else changed; a mosaic averages
  // blocks of the whole image.
  VelRect r = need;
  if (same && s.rcCacheValid.left < s.rcCacheValid.right && s.rcCacheValid.top < s.rcCacheValid.bottom)
    r = VelRect{std::min(r.left, s.rcCacheValid.left), std::min(r.top, s.rcCacheValid.top),
                std::max(r.right, s.rcCacheValid.right), std::max(r.bottom, s.rcCacheValid.bottom)};
  if (s.dwMosaic) r = VelRect{0, 0, W, s.nImageH};
  s.qwCacheVersion = s.qwPixelVersion;
  s.dwCacheRgb = rgb;
  s.dwCacheFilters = s.dwFilters;
  s.dwCacheMosaic = s.dwMosaic;
  s.rcCacheValid = r;
  // A mosaic mixes the paint with what was written; pixels themselves need no record.
  s.bCachePaint = false;
  s.bCacheSolid = false;
  const size_t n = s.pixels.size();
  const int rw = r.right - r.left;
  auto row_at = [&](std::vector<uint32_t>& v, int y) { return v.data() + static_cast<size_t>(y) * W + r.left; };
  bool plain = s.dwFilters == 0 && s.dwMosaic == 0;
  if (plain && rgb == 0xFFFFFFu) {
    bool opaque = true;
    for (int y = r.top; y < r.bottom && opaque; ++y) {
      const uint32_t* row = row_at(s.pixels, y);
      for (int x = 0; x < rw && opaque; ++x) opaque = (row[x] >> 24) == 255;
    }
    if (opaque) {
      // Opaque and unmodulated: premultiplied already.
      s.bCacheIsPixels = true;
      s.bCacheOpaque = true;
      std::vector<uint32_t>().swap(s.premul);
      return s.pixels.data();
    }
  }
  s.bCacheIsPixels = false;
  s.premul.resize(n);
  std::vector<uint32_t>* from = &s.pixels;
  if (!plain) {
    if (s.dwMosaic) {
      std::memcpy(s.premul.data(), s.pixels.data(), n * 4);
      int level = 31 - __builtin_clz(s.dwMosaic);  // the largest level in the set
      MosaicImage(s.premul.data(), W, s.nImageH, level);
    } else {
      for (int y = r.top; y < r.bottom; ++y) std::memcpy(row_at(s.premul, y), row_at(s.pixels, y), static_cast<size_t>(rw) * 4);
    }
    for (int y = r.top; y < r.bottom; ++y) FilterRow(s.dwFilters, row_at(s.premul, y), rw);
    from = &s.premul;
  }
  bool opaque = true;
  if (rw == W) {
    // Whole rows are contiguous (pitch = width): one pass in large chunks.
    constexpr size_t kChunk = 1 << 20;
    const size_t first = static_cast<size_t>(r.top) * W, count = static_cast<size_t>(r.bottom - r.top) * W;
    for (size_t at = 0; at < count; at += kChunk) {
      int len = static_cast<int>(std::min(kChunk, count - at));
      opaque = PremultiplyRow(s.premul.data() + first + at, from->data() + first + at, len, rgb) && opaque;
    }
  } else {
    for (int y = r.top; y < r.bottom; ++y) opaque = PremultiplyRow(row_at(s.premul, y), row_at(*from, y), rw, rgb) && opaque;
  }
  s.bCacheOpaque = opaque;
  // One colour all over (a window's base): pixman draws it without reading the picture.
  const uint32_t first = s.premul[static_cast<size_t>(r.top) * W + r.left];
  bool solid = true;
  for (int y = r.top; y < r.bottom && solid; ++y) {
    const uint32_t* row = row_at(s.premul, y);
    for (int x = 0; x < rw && solid; ++x) solid = row[x] == first;
  }
  s.bCacheSolid = solid;
  s.dwCacheSolid = first;
  if (s.dwMosaic == 0 && s.PaintHeld()) {
    s.bCachePaint = true;
    s.dwCachePaint = s.dwPaint;
    s.rcCacheWritten = s.rcWritten;
  }
  return s.premul.data();
}

struct Draw {
  const uint32_t* bits;  // first pixel of the visible part of the source rect
  int stride;            // bytes
  int ew, eh;            // visible part of the source rect
  bool simple;           // integer placement, no transform
  int dx, dy;            // simple: where the visible part's top-left goes
  pixman_transform_t inverse;  // transformed: frame -> source coordinates
  int x0, y0, x1, y1;    // frame box to draw (clipped)
  int mode;
  uint32_t opacity;
  bool opaque;
  bool solid;          // every source pixel is `colour` (premultiplied)
  uint32_t colour;
};

// Where the sprite goes: false when nothing of it is on screen.
bool Place(Sprite& s, const FrameBuffer& frame, Draw* d) {
  const VelRect& r = s.rcSource;
  int el = std::max(r.left, 0), et = std::max(r.top, 0);
  int er = std::min(r.right, s.nImageW), eb = std::min(r.bottom, s.nImageH);
  if (el >= er || et >= eb) return false;
  d->ew = er - el;
  d->eh = eb - et;
  int ex = el - r.left, ey = et - r.top;  // visible part inside the rect
  // A raster wave widens the drawn part by its margin each side (RasterSpriteBits).
  const int wave = effect::RasterSpriteMargin(s), visible_w = d->ew;
  ex -= wave;
  d->ew += 2 * wave;
  SpriteQuad q;
  SpriteQuadOf(s, frame.width, frame.height, ex, ey, &q);
  d->simple = q.simple;
  if (d->simple) {
    double fx = q.ox + ex, fy = q.oy + ey;
    if (fx > frame.width || fy > frame.height || fx + d->ew < 0 || fy + d->eh < 0) return false;
    d->dx = static_cast<int>(fx);
    d->dy = static_cast<int>(fy);
    d->x0 = std::max(d->dx, 0);
    d->y0 = std::max(d->dy, 0);
    d->x1 = std::min(d->dx + d->ew, frame.width);
    d->y1 = std::min(d->dy + d->eh, frame.height);
  } else {
    pixman_f_transform fwd, inv;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) fwd.m[i][j] = q.m[i][j];
    double minx = 1e30, miny = 1e30, maxx = -1e30, maxy = -1e30;
    const double corners[4][2] = {{0, 0}, {double(d->ew), 0}, {0, double(d->eh)}, {double(d->ew), double(d->eh)}};
    for (const auto& c : corners) {
      double w = fwd.m[2][0] * c[0] + fwd.m[2][1] * c[1] + fwd.m[2][2];
      if (w < 0.05) return false;  // behind (or at) the camera
      double X = (fwd.m[0][0] * c[0] + fwd.m[0][1] * c[1] + fwd.m[0][2]) / w;
      double Y = (fwd.m[1][0] * c[0] + fwd.m[1][1] * c[1] + fwd.m[1][2]) / w;
      minx = std::min(minx, X);
      maxx = std::max(maxx, X);
      miny = std::min(miny, Y);
      maxy = std::max(maxy, Y);
    }
    if (maxx < 0 || maxy < 0 || minx > frame.width || miny > frame.height) return false;
    if (!pixman_f_transform_invert(&inv, &fwd)) return false;
    if (!pixman_transform_from_pixman_f_transform(&d->inverse, &inv)) return false;
    // Clamped in double first: a far corner may be beyond any int.
    auto clampx = [&](double v) { return static_cast<int>(std::clamp(v, 0.0, double(frame.width))); };
    auto clampy = [&](double v) { return static_cast<int>(std::clamp(v, 0.0, double(frame.height))); };
    d->x0 = clampx(std::floor(minx) - 1);
    d->y0 = clampy(std::floor(miny) - 1);
    d->x1 = clampx(std::ceil(maxx) + 1);
    d->y1 = clampy(std::ceil(maxy) + 1);
  }
  if (d->x0 >= d->x1 || d->y0 >= d->y1) return false;
  const uint32_t* bits = CacheBits(s);
  if (d->simple && wave == 0 && s.bCachePaint && (s.dwCachePaint >> 24) == 0 && !s.bCacheIsPixels) {
    // Cleared see-through and written in a part since: only that part can change a pixel in
    // any mode (a transparent source leaves the frame as it is), so the draw and the box the
    // sprite dirties are that part. Image column c goes to frame column dx + c - el.
    const VelRect& w = s.rcCacheWritten;
    d->x0 = std::max(d->x0, d->dx + w.left - el);
    d->y0 = std::max(d->y0, d->dy + w.top - et);
    d->x1 = std::min(d->x1, d->dx + w.right - el);
    d->y1 = std::min(d->y1, d->dy + w.bottom - et);
    if (d->x0 >= d->x1 || d->y0 >= d->y1) return false;
  }
  d->bits = bits + static_cast<size_t>(et) * s.nImageW + el;
  d->stride = s.nImageW * 4;
  d->mode = s.nMode <= 1 ? 0 : s.nMode;
  d->opacity = s.dwColor >> 24;
  d->opaque = s.bCacheOpaque;
  d->solid = s.bCacheSolid && !s.bCacheIsPixels;
  d->colour = s.dwCacheSolid;
  if (wave > 0) {
    d->bits = effect::RasterSpriteBits(s, d->bits, s.nImageW, visible_w, d->eh, ey);
    d->stride = d->ew * 4;
    d->opaque = false;
    d->solid = false;
  }
  return true;
}

pixman_image_t* SourceImage(const Draw& d) {
  pixman_image_t* img = pixman_image_create_bits(PIXMAN_a8r8g8b8, d.ew, d.eh, const_cast<uint32_t*>(d.bits), d.stride);
  if (img && !d.simple) {
    pixman_image_set_transform(img, &d.inverse);
    pixman_image_set_filter(img, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  }
  return img;
}

pixman_image_t* SolidImage(uint32_t premultiplied) {
  auto wide = [&](int sh) { return static_cast<uint16_t>((premultiplied >> sh & 255) * 257); };
  pixman_color_t c = {wide(16), wide(8), wide(0), wide(24)};
  return pixman_image_create_solid_fill(&c);
}

pixman_image_t* OpacityMask(uint32_t opacity) {
  if (opacity >= 255) return nullptr;
  pixman_color_t c = {0, 0, 0, static_cast<uint16_t>(opacity * 257)};
  return pixman_image_create_solid_fill(&c);
}

// Draws frame rows [y0, y1) of the box.
void DrawBand(const Draw& d, FrameBuffer& frame, int y0, int y1) {
  int bw = d.x1 - d.x0, bh = y1 - y0;
  if (bw <= 0 || bh <= 0) return;
  uint32_t* fbits = frame.pixels.data();
  // Source coordinates of frame pixel (x, y): the source is addressed in frame space for
  // transformed draws and offset by the placement for simple ones.
  int sx = d.simple ? d.x0 - d.dx : d.x0, sy = d.simple ? y0 - d.dy : y0;
  if (d.mode == 0 || d.mode == 2) {
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, frame.width, frame.height, fbits, frame.width * 4);
    pixman_image_t* mask = OpacityMask(d.opacity);
    pixman_op_t op = d.mode == 2 ? PIXMAN_OP_ADD : (d.opaque && d.simple && !mask ? PIXMAN_OP_SRC : PIXMAN_OP_OVER);
    // A placed one-colour picture covers its box with that colour: the same pixels as its bits.
    pixman_image_t* src = d.solid && d.simple && d.mode == 0 && !mask ? SolidImage(d.colour) : SourceImage(d);
    pixman_image_composite32(op, src, mask, dst, sx, sy, 0, 0, d.x0, y0, bw, bh);
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    return;
  }
  if (d.simple) {
    for (int y = 0; y < bh; ++y) {
      const uint32_t* srow = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(d.bits) +
                                                               static_cast<size_t>(sy + y) * d.stride) + sx;
      BlendRow(d.mode, fbits + static_cast<size_t>(y0 + y) * frame.width + d.x0, srow, bw, d.opacity);
    }
    return;
  }
  // Transformed with one of our modes: fetch the transformed band, then blend it.
  std::vector<uint32_t> tmp(static_cast<size_t>(bw) * bh);
  pixman_image_t* timg = pixman_image_create_bits(PIXMAN_a8r8g8b8, bw, bh, tmp.data(), bw * 4);
  pixman_image_t* src = SourceImage(d);
  pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, timg, sx, sy, 0, 0, 0, 0, bw, bh);
  pixman_image_unref(src);
  pixman_image_unref(timg);
  for (int y = 0; y < bh; ++y)
    BlendRow(d.mode, fbits + static_cast<size_t>(y0 + y) * frame.width + d.x0, tmp.data() + static_cast<size_t>(y) * bw,
             bw, d.opacity);
}

void DrawSprite(const Draw& d, FrameBuffer& frame) {
  int rows = d.y1 - d.y0;
  int64_t area = static_cast<int64_t>(d.x1 - d.x0) * rows;
  int threads = PoolThreads();
  // Simple copies are memory-bound; splitting pays for transformed fetches.
  int bands = 1;
  if (threads > 1 && !d.simple && area >= kBandArea) bands = std::min(threads * 2, std::max(1, rows / kMinBandRows));
  if (bands <= 1) {
    DrawBand(d, frame, d.y0, d.y1);
    return;
  }
  ParallelFor(bands, [&](int i) {
    int a = d.y0 + static_cast<int>(static_cast<int64_t>(rows) * i / bands);
    int b = d.y0 + static_cast<int>(static_cast<int64_t>(rows) * (i + 1) / bands);
    DrawBand(d, frame, a, b);
  });
}

bool Drawable(const Sprite* s) {
  return s != nullptr && s->bVisible && !s->pixels.empty() && s->nKind != VEL_SPRITE_INFO && (s->dwColor >> 24) != 0 &&
         s->DisplayW() > 0 && s->DisplayH() > 0;
}

// The drawable sprites, farthest first: higher priority numbers, and among equals the older
// sprite. A raw pointer is enough: a release waits for the draw mutex before it lets go.
void DrawList(std::vector<Sprite*>* list, std::vector<Sprite*>* all) {
  for (uint32_t h : Sprites().Handles()) {
    Sprite* s = Sprites().Get(h).get();
    if (s == nullptr) continue;
    if (all) all->push_back(s);
    if (Drawable(s)) list->push_back(s);
  }
  std::sort(list->begin(), list->end(), [](const Sprite* a, const Sprite* b) {
    if (a->nPriority != b->nPriority) return a->nPriority > b->nPriority;
    return a->qwSerial < b->qwSerial;
  });
}

DrawKey KeyOf(const Sprite& s) {
  DrawKey k{};  // no padding (static_assert): bytewise compares see only the fields
  k.bDrawn = Drawable(&s) ? 1 : 0;
  if (!k.bDrawn) return k;  // a hidden sprite looks the same whatever its fields
  k.qwPixelVersion = s.qwPixelVersion;
  k.qwTransition = effect::TransitionKeyOf(&s);
  k.fX = s.fX;
  k.fY = s.fY;
  k.fZ = s.fZ;
  k.fOffX = s.fOffX;
  k.fOffY = s.fOffY;
  k.fScale = s.fScale;
  k.fRotX = s.fRotX;
  k.fRotY = s.fRotY;
  k.fRotZ = s.fRotZ;
  k.nCenterX = s.nCenterX;
  k.nCenterY = s.nCenterY;
  k.rcSource = s.rcSource;
  k.nImageW = s.nImageW;
  k.nImageH = s.nImageH;
  k.dwColor = s.dwColor;
  k.nMode = s.nMode;
  k.dwFilters = s.dwFilters;
  k.dwMosaic = s.dwMosaic;
  k.nPriority = s.nPriority;
  return k;
}

// True when the sprite is copied plainly over all of the box (an opaque picture at full
// opacity, in place, outside any transition): nothing drawn before it shows.
bool CoversBox(Sprite& s, const FrameBuffer& frame, const ComposeBox& r) {
  if (effect::TransitionKeyOf(&s) != 0 || !s.bHasBox) return false;
  Draw d;
  if (!Place(s, frame, &d)) return false;
  return d.simple && d.mode == 0 && d.opaque && d.opacity >= 255 && d.x0 <= r.x0 && d.y0 <= r.y0 && d.x1 >= r.x1 &&
         d.y1 >= r.y1;
}

// Recomposes the box: black, then every listed sprite that reaches into it, farthest first.
// The black is left out under a background that covers the box, unless a screen wave may
// shift what lies behind the first sprite (`waves`).
void DrawRect(const std::vector<Sprite*>& list, FrameBuffer& frame, const ComposeBox& r, bool waves = true) {
  if (waves || list.empty() || !CoversBox(*list.front(), frame, r)) {
    for (int y = r.y0; y < r.y1; ++y) {
      uint32_t* row = frame.pixels.data() + static_cast<size_t>(y) * frame.width;
      std::fill(row + r.x0, row + r.x1, 0xFF000000u);
    }
  }
  for (Sprite* s : list) {
    // A screen wave shifts what lies behind its priority (it always recomposes the whole frame).
    effect::RasterBeforeSprite(*s, frame);
    if (effect::TransitionDrawAt(s, frame, r)) continue;
    ComposeBox c;
    if (!s->bHasBox || !BoxClip(s->lastBox, r, &c)) continue;
    Draw d;
    if (!Place(*s, frame, &d)) continue;
    ComposeBox dc;
    if (!BoxClip(ComposeBox{d.x0, d.y0, d.x1, d.y1}, r, &dc)) continue;
    d.x0 = dc.x0;
    d.y0 = dc.y0;
    d.x1 = dc.x1;
    d.y1 = dc.y1;
    DrawSprite(d, frame);
  }
}

bool FrameOk(const FrameBuffer& frame) {
  return frame.width > 0 && frame.height > 0 && frame.pixels.size() >= static_cast<size_t>(frame.width) * frame.height;
}

// Sprites' boxes as of now (tests' full composition, which keeps the tracking as it is).
struct BoxSave {
  Sprite* s;
  bool has;
  ComposeBox box;
};

}  // namespace

bool ComposeBoxOf(Sprite& s, const FrameBuffer& frame, ComposeBox* box) {
  Draw d;
  if (!Place(s, frame, &d)) return false;
  *box = ComposeBox{d.x0, d.y0, d.x1, d.y1};
  return true;
}

void ComposeOne(Sprite& s, FrameBuffer& frame, uint32_t weight, const ComposeBox& clip) {
  Draw d;
  if (!Place(s, frame, &d)) return;
  ComposeBox c;
  if (!BoxClip(ComposeBox{d.x0, d.y0, d.x1, d.y1}, clip, &c)) return;
  d.x0 = c.x0;
  d.y0 = c.y0;
  d.x1 = c.x1;
  d.y1 = c.y1;
  if (weight < 256) d.opacity = (d.opacity * weight + 128) >> 8;
  if (d.opacity == 0) return;
  DrawSprite(d, frame);
}

bool ComposeSprites(FrameBuffer& frame, bool full, std::vector<ComposeBox>* rects) {
  rects->clear();
  if (!FrameOk(frame)) return false;
  const ComposeBox screen{0, 0, frame.width, frame.height};
  std::lock_guard<std::mutex> lock(DrawMutex());
  std::vector<Sprite*> list, all;
  DrawList(&list, &all);
  effect::TransitionsBeginFrame(list);
  effect::RasterBeginFrame();
  // A raster wave changes its area every frame: while one runs, and once after, all of the
  // frame is recomposed (the wave's shifted rows and widened sprites included).
  std::vector<ComposeBox> waves;
  effect::RasterDirtyAreas(frame, &waves);
  static bool waves_last = false;
  const bool waves_now = !waves.empty();
  full = full || waves_now || waves_last;
  waves_last = waves_now;
  // Every sprite whose look changed: its old box and its new one.
  std::vector<ComposeBox> boxes;
  bool marked_full = false;
  DirtyTake(&boxes, &marked_full);
  full = full || marked_full;
  for (Sprite* s : all) {
    DrawKey k = KeyOf(*s);
    if (!s->bMarked && std::memcmp(&k, &s->lastKey, sizeof k) == 0) continue;
    s->bMarked = false;
    if (s->bHasBox) boxes.push_back(s->lastBox);
    s->lastKey = k;
    s->bHasBox = k.bDrawn && ComposeBoxOf(*s, frame, &s->lastBox);
    if (s->bHasBox) boxes.push_back(s->lastBox);
  }
  if (full) {
    boxes.assign(1, screen);
  } else {
    // Boxes are clipped to the frame already; a box of a sprite released since counts too.
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                               [&](ComposeBox& b) { return !BoxClip(b, screen, &b); }),
                boxes.end());
    if (boxes.empty()) {
      effect::RasterEndFrame(frame);
      return false;
    }
    DirtyMerge(&boxes, 8);
  }
  for (const ComposeBox& r : boxes) DrawRect(list, frame, r, waves_now);
  effect::RasterEndFrame(frame);
  *rects = std::move(boxes);
  return true;
}

void ComposeSpritesFull(FrameBuffer& frame) {
  if (!FrameOk(frame)) return;
  std::lock_guard<std::mutex> lock(DrawMutex());
  std::vector<Sprite*> list;
  DrawList(&list, nullptr);
  effect::TransitionsBeginFrame(list);
  effect::RasterBeginFrame();
  std::vector<BoxSave> saved;
  saved.reserve(list.size());
  for (Sprite* s : list) {
    saved.push_back(BoxSave{s, s->bHasBox, s->lastBox});
    s->bHasBox = ComposeBoxOf(*s, frame, &s->lastBox);
  }
  DrawRect(list, frame, ComposeBox{0, 0, frame.width, frame.height});
  for (const BoxSave& b : saved) {
    b.s->bHasBox = b.has;
    b.s->lastBox = b.box;
  }
  effect::RasterEndFrame(frame);
}

}  // namespace vel::render

namespace vel {
bool ComposeFrame(FrameBuffer& frame, std::vector<FrameRect>* rects) {
  // A whole-screen effect mixes all of the frame: while it runs, and once more after it ends,
  // the frame is composed whole.
  // A text field blinks its caret on the clock and lies over everything: while one exists the
  // frame is composed whole too.
  static bool effect_last = false;
  const bool effect_on = effect::ScreenEffectActive();
  const bool effect_now = effect_on || ui::FieldCount() > 0;
  bool composed = render::ComposeSprites(frame, effect_now || effect_last, rects);
  effect_last = effect_now;
  if (composed && effect_on) effect::ScreenEffectApply(frame);
  if (composed) ui::FieldsDraw(frame);  // text fields lie over everything, as child windows would
  return composed;
}

void ComposeFrameFull(FrameBuffer& frame) {
  render::ComposeSpritesFull(frame);
  if (effect::ScreenEffectActive()) effect::ScreenEffectApply(frame);
  ui::FieldsDraw(frame);
}
}  // namespace vel
