// Where message boxes learn whether they may show and whom they belong to.
#include <cstdlib>
#include <cstring>

#include "vel/ui/ui_internal.h"

namespace vel::ui {

bool BoxesHeadless() {
  const char* h = std::getenv("VEL_HEADLESS");
  return h != nullptr && std::strcmp(h, "1") == 0;
}

SDL_Window* BoxOwnerWindow() { return nullptr; }

}  // namespace vel::ui
