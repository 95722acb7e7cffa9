// The SDL2 presentation driver: one window and the event pump. With an accelerated renderer the
// frame is one streaming texture drawn into the rectangle the aspect mode gives; without one (a
// GL that draws on the CPU, or software asked for) it goes to the window surface, into the same
// rectangle. The mouse and the input method's window map through that rectangle as well.
#include "vel/sdl/sdl_lib.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "vel/core/internal.h"
#include "vel/render/dirty.h"
#include "vel/sdl/picture_fit.h"
#include "vel/ui/debug_view.h"
#include "vel/ui/text_field.h"
#include <vel/ui.h>

namespace vel {
bool SdlClientRect(int* x, int* y, int* w, int* h);
namespace {

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
int g_tex_w = 0, g_tex_h = 0;
bool g_fullscreen = false;
bool g_linear = false;  // scale quality on the surface path
SDL_Cursor* g_cursor = nullptr;  // ours, when one is set (SDL owns its default)
int g_windowed_w = 0, g_windowed_h = 0;  // a size asked for while full screen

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
  if (!sdl::SdlLoad()) return false;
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
    case SDLK_TAB: return VEL_FIELD_KEY_TAB;
    default: return 0;
  }
}

// Where the frame goes in a window (or renderer output) of w x h, in the aspect mode in force.
aspect::Dest DestIn(int w, int h) { return aspect::DestRect(VelCheckAspectMode(), w, h, g_tex_w, g_tex_h); }
aspect::Dest WindowDest() {
  int ww = 0, wh = 0;
  if (g_window) SDL_GetWindowSize(g_window, &ww, &wh);
  return DestIn(ww, wh);
}

// Text input is on only while a field has the keyboard; the input method's window follows
// the caret (re-placed whenever the caret, the field, the window or the aspect mode moved).
bool g_text_on = false;
uint32_t g_ime_serial = 0;
bool g_ime_moved = true;
int g_ime_mode = -1;

void TextInputFollow() {
  VelRect caret{};
  uint32_t serial = 0;
  const bool want = ui::FieldImeRect(&caret, &serial);
  if (!want) {
    if (g_text_on || SDL_IsTextInputActive()) SDL_StopTextInput();
    g_text_on = false;
    return;
  }
  const int mode = VelCheckAspectMode();
  if (g_window && (serial != g_ime_serial || g_ime_moved || mode != g_ime_mode || !g_text_on)) {
    const aspect::Dest d = WindowDest();
    int x0 = caret.left, y0 = caret.top, x1 = caret.right, y1 = caret.bottom;
    aspect::BaseToWindow(d, g_tex_w, g_tex_h, &x0, &y0);
    aspect::BaseToWindow(d, g_tex_w, g_tex_h, &x1, &y1);
    SDL_Rect r{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
    SDL_SetTextInputRect(&r);
    g_ime_serial = serial;
    g_ime_moved = false;
    g_ime_mode = mode;
  }
  if (!g_text_on) {
    SDL_StartTextInput();
    g_text_on = true;
  }
}

// Renderer names that draw on the CPU behind a GL front (Mesa's software rasterisers).
bool SoftwareGl() {
  using GetString = const unsigned char* (*)(unsigned int);
  auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get == nullptr) return false;
  const unsigned char* r = get(0x1F01);  // GL_RENDERER
  if (r == nullptr) return false;
  std::string name(reinterpret_cast<const char*>(r));
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "SWR"})
    if (name.find(soft) != std::string::npos) return true;
  return false;
}

// A render node or card of the kernel's DRM, or NVIDIA's own device.
bool GpuDevicePresent() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
    std::string n = e.path().filename().string();
    if (n.rfind("renderD", 0) == 0 || n.rfind("card", 0) == 0) return true;
  }
  return std::filesystem::exists("/dev/nvidia0", ec);
}

// An accelerated renderer with the streaming frame texture; false: present through the window
// surface instead (why goes to *why).
bool OpenRenderer(const VelInitParams& p, std::string* why) {
  // VEL_PRESENT=texture or =surface overrides the choice (measuring one path against the other).
  const char* force = std::getenv("VEL_PRESENT");
  bool force_texture = force && std::strcmp(force, "texture") == 0;
  const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if ((force && std::strcmp(force, "surface") == 0) ||
      (!force_texture && ((p.dwRenderFlags & 8) == 0 || (asked && SDL_strcasecmp(asked, "software") == 0)))) {
    *why = "software asked for";
    return false;
  }
  // No GPU device at all: a GL would be Mesa's software one, and only trying it would start
  // its threads and take its memory for good.
  if (!force_texture && !GpuDevicePresent()) {
    *why = "no GPU device";
    return false;
  }
  g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_ACCELERATED);
  if (!g_renderer) {
    *why = "no accelerated renderer";
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(g_renderer, &info);
  std::string name = info.name ? info.name : "?";
  bool soft = !force_texture && (!(info.flags & SDL_RENDERER_ACCELERATED) || name == "software" ||
                                 (name.rfind("opengl", 0) == 0 && SoftwareGl()));
  if (!soft) {
    g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, p.nScreenWidth,
                                  p.nScreenHeight);
    if (g_texture) {
      *why = name;
      return true;
    }
    *why = std::string("no frame texture: ") + SDL_GetError();
  } else {
    *why = "the renderer (" + name + ") draws on the CPU";
  }
  SDL_DestroyRenderer(g_renderer);
  g_renderer = nullptr;
  return false;
}

bool Init(const VelInitParams& p) {
  if (!VideoUp()) {
    std::fprintf(stderr, "vel: cannot open the display: %s\n", SDL_GetError());
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, (p.dwRenderFlags & 1) ? "linear" : "nearest");
  // A drag held outside the window goes on reporting (a slider knob reaches its ends).
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
  // The window surface must be plain memory, not SDL's texture stand-in (GL again).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  g_linear = (p.dwRenderFlags & 1) != 0;
  std::string title = platform::Cp932ToUtf8(p.szTitle);
  Uint32 flags = SDL_WINDOW_RESIZABLE | (p.bFullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  int w = p.nWindowWidth > 0 ? p.nWindowWidth : p.nScreenWidth;
  int h = p.nWindowHeight > 0 ? p.nWindowHeight : p.nScreenHeight;
  g_window = SDL_CreateWindow(title.c_str(), p.nWindowX, p.nWindowY, w, h, flags);
  if (!g_window) {
    std::fprintf(stderr, "vel: cannot create the window: %s\n", SDL_GetError());
    return false;
  }
  // SDL starts text input with its video on desktops without a screen keyboard; an input
  // method would then take keys meant for the game. A text field starts it while it needs it.
  SDL_StopTextInput();
  g_text_on = false;
  g_tex_w = p.nScreenWidth;
  g_tex_h = p.nScreenHeight;
  std::string why;
  if (OpenRenderer(p, &why)) {
    VelDebugPrintf(16, 0, "vel: presenting through the GPU renderer %s", why.c_str());
  } else if (SDL_GetWindowSurface(g_window) != nullptr) {
    // Without a GPU a GL renderer redraws the scaled frame on the CPU every frame; the
    // surface costs a copy of what changed.
    VelDebugPrintf(16, 0, "vel: presenting through the window surface (%s)", why.c_str());
  } else {
    std::fprintf(stderr, "vel: cannot present (%s; no window surface: %s)\n", why.c_str(), SDL_GetError());
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    return false;
  }
  g_fullscreen = p.bFullScreen != 0;
  InputFocusSet((SDL_GetWindowFlags(g_window) & SDL_WINDOW_INPUT_FOCUS) != 0);  // the events follow
  return true;
}

void Shutdown() {
  if (g_cursor) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(g_cursor);
    g_cursor = nullptr;
  }
  g_windowed_w = g_windowed_h = 0;
  ui::DebugViewsShutdown();
  if (g_texture) SDL_DestroyTexture(g_texture);
  if (g_renderer) SDL_DestroyRenderer(g_renderer);
  if (g_window) SDL_DestroyWindow(g_window);
  g_texture = nullptr;
  g_renderer = nullptr;
  g_window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

SDL_Rect ToSdl(const aspect::Dest& d) { return SDL_Rect{d.x, d.y, d.w, d.h}; }

// Window pixels to base-screen pixels.
void ToBase(int* x, int* y) {
  if (!g_window) return;
  aspect::WindowToBase(WindowDest(), g_tex_w, g_tex_h, x, y);
}

// A finger's window-relative position (0..1) in desktop pixels. Wayland does not tell a window
// where it is: the display's origin stands in for its position.
bool FingerToDesktop(float fx, float fy, double* x, double* y) {
  int wx = 0, wy = 0, ww = 0, wh = 0;
  if (!SdlClientRect(&wx, &wy, &ww, &wh)) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!g_fullscreen && driver != nullptr && std::strcmp(driver, "wayland") == 0) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(g_window)), &r) == 0) {
      wx = r.x;
      wy = r.y;
    }
  }
  *x = wx + double(fx) * ww;
  *y = wy + double(fy) * wh;
  return true;
}

void Pump(const InputSink& sink) {
  TextInputFollow();
  SDL_Event e;
  // One pump, then the queue: each SDL_PollEvent would ask the X server again.
  SDL_PumpEvents();
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
    if (ui::DebugViewsEvent(e)) {
      if (e.type == SDL_TEXTEDITING_EXT) SDL_free(e.editExt.text);
      continue;
    }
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
        if (k == SDLK_v && (e.key.keysym.mod & KMOD_CTRL) && (ui::FieldFocusActive() || ui::DialogActive())) {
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
      case SDL_MOUSEMOTION: {
        int x = e.motion.x, y = e.motion.y;
        ToBase(&x, &y);
        sink.mouse_move(x, y);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        int x = e.button.x, y = e.button.y;
        ToBase(&x, &y);
        sink.mouse_move(x, y);
        if (uint32_t b = MouseBit(e.button.button)) {
          if (e.type == SDL_MOUSEBUTTONDOWN)
            sink.key_down(b);
          else
            sink.key_up(b);
        }
        break;
      }
      case SDL_MOUSEWHEEL: {
        int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        sink.wheel(-y);  // SDL: positive = away from the user
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Only touch screens: a touchpad's fingers are not on the window.
        if (SDL_GetTouchDeviceType(e.tfinger.touchId) != SDL_TOUCH_DEVICE_DIRECT) break;
        double x = 0, y = 0;
        if (!FingerToDesktop(e.tfinger.x, e.tfinger.y, &x, &y)) break;
        const int action = e.type == SDL_FINGERDOWN ? VEL_FINGER_DOWN : e.type == SDL_FINGERUP ? VEL_FINGER_UP : VEL_FINGER_MOVE;
        sink.finger(action, static_cast<uint64_t>(e.tfinger.fingerId), x, y);
        break;
      }
      case SDL_WINDOWEVENT:
        // SDL quits by itself only when the last window closes: with debug views open, the
        // game window's close says it.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE && g_window && e.window.windowID == SDL_GetWindowID(g_window) &&
            ui::DebugViewsHaveWindows())
          sink.quit();
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) InputFocusSet(true);
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          InputFocusSet(false);
          // Keys held while the focus leaves would otherwise stay down.
          sink.key_up(0xFFFFFFFFu);
          sink.text_editing("", 0, 0);  // the input method drops its composition too
        } else if (e.window.event == SDL_WINDOWEVENT_LEAVE) {
          sink.mouse_leave();
        } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // Frames are presented only when something changed: the window needs one whole now.
          render::DirtyMarkScreen();
        }
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_MOVED)
          g_ime_moved = true;
        break;
      default:
        break;
    }
  }
  ui::DebugViewsTick();
}

// One event wait of at most `slack_ns` short of the deadline: false when less than that is
// left; else waits (rounded up to whole ms: at most a millisecond late, the clock stays
// exact) and pumps what came.
bool EventWait(int64_t deadline_ns, int64_t slack_ns, const InputSink& sink) {
  using namespace std::chrono;
  const int64_t now = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
  if (deadline_ns - now < slack_ns) return false;
  const int64_t ms = (deadline_ns - now + 999999) / 1000000;
  if (SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<int64_t>(ms, 1000))) == 1) Pump(sink);
  return true;
}

// Sleeps in the event wait until the deadline, taking in events as they come; the last
// 0.2 ms is slept by the loop.
void WaitUntil(int64_t deadline_ns, const InputSink& sink) {
  while (EventWait(deadline_ns, 200000, sink)) {
  }
}

// The idle sleep: one event wait up to the deadline; the first event ends it.
void IdleWait(int64_t deadline_ns, const InputSink& sink) { EventWait(deadline_ns, 1, sink); }

void PresentTexture(const uint32_t* xrgb, int w, const FrameRect* rects, int count) {
  if (count <= 0) {
    SDL_UpdateTexture(g_texture, nullptr, xrgb, w * 4);
  } else {
    for (int i = 0; i < count; ++i) {
      const FrameRect& r = rects[i];
      SDL_Rect sr{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0};
      SDL_UpdateTexture(g_texture, &sr, xrgb + static_cast<size_t>(r.y0) * w + r.x0, w * 4);
    }
  }
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(g_renderer, &ow, &oh) != 0) SDL_GetWindowSize(g_window, &ow, &oh);
  const SDL_Rect d = ToSdl(DestIn(ow, oh));
  SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_renderer);
  SDL_RenderCopy(g_renderer, g_texture, nullptr, &d);
  SDL_RenderPresent(g_renderer);
}

void PresentSurface(const uint32_t* xrgb, int w, int h, const FrameRect* rects, int count) {
  SDL_Surface* ws = SDL_GetWindowSurface(g_window);
  if (ws == nullptr) return;
  if (ws->w == w && ws->h == h) {
    // Same size: the changed boxes are copied (and converted if the window wants another
    // format), and only they are sent to the display.
    FrameRect all{0, 0, w, h};
    if (count <= 0) {
      rects = &all;
      count = 1;
    }
    std::vector<SDL_Rect> sent;
    sent.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      const FrameRect& r = rects[i];
      uint8_t* dst = static_cast<uint8_t*>(ws->pixels) + static_cast<size_t>(r.y0) * ws->pitch +
                     static_cast<size_t>(r.x0) * ws->format->BytesPerPixel;
      SDL_ConvertPixels(r.x1 - r.x0, r.y1 - r.y0, SDL_PIXELFORMAT_RGB888, xrgb + static_cast<size_t>(r.y0) * w + r.x0,
                        w * 4, ws->format->format, dst, ws->pitch);
      sent.push_back(SDL_Rect{r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0});
    }
    SDL_UpdateWindowSurfaceRects(g_window, sent.data(), static_cast<int>(sent.size()));
    return;
  }
  // Another size: the whole frame into its rectangle (cut by the window in mode 3).
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(xrgb), w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
  if (src == nullptr) return;
  SDL_Rect d = ToSdl(DestIn(ws->w, ws->h));
  const bool inside = d.x >= 0 && d.y >= 0 && d.x + d.w <= ws->w && d.y + d.h <= ws->h;
  SDL_FillRect(ws, nullptr, SDL_MapRGB(ws->format, 0, 0, 0));
  if (!(g_linear && inside && ws->format->format == SDL_PIXELFORMAT_RGB888 &&
        SDL_SoftStretchLinear(src, nullptr, ws, &d) == 0))
    SDL_BlitScaled(src, nullptr, ws, &d);
  SDL_FreeSurface(src);
  SDL_UpdateWindowSurface(g_window);
}

void PresentFrame(const uint32_t* xrgb, int w, int h, const FrameRect* rects, int count) {
  if (!g_window || w != g_tex_w || h != g_tex_h) return;
  if (g_renderer && g_texture)
    PresentTexture(xrgb, w, rects, count);
  else
    PresentSurface(xrgb, w, h, rects, count);
}

void SetFullscreen(bool on) {
  if (!g_window) return;
  SDL_SetWindowFullscreen(g_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  g_fullscreen = on;
  g_ime_moved = true;
  if (!on && g_windowed_w > 0) {
    // The size the game asked for while full screen.
    SDL_SetWindowSize(g_window, g_windowed_w, g_windowed_h);
    g_windowed_w = g_windowed_h = 0;
  }
  render::DirtyMarkScreen();
}

void SetWindowSize(int w, int h) {
  if (!g_window) return;
  if (g_fullscreen) {
    g_windowed_w = w;
    g_windowed_h = h;
    return;
  }
  SDL_SetWindowSize(g_window, w, h);
  g_ime_moved = true;
  render::DirtyMarkScreen();
}

bool SetCursor(int kind, const uint32_t* argb, int w, int h, int hot_x, int hot_y) {
  SDL_Cursor* c = nullptr;
  if (kind == kCursorImage) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (s == nullptr) return false;
    c = SDL_CreateColorCursor(s, hot_x, hot_y);  // SDL copies the pixels
    SDL_FreeSurface(s);
  } else {
    c = SDL_CreateSystemCursor(static_cast<SDL_SystemCursor>(kind));
  }
  if (c == nullptr) return false;
  SDL_SetCursor(c);
  if (g_cursor) SDL_FreeCursor(g_cursor);
  g_cursor = c;
  return true;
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

// Base-screen pixels to window pixels; only while the window has the focus, so a script never
// pulls the pointer out of another program.
void WarpCursor(int x, int y) {
  if (!g_window || !(SDL_GetWindowFlags(g_window) & SDL_WINDOW_INPUT_FOCUS)) return;
  int wx = x, wy = y;
  aspect::BaseToWindow(WindowDest(), g_tex_w, g_tex_h, &wx, &wy);
  SDL_WarpMouseInWindow(g_window, wx, wy);
}

const PresentDriver kSdl{"sdl",         Init,          Shutdown,  Pump,       PresentFrame,
                         SetFullscreen, SetTitle,      SetCursorVisible, GetWindowRect, SetVsync,
                         WarpCursor,    WaitUntil,     SetWindowSize,    SetCursor,
                         IdleWait};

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
