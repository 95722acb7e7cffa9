// The SDL2 presentation driver: one window, one streaming texture at the base-screen size,
// scaled and letterboxed by the renderer's logical size, and the event pump.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/cp932.h"
#include "vel/core/internal.h"
#include "vel/ui/text_field.h"
#include <vel/ui.h>

namespace vel {
namespace {

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
int g_tex_w = 0, g_tex_h = 0;
bool g_fullscreen = false;

uint32_t KeyBit(SDL_Keycode k) {
  switch (k) {
    case SDLK_ESCAPE: return VEL_KEY_ESC;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VEL_KEY_ENTER;
    case SDLK_SPACE: return VEL_KEY_SPACE;
    case SDLK_LCTRL: case SDLK_RCTRL: return VEL_KEY_CTRL;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VEL_KEY_SHIFT;
    case SDLK_LALT: case SDLK_RALT: return VEL_KEY_ALT;
    case SDLK_BACKSPACE: return VEL_KEY_BACKSPACE;
    case SDLK_UP: return VEL_KEY_UP;
    case SDLK_DOWN: return VEL_KEY_DOWN;
    case SDLK_LEFT: return VEL_KEY_LEFT;
    case SDLK_RIGHT: return VEL_KEY_RIGHT;
    default: break;
  }
  if (k >= SDLK_F1 && k <= SDLK_F12) return VEL_KEY_F1 << (k - SDLK_F1);
  return 0;
}

uint32_t MouseBit(uint8_t button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return VEL_KEY_MOUSE_LEFT;
    case SDL_BUTTON_RIGHT: return VEL_KEY_MOUSE_RIGHT;
    case SDL_BUTTON_MIDDLE: return VEL_KEY_MOUSE_MIDDLE;
    default: return 0;
  }
}

bool VideoUp() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  // The input method draws its own candidate list, and long compositions come whole.
  SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
  SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  // SDL starts text input with its video on desktops without a screen keyboard; an input
  // method would then take keys meant for the game. A text field starts it while it needs it.
  SDL_StopTextInput();
  return true;
}

// Keys a focused text field edits with.
int FieldKeyOf(SDL_Keycode k) {
  switch (k) {
    case SDLK_BACKSPACE: return VEL_FIELD_KEY_BACKSPACE;
    case SDLK_DELETE: return VEL_FIELD_KEY_DELETE;
    case SDLK_LEFT: return VEL_FIELD_KEY_LEFT;
    case SDLK_RIGHT: return VEL_FIELD_KEY_RIGHT;
    case SDLK_HOME: return VEL_FIELD_KEY_HOME;
    case SDLK_END: return VEL_FIELD_KEY_END;
    default: return 0;
  }
}

// Text input is on only while a field has the keyboard; the input method's window follows
// the caret (re-placed whenever the caret, the field or the window moved).
bool g_text_on = false;
uint32_t g_ime_serial = 0;
bool g_ime_moved = true;

void TextInputFollow() {
  VelRect caret{};
  uint32_t serial = 0;
  const bool want = ui::FieldImeRect(&caret, &serial);
  if (!want) {
    if (g_text_on || SDL_IsTextInputActive()) SDL_StopTextInput();
    g_text_on = false;
    return;
  }
  if (g_renderer && (serial != g_ime_serial || g_ime_moved || !g_text_on)) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    SDL_RenderLogicalToWindow(g_renderer, static_cast<float>(caret.left), static_cast<float>(caret.top), &x0, &y0);
    SDL_RenderLogicalToWindow(g_renderer, static_cast<float>(caret.right), static_cast<float>(caret.bottom), &x1, &y1);
    SDL_Rect r{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    SDL_SetTextInputRect(&r);
    g_ime_serial = serial;
    g_ime_moved = false;
  }
  if (!g_text_on) {
    SDL_StartTextInput();
    g_text_on = true;
  }
}

bool Init(const VelInitParams& p) {
  if (!VideoUp()) {
    std::fprintf(stderr, "vel: cannot open the display: %s\n", SDL_GetError());
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, (p.dwRenderFlags & 1) ? "linear" : "nearest");
  std::string title = platform::Cp932ToUtf8(p.szTitle);
  Uint32 flags = SDL_WINDOW_RESIZABLE | (p.bFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  int w = p.nWindowWidth > 0 ? p.nWindowWidth : p.nScreenWidth;
  int h = p.nWindowHeight > 0 ? p.nWindowHeight : p.nScreenHeight;
  g_window = SDL_CreateWindow(title.c_str(), p.nWindowX, p.nWindowY, w, h, flags);
  if (!g_window) {
    std::fprintf(stderr, "vel: cannot create the window: %s\n", SDL_GetError());
    return false;
  }
  SDL_StopTextInput();  // see VideoUp: creating the window may not start it again
  g_text_on = false;
  Uint32 rflags = (p.dwRenderFlags & 8) ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
  g_renderer = SDL_CreateRenderer(g_window, -1, rflags);
  if (!g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, 0);
  if (!g_renderer) {
    std::fprintf(stderr, "vel: cannot create the renderer: %s\n", SDL_GetError());
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    return false;
  }
  SDL_RenderSetLogicalSize(g_renderer, p.nScreenWidth, p.nScreenHeight);
  g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, p.nScreenWidth,
                                p.nScreenHeight);
  if (!g_texture) {
    std::fprintf(stderr, "vel: cannot create the frame texture: %s\n", SDL_GetError());
    SDL_DestroyRenderer(g_renderer);
    SDL_DestroyWindow(g_window);
    g_renderer = nullptr;
    g_window = nullptr;
    return false;
  }
  g_tex_w = p.nScreenWidth;
  g_tex_h = p.nScreenHeight;
  g_fullscreen = p.bFullScreen != 0;
  return true;
}

void Shutdown() {
  if (g_texture) SDL_DestroyTexture(g_texture);
  if (g_renderer) SDL_DestroyRenderer(g_renderer);
  if (g_window) SDL_DestroyWindow(g_window);
  g_texture = nullptr;
  g_renderer = nullptr;
  g_window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void Pump(const InputSink& sink) {
  TextInputFollow();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_TEXTINPUT:
        sink.text_input(e.text.text);
        break;
      case SDL_TEXTEDITING:
        sink.text_editing(e.edit.text, e.edit.start, e.edit.length);
        break;
      case SDL_TEXTEDITING_EXT:
        sink.text_editing(e.editExt.text ? e.editExt.text : "", e.editExt.start, e.editExt.length);
        SDL_free(e.editExt.text);
        break;
      case SDL_QUIT:
        sink.quit();
        break;
      case SDL_KEYDOWN: {
        SDL_Keycode k = e.key.keysym.sym;
        if (int fk = FieldKeyOf(k)) sink.field_key(fk);  // ignored without a focused field
        if (k == SDLK_v && (e.key.keysym.mod & KMOD_CTRL) && ui::FieldFocusActive()) {
          if (char* clip = SDL_GetClipboardText()) {
            sink.text_input(clip);  // the commit path: widened, checked, limited
            SDL_free(clip);
          }
        }
        if (e.key.repeat) {
          if (uint32_t b = KeyBit(k)) sink.key_repeat(b);
          break;
        }
        if ((k == SDLK_RETURN || k == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT)) {
          sink.window_mode_key();
          break;
        }
        if (uint32_t b = KeyBit(k)) sink.key_down(b);
        break;
      }
      case SDL_KEYUP:
        if (uint32_t b = KeyBit(e.key.keysym.sym)) sink.key_up(b);
        break;
      case SDL_MOUSEMOTION:
        // With a logical size set, SDL reports base-screen coordinates (letterbox undone).
        sink.mouse_move(e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
        sink.mouse_move(e.button.x, e.button.y);
        if (uint32_t b = MouseBit(e.button.button)) sink.key_down(b);
        break;
      case SDL_MOUSEBUTTONUP:
        sink.mouse_move(e.button.x, e.button.y);
        if (uint32_t b = MouseBit(e.button.button)) sink.key_up(b);
        break;
      case SDL_MOUSEWHEEL: {
        int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        sink.wheel(-y);  // SDL: positive = away from the user
        break;
      }
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          // Keys held while the focus leaves would otherwise stay down.
          sink.key_up(0xFFFFFFFFu);
          sink.text_editing("", 0, 0);  // the input method drops its composition too
        }
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_MOVED)
          g_ime_moved = true;
        break;
      default:
        break;
    }
  }
}

void PresentFrame(const uint32_t* xrgb, int w, int h) {
  if (!g_renderer || !g_texture || w != g_tex_w || h != g_tex_h) return;
  SDL_UpdateTexture(g_texture, nullptr, xrgb, w * 4);
  SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_renderer);
  SDL_RenderCopy(g_renderer, g_texture, nullptr, nullptr);
  SDL_RenderPresent(g_renderer);
}

void SetFullscreen(bool on) {
  if (!g_window) return;
  SDL_SetWindowFullscreen(g_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  g_fullscreen = on;
  g_ime_moved = true;
}

void SetTitle(const char* utf8) {
  if (g_window) SDL_SetWindowTitle(g_window, utf8);
}

void SetCursorVisible(bool on) { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

void GetWindowRect(int* x, int* y, int* w, int* h) {
  if (!g_window || g_fullscreen) return;  // keep the windowed placement while full screen
  SDL_GetWindowPosition(g_window, x, y);
  SDL_GetWindowSize(g_window, w, h);
}

void SetVsync(bool on) {
  if (g_renderer) SDL_RenderSetVSync(g_renderer, on ? 1 : 0);
}

// Base-screen pixels to window pixels (the logical size scales and letterboxes); only while
// the window has the focus, so a script never pulls the pointer out of another program.
void WarpCursor(int x, int y) {
  if (!g_window || !g_renderer || !(SDL_GetWindowFlags(g_window) & SDL_WINDOW_INPUT_FOCUS)) return;
  int wx = 0, wy = 0;
  SDL_RenderLogicalToWindow(g_renderer, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
  SDL_WarpMouseInWindow(g_window, wx, wy);
}

const PresentDriver kSdl{"sdl", Init, Shutdown, Pump, PresentFrame, SetFullscreen, SetTitle,
                         SetCursorVisible, GetWindowRect, SetVsync, WarpCursor};

}  // namespace

const PresentDriver& SdlPresentDriver() { return kSdl; }

// The client area on the desktop (windowed) or the display's bounds (full screen).
bool SdlClientRect(int* x, int* y, int* w, int* h) {
  if (!g_window) return false;
  if (g_fullscreen) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(g_window)), &r) != 0) return false;
    *x = r.x;
    *y = r.y;
    *w = r.w;
    *h = r.h;
    return true;
  }
  SDL_GetWindowPosition(g_window, x, y);
  SDL_GetWindowSize(g_window, w, h);
  return true;
}

// Usable display bounds for placement; false when no display can be asked.
bool SdlUsableBounds(VelRect* out) {
  if (!VideoUp()) return false;
  SDL_Rect r;
  if (SDL_GetDisplayUsableBounds(0, &r) != 0) return false;
  *out = VelRect{r.x, r.y, r.x + r.w, r.y + r.h};
  return true;
}

}  // namespace vel

namespace vel {

int SdlMonitorCount() {
  if (!VideoUp()) return 0;
  int n = SDL_GetNumVideoDisplays();
  return n > 0 ? n : 0;
}

bool SdlMonitorRect(int i, VelRect* out) {
  if (!VideoUp()) return false;
  SDL_Rect r;
  if (SDL_GetDisplayBounds(i, &r) != 0) return false;
  *out = VelRect{r.x, r.y, r.x + r.w, r.y + r.h};
  return true;
}

}  // namespace vel
