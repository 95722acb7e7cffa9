// FFmpeg's libraries opened by their sonames (the majors we were built against), kept open.
#include "vel/video/ffmpeg_lib.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace vel::video {

namespace {

// Opens FFmpeg's shared libraries at run time and fills one table of function pointers, all or
// nothing. The first FfmpegLoad runs LoadAll; later calls repeat its result without trying again,
// with the reason for a failure kept in g_error. The table is written before g_loaded is set with
// release order, so a thread that has seen true may call through Ff() without a lock.
FfmpegApi g_api;
std::atomic<bool> g_loaded{false};
std::string g_error;

#define VEL_SONAME(lib, MAJOR) "lib" #lib ".so." AV_STRINGIFY(MAJOR)

bool LoadAll(std::string* error) {
  // Dependencies first, so each library finds what it needs already open.
  struct Lib {
    const char* name;
    const char* soname;
    void* handle;
  } libs[] = {
      {"avutil", VEL_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR), nullptr},
      {"swresample", VEL_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR), nullptr},
      {"swscale", VEL_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR), nullptr},
      {"avcodec", VEL_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR), nullptr},
      {"avformat", VEL_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR), nullptr},
  };
  for (Lib& l : libs) {
    // RTLD_NOW makes unresolved symbols fail here, where they can be reported, rather than at a
    // first call.
    l.handle = dlopen(l.soname, RTLD_NOW | RTLD_LOCAL);
    if (l.handle == nullptr) {
      const char* e = dlerror();
      *error = std::string("cannot open ") + l.soname + (e ? std::string(": ") + e : std::string());
      return false;
    }
  }
  auto handle_of = [&](const char* lib) -> void* {
    for (const Lib& l : libs)
      if (std::strcmp(l.name, lib) == 0) return l.handle;
    return nullptr;
  };
  // Filled locally and copied out only when every name is found, so a failed load leaves g_api all
  // null.
  FfmpegApi api;
#define VEL_FFMPEG_RESOLVE(lib, name)                                         \
  api.name = reinterpret_cast<decltype(&::name)>(dlsym(handle_of(#lib), #name)); \
  if (api.name == nullptr) {                                                  \
    *error = "FFmpeg has no " #name;                                          \
    return false;                                                             \
  }
  VEL_FFMPEG_FUNCTIONS(VEL_FFMPEG_RESOLVE)
#undef VEL_FFMPEG_RESOLVE
  g_api = api;
  return true;
}

}  // namespace

bool FfmpegLoad(std::string* why) {
  static std::once_flag once;
  // Threads that arrive during the first load wait here until it has finished.
  std::call_once(once, [] {
    if (LoadAll(&g_error)) g_loaded.store(true, std::memory_order_release);
  });
  if (g_loaded.load(std::memory_order_acquire)) return true;
  if (why) *why = "no FFmpeg (" + g_error + ")";
  return false;
}

bool FfmpegLoaded() { return g_loaded.load(std::memory_order_acquire); }

const FfmpegApi& Ff() { return g_api; }

}  // namespace vel::video
