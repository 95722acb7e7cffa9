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
#include "vel/render/band_pool.h"
#include "vel/render/blend.h"
#include "vel/render/compose.h"
#include "vel/render/sprite.h"
#include "vel/render/sprite_quad.h"
#include "vel/ui/text_field.h"

namespace vel::render {

namespace {

// Draws of at least this many pixels are split into bands (when there are threads).
constexpr int64_t kBandArea = 1 << 16;
constexpr int kMinBandRows = 16;

// Brings the compositor's cache of the sprite up to date and returns the bits to draw from
// (premultiplied, filtered, colour-modulated; pitch = image width).
const uint32_t* CacheBits(Sprite& s) {
  uint32_t rgb = s.dwColor & 0xFFFFFFu;
  if (s.qwCacheVersion == s.qwPixelVersion && s.dwCacheRgb == rgb && s.dwCacheFilters == s.dwFilters &&
      s.dwCacheMosaic == s.dwMosaic)
    return s.bCacheIsPixels ? s.pixels.data() : s.premul.data();
  s.qwCacheVersion = s.qwPixelVersion;
  s.dwCacheRgb = rgb;
  s.dwCacheFilters = s.dwFilters;
  s.dwCacheMosaic = s.dwMosaic;
  size_t n = s.pixels.size();
  bool plain = s.dwFilters == 0 && s.dwMosaic == 0;
  if (plain && rgb == 0xFFFFFFu) {
    bool opaque = true;
    for (size_t i = 0; i < n && opaque; ++i) opaque = (s.pixels[i] >> 24) == 255;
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
  const uint32_t* from = s.pixels.data();
  if (!plain) {
    std::memcpy(s.premul.data(), s.pixels.data(), n * 4);
    if (s.dwMosaic) {
      int level = 31 - __builtin_clz(s.dwMosaic);  // the largest level in the set
      MosaicImage(s.premul.data(), s.nImageW, s.nImageH, level);
    }
    FilterRow(s.dwFilters, s.premul.data(), static_cast<int>(n));
    from = s.premul.data();
  }
  // Rows are contiguous (pitch = width): one pass over the whole image.
  bool opaque = true;
  constexpr size_t kChunk = 1 << 20;
  for (size_t at = 0; at < n; at += kChunk) {
    int len = static_cast<int>(std::min(kChunk, n - at));
    opaque = PremultiplyRow(s.premul.data() + at, from + at, len, rgb) && opaque;
  }
  s.bCacheOpaque = opaque;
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
  d->bits = bits + static_cast<size_t>(et) * s.nImageW + el;
  d->stride = s.nImageW * 4;
  d->mode = s.nMode <= 1 ? 0 : s.nMode;
  d->opacity = s.dwColor >> 24;
  d->opaque = s.bCacheOpaque;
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
    pixman_image_t* src = SourceImage(d);
    pixman_image_t* mask = OpacityMask(d.opacity);
    pixman_op_t op = d.mode == 2 ? PIXMAN_OP_ADD : (d.opaque && d.simple && !mask ? PIXMAN_OP_SRC : PIXMAN_OP_OVER);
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

}  // namespace

bool ComposeBoxOf(Sprite& s, const FrameBuffer& frame, ComposeBox* box) {
  Draw d;
  if (!Place(s, frame, &d)) return false;
  *box = ComposeBox{d.x0, d.y0, d.x1, d.y1};
  return true;
}

void ComposeOne(Sprite& s, FrameBuffer& frame, uint32_t weight) {
  Draw d;
  if (!Place(s, frame, &d)) return;
  if (weight < 256) d.opacity = (d.opacity * weight + 128) >> 8;
  if (d.opacity == 0) return;
  DrawSprite(d, frame);
}

void ComposeSprites(FrameBuffer& frame) {
  std::fill(frame.pixels.begin(), frame.pixels.end(), 0xFF000000u);
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() < static_cast<size_t>(frame.width) * frame.height)
    return;
  std::lock_guard<std::mutex> lock(DrawMutex());
  std::vector<Sprite*> list;
  for (uint32_t h : Sprites().Handles()) {
    // A raw pointer is enough here: a release waits for the draw mutex before it lets go.
    Sprite* s = Sprites().Get(h).get();
    if (s == nullptr || !s->bVisible || s->pixels.empty() || s->nKind == VEL_SPRITE_INFO) continue;
    if ((s->dwColor >> 24) == 0 || s->DisplayW() <= 0 || s->DisplayH() <= 0) continue;
    list.push_back(s);
  }
  // Farthest first: higher priority numbers, and among equals the older sprite.
  std::sort(list.begin(), list.end(), [](const Sprite* a, const Sprite* b) {
    if (a->nPriority != b->nPriority) return a->nPriority > b->nPriority;
    return a->qwSerial < b->qwSerial;
  });
  effect::TransitionsBeginFrame(list);
  for (Sprite* s : list) {
    if (effect::TransitionDrawAt(s, frame)) continue;
    Draw d;
    if (Place(*s, frame, &d)) DrawSprite(d, frame);
  }
}

}  // namespace vel::render

namespace vel {
void ComposeFrame(FrameBuffer& frame) {
  render::ComposeSprites(frame);
  effect::ScreenEffectApply(frame);
  ui::FieldsDraw(frame);  // text fields lie over everything, as child windows would
}
}  // namespace vel
