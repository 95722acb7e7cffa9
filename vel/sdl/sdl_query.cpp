// What the SDL backend tells about touch devices and display modes. Nothing here starts SDL's
// video: without it there is no device and no mode to report.
#include "vel/sdl/sdl_lib.h"

namespace vel {

int SdlTouchDeviceCount() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
  const int n = SDL_GetNumTouchDevices();
  return n > 0 ? n : 0;
}

// With touch input off, touches stop arriving as mouse clicks too.
void SdlTouchMouseEvents(bool on) {
  if (sdl::SdlLoad()) SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, on ? "1" : "0");
}

bool SdlMonitorMode(int i, int* w, int* h, int* hz) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
  SDL_DisplayMode mode{};
  if (SDL_GetCurrentDisplayMode(i, &mode) != 0) return false;
  *w = mode.w;
  *h = mode.h;
  *hz = mode.refresh_rate;
  return true;
}

}  // namespace vel
