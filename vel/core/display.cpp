// Display facts for window placement. Headless (or without a display) the desktop is taken
// to be 1920x1080 at the origin.
#include <algorithm>

#include "vel/core/internal.h"

namespace vel {
bool SdlUsableBounds(VelRect* out);
}

VEL_API void VelDisplayUsableRect(VelRect* out) {
  if (out == nullptr) return;
  if (!vel::HeadlessActive() && vel::SdlUsableBounds(out)) return;
  *out = VelRect{0, 0, 1920, 1080};
}

VEL_API void VelWindowGetPosCenter(VelPoint* out, int w, int h) {
  if (out == nullptr) return;
  VelRect r;
  VelDisplayUsableRect(&r);
  out->x = r.left + std::max(0, (r.right - r.left - w) / 2);
  out->y = r.top + std::max(0, (r.bottom - r.top - h) / 2);
}

VEL_API void VelWindowMinSize(int* w, int* h) {
  // The smallest window a desktop typically allows (title bar and borders).
  if (w) *w = 136;
  if (h) *h = 39;
}

namespace vel {
int SdlMonitorCount();
bool SdlMonitorRect(int i, VelRect* out);
}

VEL_API int VelMonitorCount() {
  if (!vel::HeadlessActive()) {
    int n = vel::SdlMonitorCount();
    if (n > 0) return n;
  }
  return 1;
}

VEL_API int VelMonitorRect(int i, VelRect* out) {
  if (out == nullptr || i < 0 || i >= VelMonitorCount()) return 0;
  if (!vel::HeadlessActive() && vel::SdlMonitorRect(i, out)) return 1;
  *out = VelRect{0, 0, 1920, 1080};
  return 1;
}
