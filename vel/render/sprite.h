// The sprite record and its table, shared by the sprite entry points and the compositor.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <vel/sprite.h>
#include "vel/core/handle_table.h"
#include "vel/core/internal.h"

namespace vel::render {

using ComposeBox = FrameRect;  // frame pixels, clipped to the frame

// Everything about a sprite that decides the pixels it draws: the compositor compares it with
// the key of the last composition to find what changed. Compared bytewise (no padding).
struct DrawKey {
  uint64_t qwPixelVersion = 0;
  uint64_t qwTransition = 0;  // its part in a running transition (0 = none)
  float fX = 0, fY = 0, fZ = 0, fOffX = 0, fOffY = 0, fScale = 0, fRotX = 0, fRotY = 0, fRotZ = 0;
  int nCenterX = 0, nCenterY = 0;
  VelRect rcSource{};
  int nImageW = 0, nImageH = 0;
  uint32_t dwColor = 0;
  int nMode = 0;
  uint32_t dwFilters = 0, dwMosaic = 0;
  int nPriority = 0;
  int bDrawn = 0;  // shown, with pixels and a size
};
static_assert(sizeof(DrawKey) == 2 * 8 + 9 * 4 + 2 * 4 + 16 + 2 * 4 + 7 * 4, "DrawKey has padding");

struct Sprite {
  int nKind = VEL_SPRITE_IMAGE;
  int nImageW = 0, nImageH = 0;
  std::vector<uint32_t> pixels;  // straight ARGB, pitch = nImageW; empty for info sprites

  VelRect rcSource{};            // image pixels; display size = its size
  bool bStrideSet = false;       // cell stride given by VelSpriteSetOffsetRect
  int nStrideW = 0, nStrideH = 0;

  float fX = 0, fY = 0, fZ = 0;
  float fOffX = 0, fOffY = 0;
  int nCenterX = 0, nCenterY = 0;
  float fScale = 1.0f;
  float fRotX = 0, fRotY = 0, fRotZ = 0;
  uint32_t dwColor = 0xFFFFFFFFu;
  int nMode = 0;
  uint32_t dwFilters = 0;  // bit n = colour option n (1..4)
  uint32_t dwMosaic = 0;   // bit n = mosaic level n (1..8)
  bool bVisible = false;
  int nPriority = 0;
  uint64_t qwSerial = 0;
  uint32_t dwUser = 0;
  int nMsPerFrame = 0;
  int nCellCount = 0;

  // Compositor cache: premultiplied, filtered, RGB-modulated pixels.
  uint64_t qwPixelVersion = 1;  // bumped whenever the pixels change
  uint64_t qwCacheVersion = 0;
  uint32_t dwCacheRgb = 0;
  uint32_t dwCacheFilters = 0, dwCacheMosaic = 0;
  bool bCacheOpaque = false;
  bool bCacheIsPixels = false;   // nothing to premultiply: draw from the pixels themselves
  VelRect rcCacheValid{};        // the image part the cache holds
  // The paint held when the cache was made: inside rcCacheValid and outside rcCacheWritten the
  // cache holds dwCachePaint's premultiplied colour, so a later frame with the same paint held
  // redoes only what was written then and now.
  // Every cached pixel of rcCacheValid is dwCacheSolid (premultiplied): drawn as a solid colour.
  bool bCacheSolid = false;
  uint32_t dwCacheSolid = 0;
  bool bCachePaint = false;
  uint32_t dwCachePaint = 0;
  VelRect rcCacheWritten{};
  std::vector<uint32_t> premul;

  // Dirty tracking: the key and frame box of the last composition.
  DrawKey lastKey{};
  bool bHasBox = false;
  ComposeBox lastBox{};
  bool bMarked = false;  // DirtyMarkSprite: redraw both boxes whatever the key says

  int DisplayW() const { return rcSource.right - rcSource.left; }
  int DisplayH() const { return rcSource.bottom - rcSource.top; }
  int StrideW() const { return bStrideSet ? nStrideW : DisplayW(); }
  int StrideH() const { return bStrideSet ? nStrideH : DisplayH(); }
  // Paint tracking: while qwPaintVersion == qwPixelVersion, every pixel outside rcWritten is
  // dwPaint, so a whole-image paint in that colour refills rcWritten only (a text sprite is
  // cleared every line and written in a corner of it).
  uint64_t qwPaintVersion = 0;
  uint32_t dwPaint = 0;
  VelRect rcWritten{};
  uint64_t qwLockPaint = 0;  // the version at a lock taken while the paint held, else 0

  void Touch() { ++qwPixelVersion; }
  bool PaintHeld() const { return qwPaintVersion != 0 && qwPaintVersion == qwPixelVersion; }
};

HandleTable<Sprite>& Sprites();
// Held by the compositor while it draws and by every release while it destroys a sprite, so a
// release on the work thread never frees a sprite under the compositor.
std::mutex& DrawMutex();

// A new sprite of that kind and size (pixels transparent unless info-only); 0 on bad size.
uint32_t SpriteAdd(std::unique_ptr<Sprite> s, int priority);
std::unique_ptr<Sprite> SpriteMake(int kind, int w, int h, bool with_pixels);
// Destroys the sprite behind h (takes the draw mutex); 0/stale: nothing.
void SpriteDestroy(uint32_t h);

}  // namespace vel::render
