// Where the picture goes in a window of another size, for each aspect mode, and the way back
// from window pixels to base-screen pixels. Pure arithmetic: the SDL driver draws, maps the
// mouse and places the input method's window through it, so all four modes share one mapping.
#pragma once

#include <algorithm>
#include <cmath>

#include <vel/core.h>

namespace vel::aspect {

enum : int { kKeep = 0, kStretch = 1, kWholeMultiple = 2, kUnscaled = 3 };

// The destination rectangle {x, y, w, h} of a pic_w x pic_h picture in a win_w x win_h window.
// Mode 3 may reach past the window (the picture is cut); the others stay inside it. A mode
// outside 0..3 is taken as 0.
struct Dest {
  int x, y, w, h;
};

inline Dest DestRect(int mode, int win_w, int win_h, int pic_w, int pic_h) {
  if (pic_w <= 0 || pic_h <= 0) return Dest{0, 0, 0, 0};
  if (win_w <= 0 || win_h <= 0) return Dest{0, 0, pic_w, pic_h};
  const double fit = std::min(double(win_w) / pic_w, double(win_h) / pic_h);
  switch (mode) {
    case kStretch:
      return Dest{0, 0, win_w, win_h};
    case kWholeMultiple: {
      // A window smaller than the picture has no whole multiple that fits: it is fitted as
      // in mode 0 rather than cut.
      const int k = static_cast<int>(std::floor(fit));
      if (k < 1) break;
      const int w = pic_w * k, h = pic_h * k;
      return Dest{(win_w - w) / 2, (win_h - h) / 2, w, h};
    }
    case kUnscaled:
      return Dest{(win_w - pic_w) / 2, (win_h - pic_h) / 2, pic_w, pic_h};
    default:
      break;
  }
  const int w = std::clamp(static_cast<int>(pic_w * fit + 0.5), 1, win_w);
  const int h = std::clamp(static_cast<int>(pic_h * fit + 0.5), 1, win_h);
  return Dest{(win_w - w) / 2, (win_h - h) / 2, w, h};
}

// A window pixel to the base-screen pixel under it (outside the picture gives a point
// outside 0..pic-1, as the mouse model expects).
inline void WindowToBase(const Dest& d, int pic_w, int pic_h, int* x, int* y) {
  if (d.w <= 0 || d.h <= 0) return;
  *x = static_cast<int>(std::floor(double(*x - d.x) * pic_w / d.w));
  *y = static_cast<int>(std::floor(double(*y - d.y) * pic_h / d.h));
}

// A base-screen point to the first window pixel that shows it, so WindowToBase gives the
// point back; for rectangles, map both corners.
inline void BaseToWindow(const Dest& d, int pic_w, int pic_h, int* x, int* y) {
  if (pic_w <= 0 || pic_h <= 0) return;
  *x = d.x + static_cast<int>(std::ceil(double(*x) * d.w / pic_w));
  *y = d.y + static_cast<int>(std::ceil(double(*y) * d.h / pic_h));
}

}  // namespace vel::aspect
