// VEL on SDL's dummy video driver inside a headless test program: Enter leaves headless mode
// and picks the dummy driver (with `surface`, the window-surface path too, since the dummy driver
// has no renderer worth the name); Leave puts the environment back as it was.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "vel/headless/control.h"

namespace sorvane_test {

class SdlDummyDriver {
 public:
  void Enter(bool surface) {
    VelHeadlessEnable(0);
    headless_ = Get("VEL_HEADLESS");
    driver_ = Get("SDL_VIDEODRIVER");
    unsetenv("VEL_HEADLESS");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    surface_ = surface;
    if (surface) setenv("VEL_PRESENT", "surface", 1);
  }
  void Leave() {
    if (surface_) unsetenv("VEL_PRESENT");
    Restore("VEL_HEADLESS", headless_);
    Restore("SDL_VIDEODRIVER", driver_);
    VelHeadlessEnable(1);
  }

 private:
  static std::optional<std::string> Get(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void Restore(const char* name, const std::optional<std::string>& v) {
    if (v)
      setenv(name, v->c_str(), 1);
    else
      unsetenv(name);
  }
  std::optional<std::string> headless_, driver_;
  bool surface_ = false;
};

}  // namespace sorvane_test
