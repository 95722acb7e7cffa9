// Machine facts and switches the engine only passes on: free memory as texture memory, the pow
// byte, and touch input (on by default), its device count and the touch-mode flag.
#include <atomic>

#include "platform/system_info.h"
#include "vel/core/internal.h"
#include "vel/headless/control.h"

namespace vel {
int SdlTouchDeviceCount();
void SdlTouchMouseEvents(bool on);

namespace {
std::atomic<int> g_touch_on{1};
std::atomic<int> g_touch_mode{0};
std::atomic<uint8_t> g_pow{0};
std::atomic<int> g_headless_touch_devices{0};
}  // namespace

void MachineReset() {
  g_touch_on = 1;
  g_touch_mode = 0;
  g_pow = 0;
  if (!HeadlessActive()) SdlTouchMouseEvents(true);
}

}  // namespace vel

VEL_API uint64_t VelTextureMemoryGet() {
  platform::MemoryFigures m{};
  return platform::MemoryStatusRead(&m) ? m.qwAvailable : 0;
}

VEL_API void VelSetPow(uint8_t value) { vel::g_pow = value; }
VEL_API uint8_t VelHeadlessPow() { return vel::g_pow; }

VEL_API void VelHeadlessSetTouchDevices(int count) { vel::g_headless_touch_devices = count < 0 ? 0 : count; }

VEL_API int VelTouchDeviceCount() {
  // Headless: what a test set, else one device when fingers were replayed or injected.
  if (vel::HeadlessActive()) {
    const int set = vel::g_headless_touch_devices.load();
    return set > 0 ? set : vel::HeadlessTouchDevices();
  }
  return vel::SdlTouchDeviceCount();
}

VEL_API int VelIsTouch() { return VelTouchDeviceCount() > 0 && vel::g_touch_on ? 1 : 0; }

VEL_API void VelTouchEnable(int on) {
  vel::g_touch_on = on ? 1 : 0;
  if (!vel::HeadlessActive()) vel::SdlTouchMouseEvents(on != 0);
}

VEL_API int VelTouchEnableIs() { return vel::g_touch_on; }

VEL_API void VelTouchMode(int on) { vel::g_touch_mode = on ? 1 : 0; }
VEL_API int VelIsTouchMode() { return vel::g_touch_mode; }
