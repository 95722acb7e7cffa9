// The debug log: level filter from VEL_LOG, CP932 converted to UTF-8 on output, to stderr.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/cp932.h"
#include "vel/core/handle_table.h"
#include "vel/core/internal.h"

namespace vel {
namespace {

std::mutex g_log_mutex;
LogHook g_hook = nullptr;
void* g_hook_user = nullptr;

// -1: not read yet. VEL_LOG=N prints levels 0..N; unset prints levels 0 and 16 only.
int LogThreshold() {
  static int threshold = [] {
    const char* s = std::getenv("VEL_LOG");
    if (s == nullptr || *s == 0) return -1;
    return std::atoi(s);
  }();
  return threshold;
}

bool LevelEnabled(int level) {
  int t = LogThreshold();
  if (t < 0) return level == 0 || level == 16;
  return level <= t;
}

void Emit(int level, const char* line) {
  LogHook hook;
  void* user;
  {
    std::lock_guard<std::mutex> lock(g_log_mutex);
    hook = g_hook;
    user = g_hook_user;
  }
  if (hook) hook(level, line, user);
  if (!LevelEnabled(level)) return;
  std::string utf8 = platform::Cp932ToUtf8(line);
  std::lock_guard<std::mutex> lock(g_log_mutex);
  std::fprintf(stderr, "[vel %2d] %s\n", level, utf8.c_str());
}

}  // namespace

void SetLogHook(LogHook hook, void* user) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  g_hook = hook;
  g_hook_user = user;
}

}  // namespace vel

VEL_API void VelDebugVPrintf(int level, uint32_t channel, const char* fmt, va_list ap) {
  (void)channel;
  char buf[2048];
  std::vsnprintf(buf, sizeof buf, fmt ? fmt : "", ap);
  vel::Emit(level, buf);
}

VEL_API void VelDebugPrintf(int level, uint32_t channel, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  VelDebugVPrintf(level, channel, fmt, ap);
  va_end(ap);
}

VEL_API void VelErrorLogPrintf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  VelDebugVPrintf(0, 0, fmt, ap);
  va_end(ap);
}

VEL_API int VelDebugIs() {
  static int debug = [] {
    const char* s = std::getenv("VEL_DEBUG");
    return s != nullptr && *s != 0 && *s != '0';
  }();
  return debug;
}

VEL_API int VelDebugLevelIs(int level) { return vel::LevelEnabled(level) ? 1 : 0; }
