// The mouse cursor: a system one by its Windows number, or a small image file. The image is
// loaded and checked here, so a window and a headless run refuse the same files.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include "vel/core/internal.h"
#include "vel/headless/control.h"
#include "vel/image/image.h"

namespace vel {
namespace {

// Largest width and height accepted, in pixels; 256 itself still passes.
constexpr int kCursorMaxSide = 256;
constexpr int kSystemArrow = 32512;

// Pairs a Windows cursor number with the kind handed to the presenter's set_cursor.
struct SystemCursor {
  int windows_id;
  int kind;
};
constexpr SystemCursor kSystemCursors[] = {
    {32512, kCursorArrow},     {32513, kCursorIBeam},     {32514, kCursorWait},   {32515, kCursorCross},
    {32642, kCursorSizeNwSe},  {32643, kCursorSizeNeSw},  {32644, kCursorSizeWe}, {32645, kCursorSizeNs},
    {32646, kCursorSizeAll},   {32648, kCursorNo},        {32649, kCursorHand},   {32650, kCursorWaitArrow},
};

// Guards g_cursor, the record of the cursor last set, which VelHeadlessCursorGet copies out.
std::mutex g_cursor_mutex;
VelHeadlessCursor g_cursor{};

VelHeadlessCursor SystemRecord(int id) {
  VelHeadlessCursor c{};
  c.nSystemId = id;
  return c;
}

// Replaces the whole record but carries the running set count over, so setting the same cursor
// twice still shows as two sets.
void Record(const VelHeadlessCursor& c) {
  std::lock_guard<std::mutex> lock(g_cursor_mutex);
  const uint32_t count = g_cursor.dwSetCount + 1;
  g_cursor = c;
  g_cursor.dwSetCount = count;
}

}  // namespace

// Back to the arrow with a set count of 0, unlike Record, which would count this as a set.
void CursorReset() {
  std::lock_guard<std::mutex> lock(g_cursor_mutex);
  g_cursor = SystemRecord(kSystemArrow);
}

}  // namespace vel

// A nonzero system_id wins and name is then ignored. Returns 1 once the cursor is set and
// recorded; each return of 0 comes before Record, so the old record stands.
VEL_API int VelSetCursor(const char* name, int system_id, int hot_x, int hot_y) {
  using namespace vel;
  if (system_id != 0) {
    int kind = -1;
    for (const SystemCursor& s : kSystemCursors)
      if (s.windows_id == system_id) kind = s.kind;
    if (kind < 0) {
      VelDebugPrintf(16, 0, "vel: no system cursor %d: the arrow is used", system_id);
      // The number is replaced along with the kind, so the record names the arrow actually shown:
      // an id of 5 is recorded as 32512 and the call returns 1.
      system_id = kSystemArrow;
      kind = kCursorArrow;
    }
    // Without a set_cursor hook the request counts as done and is still recorded.
    if (Present().set_cursor && !Present().set_cursor(kind, nullptr, 0, 0, 0, 0)) {
      VelDebugPrintf(16, 0, "vel: the system cursor %d cannot be made: the cursor stays", system_id);
      return 0;
    }
    Record(SystemRecord(system_id));
    return 1;
  }
  // A null or empty name is reported as not found without trying to load anything.
  const std::string file = name ? name : "";
  image::Image im;
  image::ImageExtras extras;
  std::string base;
  const image::LoadStatus st = file.empty() ? image::LoadStatus::kMissing
                                            : image::LoadImageFile(file, &im, &extras, &base);
  if (st != image::LoadStatus::kOk) {
    VelDebugPrintf(16, 0, "vel: cursor %s %s: the cursor stays", file.c_str(),
                   st == image::LoadStatus::kMissing ? "not found" : "cannot be read");
    return 0;
  }
  if (im.width > kCursorMaxSide || im.height > kCursorMaxSide) {
    VelDebugPrintf(16, 0, "vel: cursor %s is %dx%d, larger than %dx%d: the cursor stays", file.c_str(), im.width,
                   im.height, kCursorMaxSide, kCursorMaxSide);
    return 0;
  }
  // The hot spot is pulled inside the image: on a 32x32 one, (40, -3) becomes (31, 0).
  const int hx = std::clamp(hot_x, 0, im.width - 1), hy = std::clamp(hot_y, 0, im.height - 1);
  if (Present().set_cursor && !Present().set_cursor(kCursorImage, im.pixels.data(), im.width, im.height, hx, hy)) {
    VelDebugPrintf(16, 0, "vel: cursor %s cannot be made: the cursor stays", file.c_str());
    return 0;
  }
  // nSystemId stays 0 here, which tells an image cursor from a system one in the record.
  VelHeadlessCursor c{};
  // A name longer than the field is cut to fit and still terminated.
  std::snprintf(c.szName, sizeof c.szName, "%s", file.c_str());
  c.nWidth = im.width;
  c.nHeight = im.height;
  c.nHotX = hx;
  c.nHotY = hy;
  Record(c);
  return 1;
}

VEL_API void VelHeadlessCursorGet(VelHeadlessCursor* out) {
  if (out == nullptr) return;
  std::lock_guard<std::mutex> lock(vel::g_cursor_mutex);
  *out = vel::g_cursor;
}
