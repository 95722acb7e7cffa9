// Text sprites: a sprite made to fit a text, and a text drawn into an existing sprite.
#include <algorithm>

#include <vel/vel.h>
#include "vel/font/font_internal.h"
#include "vel/render/sprite.h"

// Makes a sprite just large enough for a text and draws the lines into its locked pixels; the
// second function draws at x, y in a sprite the caller already has. Both return 0 on failure,
// having unlocked the pixels if they were locked.
VEL_API VelHandle VelSpriteCreateText(VelHandle render, const char* text, int priority, int reserved) {
  (void)reserved;
  if (text == nullptr) return 0;
  // Held from measuring to drawing, so the font state that gave the size also gives the pixels.
  std::lock_guard<std::recursive_mutex> lock(vel::font::Mutex());
  int w = 0, h = 0;
  if (!vel::font::SizeOf(text, &w, &h)) return 0;
  int step = VelDrawTextStepX(vel::font::State().nEffect);
  // An empty size with step 0 still asks for a 1 x 1 sprite.
  VelHandle sprite = VelSpriteCreate(render, std::max(1, w + step), std::max(1, h + step), priority);
  if (sprite == 0) return 0;
  if (auto s = vel::render::Sprites().Get(sprite)) s->nKind = VEL_SPRITE_TEXT;
  int lw = 0, lh = 0;
  uint32_t* pixels = VelSpriteLock(sprite, &lw, &lh);
  if (pixels == nullptr || !vel::font::DrawLines(pixels, text, 0, 0, lw, lh)) {
    if (pixels != nullptr) VelSpriteUnlock(sprite);
    VelSpriteRelease(render, sprite);
    return 0;
  }
  VelSpriteUnlock(sprite);
  return sprite;
}

VEL_API int VelSpriteCreateTextEx(VelHandle sprite, const char* text, int x, int y, int reserved) {
  (void)reserved;
  if (text == nullptr) return 0;
  int lw = 0, lh = 0;
  uint32_t* pixels = VelSpriteLock(sprite, &lw, &lh);
  if (pixels == nullptr) return 0;
  int ok = vel::font::DrawLines(pixels, text, x, y, lw, lh);
  VelSpriteUnlock(sprite);
  return ok;
}
