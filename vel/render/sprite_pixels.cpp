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
  // Writes through the pointer show at the next composition even when no unlock follows
  // (the pixel cache is renewed by the unlock).
  s->bMarked = true;
  return s->pixels.data();
}

VEL_API void VelSpriteUnlock(VelHandle sprite) {
  VEL_RESOLVE(s, Sprites(), sprite, );
  s->Touch();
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
  for (int64_t y = y0; y < y1; ++y) {
    uint32_t* row = s->pixels.data() + y * s->nImageW;
    std::fill(row + x0, row + x1, argb);
  }
  s->Touch();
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
