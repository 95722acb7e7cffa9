// Fingers from the backends into the recogniser, and its records to the gesture callback. The
// pump runs outside the render lock (and the SDL driver pumps between frames too), so records
// wait here until the frame hands them over under the lock, where engine state may be touched.
#include <mutex>
#include <vector>

#include <vel/vel.h>
#include "vel/core/gesture.h"
#include "vel/core/internal.h"

namespace vel {
namespace {

std::mutex g_mutex;
gesture::Recognizer g_recognizer;
std::vector<VelGestureInfo> g_records;
VelGestureFunc g_fn = nullptr;
void* g_user = nullptr;
bool g_injected = false;  // a test fed a finger through the headless control

}  // namespace

void FingerEvent(int action, uint64_t id, double x, double y) {
  const uint32_t now = Clock().now();
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!VelTouchEnableIs()) {  // touch switched off: no gesture, and none half-seen when it is back
    g_recognizer = gesture::Recognizer{};
    return;
  }
  switch (action) {
    case VEL_FINGER_DOWN: g_recognizer.Down(id, x, y, now, &g_records); break;
    case VEL_FINGER_MOVE: g_recognizer.Move(id, x, y, now, &g_records); break;
    case VEL_FINGER_UP: g_recognizer.Up(id, x, y, now, &g_records); break;
    default: break;
  }
}

void FingerFromBase(int action, uint64_t id, int x, int y) {
  int wx = 0, wy = 0, ww = 0, wh = 0;
  VelWindowGetPos(&wx, &wy);
  VelGetWindowSize(&ww, &wh);
  const int sw = Params().nScreenWidth > 0 ? Params().nScreenWidth : 1;
  const int sh = Params().nScreenHeight > 0 ? Params().nScreenHeight : 1;
  InputModelSink().finger(action, id, wx + double(x) * ww / sw, wy + double(y) * wh / sh);
}

bool GestureQuiet() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_recognizer.Quiet() && g_records.empty();
}

void GestureFrame() {
  std::vector<VelGestureInfo> records;
  VelGestureFunc fn;
  void* user;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_recognizer.Tick(Clock().now(), &g_records);
    records.swap(g_records);
    fn = g_fn;
    user = g_user;
  }
  if (fn == nullptr) return;
  for (const VelGestureInfo& g : records) fn(&g, user);
}

void GestureReset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_recognizer = gesture::Recognizer{};
  g_records.clear();
  g_fn = nullptr;
  g_user = nullptr;
  g_injected = false;
}

void GestureNoteInjected() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_injected = true;
}

int HeadlessTouchDevices() {
  if (!HeadlessActive()) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_injected || InputReplayHasFingers() ? 1 : 0;
}

}  // namespace vel

VEL_API void VelSetGesture(VelGestureFunc fn, void* user) {
  std::lock_guard<std::mutex> lock(vel::g_mutex);
  vel::g_fn = fn;
  vel::g_user = user;
}
