// The window's place and size on the desktop, as a layout over the window reads them.
#include <vel/vel.h>
#include "vel/core/internal.h"

namespace vel {
bool Initialised();
bool SdlClientRect(int* x, int* y, int* w, int* h);

namespace {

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
  if (*w <= 0 || *h <= 0) {
    *w = Params().nScreenWidth;
    *h = Params().nScreenHeight;
  }
}

}  // namespace
}  // namespace vel

VEL_API void VelGetWindowSize(int* w, int* h) {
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
