// The debug log: level filter from VEL_LOG, CP932 converted to UTF-8 on output, to stderr.
//
// A script stuck in a loop that logs the same error line would otherwise spend its whole
// frame formatting, converting and printing millions of identical lines. So within one frame
// an error line (level 0) that comes again, word for word, from the same call is printed the
// first kRepeatShown times; later ones are only counted, and the frame's end prints one line
// saying how many were left out.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "vel/core/handle_table.h"
#include "vel/core/internal.h"
#include "vel/headless/control.h"

namespace vel {
namespace {

constexpr uint32_t kRepeatShown = 200;
constexpr size_t kRepeatSlots = 64;  // distinct lines counted per frame; more are just printed

struct RepeatSlot {
  const char* fmt = nullptr;  // the call's format: where the line comes from
  std::string line;
  uint32_t count = 0;  // this frame
};

struct LogState {
  std::mutex mutex;
  LogHook hook = nullptr;
  void* hook_user = nullptr;
  RepeatSlot repeats[kRepeatSlots];
  size_t repeats_used = 0;
};

std::atomic<bool> g_quiet{false};
// The debug views' text feed: set only while a text view exists, so other runs pay one load.
std::atomic<LogHook> g_view_feed{nullptr};
void ExitReport();

// Never destroyed: code that logs while the program's statics are torn down still finds it.
LogState& Log() {
  static LogState* state = [] {
    auto* s = new LogState;
    std::atexit(ExitReport);
    return s;
  }();
  return *state;
}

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

void Print(int level, const char* line) {
  if (g_quiet.load(std::memory_order_relaxed) || !LevelEnabled(level)) return;
  std::string utf8 = platform::Cp932ToUtf8(line);
  std::lock_guard<std::mutex> lock(Log().mutex);
  std::fprintf(stderr, "[vel %2d] %s\n", level, utf8.c_str());
}

// Counts the line; true when it is to be printed. Caller holds the mutex.
bool RepeatAllow(const char* fmt, const char* line) {
  size_t start = (reinterpret_cast<uintptr_t>(fmt) >> 3) % kRepeatSlots;
  for (size_t k = 0; k < kRepeatSlots; ++k) {
    RepeatSlot& s = Log().repeats[(start + k) % kRepeatSlots];
    if (s.fmt == nullptr) {
      s.fmt = fmt;
      s.line = line;
      s.count = 1;
      ++Log().repeats_used;
      return true;
    }
    if (s.fmt == fmt && s.line == line) return ++s.count <= kRepeatShown;
  }
  return true;  // table full: this frame has many different lines, none of them counted
}

// The summaries of the lines left out since the last call; the counts start again.
std::vector<std::string> RepeatsTake() {
  std::vector<std::string> out;
  std::lock_guard<std::mutex> lock(Log().mutex);
  if (Log().repeats_used == 0) return out;
  for (RepeatSlot& s : Log().repeats) {
    if (s.fmt != nullptr && s.count > kRepeatShown) {
      char tail[64];
      // "\x81\x63" is the CP932 ellipsis: log lines are CP932 like everything the engine logs.
      std::snprintf(tail, sizeof tail, " \x81\x63 repeated %u times", s.count - kRepeatShown);
      out.push_back(s.line + tail);
    }
    s = RepeatSlot{};
  }
  Log().repeats_used = 0;
  return out;
}

void Emit(int level, const char* fmt, const char* line) {
  LogHook hook;
  void* user;
  {
    std::lock_guard<std::mutex> lock(Log().mutex);
    if (level == 0 && fmt != nullptr && !RepeatAllow(fmt, line)) return;
    hook = Log().hook;
    user = Log().hook_user;
  }
  if (hook) hook(level, line, user);
  if (LogHook feed = g_view_feed.load(std::memory_order_acquire)) feed(level, line, nullptr);
  InputReplayLogLine(line);
  Print(level, line);
}

void RepeatsReport() {
  for (const std::string& s : RepeatsTake()) Emit(0, nullptr, s.c_str());
}

// Lines left out after the last frame (an uninit that kept logging) still get their summary,
// on stderr only: whoever set a hook may be gone by now.
void ExitReport() {
  std::vector<std::string> lines = RepeatsTake();
  if (g_quiet.load() || !LevelEnabled(0)) return;
  for (const std::string& line : lines)
    std::fprintf(stderr, "[vel  0] %s\n", platform::Cp932ToUtf8(line.c_str()).c_str());
}

}  // namespace

void SetLogHook(LogHook hook, void* user) {
  // What the old hook's lines left out is reported to it, not to the next one.
  RepeatsReport();
  std::lock_guard<std::mutex> lock(Log().mutex);
  Log().hook = hook;
  Log().hook_user = user;
}

void SetLogViewFeed(LogHook feed) { g_view_feed.store(feed, std::memory_order_release); }

void LogFrameEnd() { RepeatsReport(); }

}  // namespace vel

VEL_API void VelDebugVPrintf(int level, uint32_t channel, const char* fmt, va_list ap) {
  (void)channel;
  if (fmt == nullptr) fmt = "";
  // A format without conversions is its own line: a repeated one costs no formatting.
  if (std::strchr(fmt, '%') == nullptr) {
    vel::Emit(level, fmt, fmt);
    return;
  }
  char buf[2048];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  vel::Emit(level, fmt, buf);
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

namespace {
// -1: not read yet from VEL_DEBUG; tests may set it through VelHeadlessSetDebug.
std::atomic<int> g_debug_run{-1};
}  // namespace

VEL_API int VelDebugIs() {
  int debug = g_debug_run.load(std::memory_order_relaxed);
  if (debug < 0) {
    const char* s = std::getenv("VEL_DEBUG");
    debug = s != nullptr && *s != 0 && *s != '0';
    g_debug_run.store(debug, std::memory_order_relaxed);
  }
  return debug;
}

VEL_API void VelHeadlessSetDebug(int on) { g_debug_run.store(on < 0 ? -1 : on != 0, std::memory_order_relaxed); }

VEL_API int VelDebugLevelIs(int level) { return vel::LevelEnabled(level) ? 1 : 0; }

VEL_API void VelHeadlessSetLogQuiet(int on) { vel::g_quiet.store(on != 0); }
