// Pixel access: lock/unlock, paint, and the copy of the last presented frame.
#include <algorithm>
#include <mutex>

#include "vel/core/internal.h"
#include "vel/render/sprite.h"

using vel::render::Sprites;

VEL_API uint32_t* VelSpriteLock(VelHandle sprite, int* width, int* height) {
  VEL_RESOLVE(s, Sprites(), sprite, nullptr);
  // A movie's pixels change with every picture: nobody else writes them.
  if (s->pixels.empty() || s->nKind == VEL_SPRITE_MOVIE) return nullptr;
  if (width) *width = s->nImageW;
  if (height) *height = s->nImageH;
  // The sprite is marked for the next composition. A sprite drawn from its premultiplied copy
  // (any that is not wholly opaque) shows writes through the pointer only once the unlock has
  // renewed that copy.
  s->bMarked = true;
  // Writes may go anywhere from now: the paint holds again only through VelSpriteUnlockRect,
  // and only when no other lock came between.
  s->qwLockPaint = s->PaintHeld() ? s->qwPixelVersion : 0;
  s->qwPaintVersion = 0;
  return s->pixels.data();
}

VEL_API void VelSpriteUnlock(VelHandle sprite) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  s->qwLockPaint = 0;
  s->Touch();
}

VEL_API void VelSpriteUnlockRect(VelHandle sprite, const VelRect* written) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  const bool held = s->qwLockPaint != 0 && s->qwLockPaint == s->qwPixelVersion;
  s->qwLockPaint = 0;
  s->Touch();
  if (!held) return;
  if (written != nullptr) {
    VelRect w{std::max(written->left, 0), std::max(written->top, 0), std::min(written->right, s->nImageW),
              std::min(written->bottom, s->nImageH)};
    if (w.left < w.right && w.top < w.bottom) {
      VelRect& r = s->rcWritten;
      r = r.left < r.right && r.top < r.bottom
              ? VelRect{std::min(r.left, w.left), std::min(r.top, w.top), std::max(r.right, w.right),
                        std::max(r.bottom, w.bottom)}
              : w;
    }
  }
  s->qwPaintVersion = s->qwPixelVersion;
}

VEL_API void VelSpritePaint(VelHandle sprite, const VelPaintRect* box, uint32_t argb) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  if (s->pixels.empty()) return;
  int64_t x0 = 0, y0 = 0, x1 = s->nImageW, y1 = s->nImageH;
  if (box != nullptr) {
    x0 = std::max<int64_t>(box->x, 0);
    y0 = std::max<int64_t>(box->y, 0);
    x1 = std::min<int64_t>(static_cast<int64_t>(box->x) + box->w, s->nImageW);
    y1 = std::min<int64_t>(static_cast<int64_t>(box->y) + box->h, s->nImageH);
  }
  if (x0 >= x1 || y0 >= y1) return;
  const bool whole = x0 == 0 && y0 == 0 && x1 == s->nImageW && y1 == s->nImageH;
  const bool held = s->PaintHeld();
  if (whole && held && argb == s->dwPaint) {
    // Everything else holds this colour already.
    const VelRect& r = s->rcWritten;
    if (r.left >= r.right || r.top >= r.bottom) return;  // nothing changes
    x0 = r.left, y0 = r.top, x1 = r.right, y1 = r.bottom;
  }
  for (int64_t y = y0; y < y1; ++y) {
    uint32_t* row = s->pixels.data() + y * s->nImageW;
    std::fill(row + x0, row + x1, argb);
  }
  s->Touch();
  if (whole) {
    s->dwPaint = argb;
    s->rcWritten = VelRect{};
    s->qwPaintVersion = s->qwPixelVersion;
  } else if (held) {
    if (argb != s->dwPaint) {
      VelRect& r = s->rcWritten;
      const VelRect b{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1)};
      r = r.left < r.right && r.top < r.bottom
              ? VelRect{std::min(r.left, b.left), std::min(r.top, b.top), std::max(r.right, b.right),
                        std::max(r.bottom, b.bottom)}
              : b;
    }
    s->qwPaintVersion = s->qwPixelVersion;
  }
}

VEL_API void VelSpriteBackBafferCopy(VelHandle sprite) {
  // The presented picture changes hands under the render lock; holding it here also keeps the
  // copy out of a frame that draws this sprite.
  std::lock_guard<std::recursive_mutex> lock(vel::RenderLock());
  VEL_RESOLVE(s, Sprites(), sprite, );
  if (s->pixels.empty()) return;
  const vel::FrameBuffer& f = vel::LastPresented();
  if (f.pixels.empty()) return;
  int w = std::min(f.width, s->nImageW), h = std::min(f.height, s->nImageH);
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = f.pixels.data() + static_cast<size_t>(y) * f.width;
    uint32_t* dst = s->pixels.data() + static_cast<size_t>(y) * s->nImageW;
    for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
  }
  s->Touch();
}
