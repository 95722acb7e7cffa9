// libSDL2 opened by its soname and kept open.
#define VEL_SDL_NO_REDIRECT
#include "vel/sdl/sdl_lib.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <string>

namespace vel::sdl {

namespace {

SdlApi g_api;
// Set only once g_api is whole: the release store pairs with the acquire loads below, so a thread
// that reads true also sees the filled table.
std::atomic<bool> g_loaded{false};
std::string g_error = "SDL is not loaded";

bool LoadAll() {
  // A program that links SDL itself (the tests) gets that same copy back.
  void* h = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    const char* e = dlerror();
    g_error = std::string("cannot open libSDL2-2.0.so.0") + (e ? std::string(": ") + e : std::string());
    return false;
  }
  // Filled locally first, so a missing name leaves g_api with its null pointers rather than half a
  // table.
  SdlApi api;
// Each name serves as field and as symbol string; the first one missing ends the load.
#define VEL_SDL_RESOLVE(name)                                            \
  api.name = reinterpret_cast<decltype(api.name)>(dlsym(h, #name));     \
  if (api.name == nullptr) {                                             \
    g_error = "libSDL2 has no " #name;                                   \
    return false;                                                        \
  }
  VEL_SDL_FUNCTIONS(VEL_SDL_RESOLVE)
#undef VEL_SDL_RESOLVE
  g_api = api;
  return true;
}

}  // namespace

bool SdlLoad() {
  static std::once_flag once;
  // A failed load also uses up the flag, since the lambda returns normally: later calls return
  // false without trying again.
  std::call_once(once, [] {
    if (LoadAll()) g_loaded.store(true, std::memory_order_release);
  });
  return g_loaded.load(std::memory_order_acquire);
}

bool SdlLoaded() { return g_loaded.load(std::memory_order_acquire); }

const SdlApi& Sdl() { return g_api; }

Uint32 SdlWasInit(Uint32 flags) { return SdlLoaded() ? g_api.SDL_WasInit(flags) : 0; }

const char* SdlGetError() { return SdlLoaded() ? g_api.SDL_GetError() : g_error.c_str(); }

}  // namespace vel::sdl
