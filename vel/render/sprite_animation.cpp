// Cell animations of sprites: a handle table of {sprite, frame time, start}, stepped once per
// frame by the loop before it composes.
#include <memory>

#include <vel/sprite.h>
#include "vel/core/handle_table.h"
#include "vel/core/internal.h"
#include "vel/render/sprite.h"

namespace {

struct Animation {
  uint32_t hSprite = 0;
  int nMs = 100;
  uint32_t dwStart = 0;  // VEL clock of cell 0
  int nCell = 0;
};

vel::HandleTable<Animation>& Animations() {
  static vel::HandleTable<Animation> table;
  return table;
}

struct Grid {
  int cols, count;
};

Grid GridOf(const vel::render::Sprite& s) {
  const int sw = s.StrideW(), sh = s.StrideH();
  if (!s.bStrideSet || (sw <= 0 && sh <= 0)) return {1, 1};
  // A stride of 0 keeps that direction on the first cell.
  const int cols = sw > 0 ? s.nImageW / sw : 1, rows = sh > 0 ? s.nImageH / sh : 1;
  if (cols <= 0 || rows <= 0) return {1, 1};
  const int cells = cols * rows;
  const int count = s.nCellCount > 0 && s.nCellCount < cells ? s.nCellCount : cells;
  return {cols, count};
}

void Show(Animation& a, vel::render::Sprite& s, int cell) {
  const Grid g = GridOf(s);
  a.nCell = cell % g.count;
  const int cx = a.nCell % g.cols, cy = a.nCell / g.cols;
  const int w = s.DisplayW(), h = s.DisplayH();
  const int l = cx * s.StrideW(), t = cy * s.StrideH();
  if (s.rcSource.left == l && s.rcSource.top == t) return;
  s.rcSource = VelRect{l, t, l + w, t + h};
}

// The cell due now: elapsed time in whole frames, over the grid.
int CellDue(const Animation& a, uint32_t now, int count) {
  const uint32_t frames = (now - a.dwStart) / static_cast<uint32_t>(a.nMs);
  return static_cast<int>(frames % static_cast<uint32_t>(count));
}

}  // namespace

namespace vel {

void AnimationsStep() {
  const uint32_t now = VeltimeGetTime();
  for (uint32_t h : Animations().Handles()) {
    std::shared_ptr<Animation> a = Animations().Get(h);
    if (a == nullptr) continue;
    std::shared_ptr<render::Sprite> s = render::Sprites().Get(a->hSprite);
    if (s == nullptr) {
      Animations().Remove(h);  // the sprite went: so does its animation
      continue;
    }
    const Grid g = GridOf(*s);
    if (g.count <= 1) continue;
    const int cell = CellDue(*a, now, g.count);
    if (cell != a->nCell) Show(*a, *s, cell);
  }
}

// An animation wakes the loop when its next cell is due (a hidden sprite's too: cheap).
bool AnimationsQuiet(uint32_t now, uint32_t* wake) {
  for (uint32_t h : Animations().Handles()) {
    std::shared_ptr<Animation> a = Animations().Get(h);
    if (a == nullptr) continue;
    std::shared_ptr<render::Sprite> s = render::Sprites().Get(a->hSprite);
    if (s == nullptr) return false;  // the step removes it
    if (GridOf(*s).count <= 1) continue;
    const uint32_t ms = static_cast<uint32_t>(a->nMs);
    WakeLower(now, a->dwStart + ((now - a->dwStart) / ms + 1) * ms, wake);
  }
  return true;
}

void AnimationsClear() { Animations().Clear(); }

}  // namespace vel

VEL_API VelHandle VelAnimation(VelHandle sprite, int mode, int ms) {
  (void)mode;
  VEL_RESOLVE(s, vel::render::Sprites(), sprite, 0);
  if (ms <= 0) return 0;
  auto a = std::make_unique<Animation>();
  a->hSprite = sprite;
  a->nMs = ms;
  a->dwStart = VeltimeGetTime();
  Show(*a, *s, 0);
  return Animations().Add(std::move(a));
}

VEL_API void VelAnimationSetTime(VelHandle animation, int ms) {
  VEL_RESOLVE(a, Animations(), animation, );
  if (ms <= 0) return;
  a->nMs = ms;
  // Keep the cell on screen: cell n began n frames of the new length ago.
  a->dwStart = VeltimeGetTime() - static_cast<uint32_t>(a->nCell) * static_cast<uint32_t>(ms);
}

VEL_API int VelAnimationGetTime(VelHandle animation) {
  VEL_RESOLVE(a, Animations(), animation, 0);
  return a->nMs;
}

VEL_API void VelAnimationReset(VelHandle animation) {
  VEL_RESOLVE(a, Animations(), animation, );
  a->dwStart = VeltimeGetTime();
  if (auto s = vel::render::Sprites().Get(a->hSprite)) Show(*a, *s, 0);
}

VEL_API void VelAnimationRelease(VelHandle animation) {
  VEL_RESOLVE(a, Animations(), animation, );
  (void)a;
  Animations().Remove(animation);
}

VEL_API int VelAnimationGetCell(VelHandle animation) {
  VEL_RESOLVE(a, Animations(), animation, -1);
  return a->nCell;
}
