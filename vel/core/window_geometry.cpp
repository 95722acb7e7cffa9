// The window's place and size on the desktop, as a layout over the window reads them.
#include <algorithm>

#include <vel/vel.h>
#include "vel/core/internal.h"

namespace vel {
bool Initialised();
bool SdlClientRect(int* x, int* y, int* w, int* h);

namespace {

// Tries sources in order: the SDL client rectangle, a fixed 1920x1080 at 0,0 for full screen, then
// the present driver's rectangle. Before VelInit all four values stay 0.
void Geometry(int* x, int* y, int* w, int* h) {
  *x = *y = *w = *h = 0;
  if (!Initialised()) return;
  if (!HeadlessActive() && SdlClientRect(x, y, w, h)) return;
  if (VelCheckWindowMode() == 1) {
    *w = 1920;
    *h = 1080;
    return;
  }
  if (Present().get_window_rect) Present().get_window_rect(x, y, w, h);
  // Without a usable size from the driver, the game's screen size stands in; the position is kept.
  if (*w <= 0 || *h <= 0) {
    *w = Params().nScreenWidth;
    *h = Params().nScreenHeight;
  }
}

}  // namespace
}  // namespace vel

VEL_API void VelGetWindowSize(int* w, int* h) {
  // Geometry writes through all four pointers, so locals let callers pass null for either result.
  int x, y, ww, hh;
  vel::Geometry(&x, &y, &ww, &hh);
  if (w) *w = ww;
  if (h) *h = hh;
}

VEL_API void VelWindowGetPos(int* x, int* y) {
  int xx, yy, w, h;
  vel::Geometry(&xx, &yy, &w, &h);
  if (x) *x = xx;
  if (y) *y = yy;
}

// Returns 0 for a non-positive size, 1 when applied as asked, 2 when clamped.
VEL_API int VelChangeWindowSize(int w, int h) {
  if (w <= 0 || h <= 0) return 0;
  int min_w = 0, min_h = 0;
  VelWindowMinSize(&min_w, &min_h);
  VelRect usable{};
  VelDisplayUsableRect(&usable);
  // std::clamp needs low <= high: with a minimum of 640 and 600 usable, the maximum becomes 640.
  const int max_w = std::max(min_w, usable.right - usable.left);
  const int max_h = std::max(min_h, usable.bottom - usable.top);
  const int cw = std::clamp(w, min_w, max_w), ch = std::clamp(h, min_h, max_h);
  if (cw != w || ch != h) VelDebugPrintf(16, 0, "vel: window size %dx%d clamped to %dx%d", w, h, cw, ch);
  // The parameters keep it for config.dat while full screen hides the window.
  vel::Params().nWindowWidth = cw;
  vel::Params().nWindowHeight = ch;
  if (vel::Initialised() && vel::Present().set_window_size) vel::Present().set_window_size(cw, ch);
  return cw != w || ch != h ? 2 : 1;
}
