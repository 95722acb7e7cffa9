// Raw key state for scripts that ask for a key by its Windows virtual-key number: SDL's
// keyboard and mouse state as of the last event pump.
#include "vel/sdl/sdl_lib.h"

#include "vel/core/internal.h"

namespace vel {
namespace {

// The scancode a virtual-key number stands for; SDL_SCANCODE_UNKNOWN for the numbers that
// need more than one (Shift, Ctrl, Alt, handled apart) or none.
SDL_Scancode ScancodeOf(int vk) {
  if (vk >= '0' && vk <= '9') return vk == '0' ? SDL_SCANCODE_0 : static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (vk - '1'));
  if (vk >= 'A' && vk <= 'Z') return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (vk - 'A'));
  if (vk >= 0x70 && vk <= 0x7B) return static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + (vk - 0x70));
  if (vk == 0x60) return SDL_SCANCODE_KP_0;
  if (vk >= 0x61 && vk <= 0x69) return static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + (vk - 0x61));
  switch (vk) {
    case 0x08: return SDL_SCANCODE_BACKSPACE;
    case 0x09: return SDL_SCANCODE_TAB;
    case 0x0D: return SDL_SCANCODE_RETURN;
    case 0x1B: return SDL_SCANCODE_ESCAPE;
    case 0x20: return SDL_SCANCODE_SPACE;
    case 0x21: return SDL_SCANCODE_PAGEUP;
    case 0x22: return SDL_SCANCODE_PAGEDOWN;
    case 0x23: return SDL_SCANCODE_END;
    case 0x24: return SDL_SCANCODE_HOME;
    case 0x25: return SDL_SCANCODE_LEFT;
    case 0x26: return SDL_SCANCODE_UP;
    case 0x27: return SDL_SCANCODE_RIGHT;
    case 0x28: return SDL_SCANCODE_DOWN;
    case 0x2D: return SDL_SCANCODE_INSERT;
    case 0x2E: return SDL_SCANCODE_DELETE;
    case 0xA0: return SDL_SCANCODE_LSHIFT;
    case 0xA1: return SDL_SCANCODE_RSHIFT;
    case 0xA2: return SDL_SCANCODE_LCTRL;
    case 0xA3: return SDL_SCANCODE_RCTRL;
    case 0xA4: return SDL_SCANCODE_LALT;
    case 0xA5: return SDL_SCANCODE_RALT;
    default: return SDL_SCANCODE_UNKNOWN;
  }
}

}  // namespace

int SdlAsyncKey(int vk) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return 0;
  switch (vk) {
    case 0x01: return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) ? 1 : 0;
    case 0x02: return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_RMASK) ? 1 : 0;
    case 0x04: return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_MMASK) ? 1 : 0;
    default: break;
  }
  int count = 0;
  const Uint8* keys = SDL_GetKeyboardState(&count);
  auto down = [&](SDL_Scancode c) { return c > SDL_SCANCODE_UNKNOWN && c < count && keys[c] != 0; };
  switch (vk) {
    case 0x10: return down(SDL_SCANCODE_LSHIFT) || down(SDL_SCANCODE_RSHIFT) ? 1 : 0;
    case 0x11: return down(SDL_SCANCODE_LCTRL) || down(SDL_SCANCODE_RCTRL) ? 1 : 0;
    case 0x12: return down(SDL_SCANCODE_LALT) || down(SDL_SCANCODE_RALT) ? 1 : 0;
    case 0x0D: return down(SDL_SCANCODE_RETURN) || down(SDL_SCANCODE_KP_ENTER) ? 1 : 0;
    default: return down(ScancodeOf(vk)) ? 1 : 0;
  }
}

}  // namespace vel
