// Display facts for window placement. Headless (or without a display) the desktop is taken
// to be 1920x1080 at the origin.
#include <algorithm>
#include <cstdint>

#include "vel/headless/control.h"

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

namespace {
// Headless displays set by a test; none set means one 1920x1080 display at the origin.
constexpr int kMaxHeadlessMonitors = 8;
VelRect g_headless_monitors[kMaxHeadlessMonitors];
int g_headless_monitor_count = 0;
}  // namespace

VEL_API void VelHeadlessSetMonitors(const VelRect* rects, int count) {
  g_headless_monitor_count = rects == nullptr ? 0 : std::clamp(count, 0, kMaxHeadlessMonitors);
  for (int i = 0; i < g_headless_monitor_count; ++i) g_headless_monitors[i] = rects[i];
}

VEL_API int VelMonitorCount() {
  if (!vel::HeadlessActive()) {
    int n = vel::SdlMonitorCount();
    if (n > 0) return n;
  }
  return g_headless_monitor_count > 0 ? g_headless_monitor_count : 1;
}

VEL_API int VelMonitorRect(int i, VelRect* out) {
  if (out == nullptr || i < 0 || i >= VelMonitorCount()) return 0;
  if (!vel::HeadlessActive() && vel::SdlMonitorRect(i, out)) return 1;
  *out = g_headless_monitor_count > 0 ? g_headless_monitors[i] : VelRect{0, 0, 1920, 1080};
  return 1;
}

VEL_API int VelMonitorFromPoint(int x, int y) {
  // The display holding the point, else the nearest by distance to its rectangle.
  const int n = VelMonitorCount();
  int best = 0;
  int64_t best_d = INT64_MAX;
  for (int i = 0; i < n; ++i) {
    VelRect r;
    if (!VelMonitorRect(i, &r)) continue;
    const int64_t dx = x < r.left ? r.left - x : (x >= r.right ? x - r.right + 1 : 0);
    const int64_t dy = y < r.top ? r.top - y : (y >= r.bottom ? y - r.bottom + 1 : 0);
    const int64_t d = dx * dx + dy * dy;
    if (d == 0) return i + 1;
    if (d < best_d) best_d = d, best = i;
  }
  return best + 1;
}

namespace vel {
bool SdlMonitorMode(int i, int* w, int* h, int* hz);
}

VEL_API int VelMonitorMode(int i, int* w, int* h, int* hz) {
  VelRect r;
  if (!VelMonitorRect(i, &r)) return 0;
  int mw = r.right - r.left, mh = r.bottom - r.top, mhz = 60;
  if (!vel::HeadlessActive() && !vel::SdlMonitorMode(i, &mw, &mh, &mhz)) mhz = 0;
  if (w) *w = mw;
  if (h) *h = mh;
  if (hz) *hz = mhz;
  return 1;
}
