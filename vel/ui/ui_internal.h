// Shared by VEL's message boxes and the rest of VEL.
#pragma once

struct SDL_Window;

namespace vel::ui {

// True when boxes must not be shown (headless runs and tests).
bool BoxesHeadless();
// The window that owns boxes (the game window when one is open), else nullptr.
SDL_Window* BoxOwnerWindow();

}  // namespace vel::ui
