// Where message boxes learn whether they may show and whom they belong to.
#include "vel/core/internal.h"
#include "vel/ui/ui_internal.h"

namespace vel::ui {

// Headless counts from the request on, so boxes before VelInit follow it too.
bool BoxesHeadless() { return vel::HeadlessActive(); }

// Boxes are not parented to the game window: SDL keeps them above it on its own.
SDL_Window* BoxOwnerWindow() { return nullptr; }

}  // namespace vel::ui
