// Local wall-clock time. Headless runs may fix a start (VEL_LOCAL_TIME or the headless
// control) that then advances with the manual clock, so a scripted run sees the same day and
// hour every time.
#include <time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "vel/core/internal.h"
#include "vel/headless/control.h"

namespace vel {
namespace {

struct FixedStart {
  bool on = false;
  int64_t start_ms = 0;   // the fixed local time as milliseconds since 1970-01-01 00:00 (no zone)
  uint32_t clock_at = 0;  // the VEL clock when it was fixed
};

std::mutex g_local_mutex;
FixedStart g_fixed;

// Local fields as milliseconds since 1970 counted without a zone (timegm), and back: the fixed
// time advances by plain arithmetic, with no daylight-saving jumps.
bool ToMs(const VelLocalTime& t, int64_t* out) {
  if (t.nMonth < 1 || t.nMonth > 12 || t.nDay < 1 || t.nDay > 31 || t.nHour < 0 || t.nHour > 23 || t.nMinute < 0 ||
      t.nMinute > 59 || t.nSecond < 0 || t.nSecond > 59 || t.nMilliseconds < 0 || t.nMilliseconds > 999 ||
      t.nYear < 1601 || t.nYear > 30827)
    return false;
  struct tm tm {};
  tm.tm_year = t.nYear - 1900;
  tm.tm_mon = t.nMonth - 1;
  tm.tm_mday = t.nDay;
  tm.tm_hour = t.nHour;
  tm.tm_min = t.nMinute;
  tm.tm_sec = t.nSecond;
  time_t s = timegm(&tm);
  // timegm folds 31 April into 1 May: such a day does not exist.
  if (tm.tm_mday != t.nDay || tm.tm_mon != t.nMonth - 1) return false;
  *out = static_cast<int64_t>(s) * 1000 + t.nMilliseconds;
  return true;
}

void FromTm(const struct tm& tm, int ms, VelLocalTime* t) {
  t->nYear = tm.tm_year + 1900;
  t->nMonth = tm.tm_mon + 1;
  t->nDay = tm.tm_mday;
  t->nWeekDay = tm.tm_wday;
  t->nHour = tm.tm_hour;
  t->nMinute = tm.tm_min;
  t->nSecond = tm.tm_sec;
  t->nMilliseconds = ms;
}

void Fix(int64_t start_ms) {
  std::lock_guard<std::mutex> lock(g_local_mutex);
  g_fixed.on = true;
  g_fixed.start_ms = start_ms;
  g_fixed.clock_at = Clock().now();
}

}  // namespace

// "YYYY-MM-DDTHH:MM:SS" with an optional ".mmm" (1 to 3 digits).
bool LocalTimeParse(const char* text, VelLocalTime* out) {
  if (text == nullptr) return false;
  VelLocalTime t{};
  int used = 0;
  if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%n", &t.nYear, &t.nMonth, &t.nDay, &t.nHour, &t.nMinute, &t.nSecond,
                  &used) != 6 || used != 19)
    return false;
  const char* p = text + used;
  if (*p == '.') {
    int digits = 0, ms = 0;
    for (++p; *p >= '0' && *p <= '9' && digits < 3; ++p, ++digits) ms = ms * 10 + (*p - '0');
    if (digits == 0) return false;
    while (digits++ < 3) ms *= 10;
    t.nMilliseconds = ms;
  }
  if (*p != 0) return false;
  int64_t check;
  if (!ToMs(t, &check)) return false;
  *out = t;
  return true;
}

// The manual clock is set from `from` to `to`: a fixed local time stays where it was.
void LocalTimeRebase(uint32_t from, uint32_t to) {
  std::lock_guard<std::mutex> lock(g_local_mutex);
  if (g_fixed.on) g_fixed.clock_at += to - from;
}

// At VelInit of a headless run: VEL_LOCAL_TIME fixes the start; a bad value is reported and
// the real clock is used.
void LocalTimeInit() {
  const char* text = std::getenv("VEL_LOCAL_TIME");
  if (text == nullptr || *text == 0) return;
  VelLocalTime t{};
  int64_t ms = 0;
  if (!LocalTimeParse(text, &t) || !ToMs(t, &ms)) {
    VelDebugPrintf(16, 0, "VEL_LOCAL_TIME=%s is not YYYY-MM-DDTHH:MM:SS.mmm; the real clock is used", text);
    return;
  }
  Fix(ms);
}

}  // namespace vel

VEL_API void VelGetLocalTime(VelLocalTime* t) {
  if (t == nullptr) return;
  if (vel::HeadlessActive()) {
    std::unique_lock<std::mutex> lock(vel::g_local_mutex);
    if (vel::g_fixed.on) {
      const int64_t ms = vel::g_fixed.start_ms + static_cast<uint32_t>(vel::Clock().now() - vel::g_fixed.clock_at);
      lock.unlock();
      int64_t sec = ms / 1000, rest = ms % 1000;
      if (rest < 0) rest += 1000, --sec;  // before 1970
      time_t s = static_cast<time_t>(sec);
      struct tm tm {};
      gmtime_r(&s, &tm);
      vel::FromTm(tm, static_cast<int>(rest), t);
      return;
    }
  }
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  localtime_r(&ts.tv_sec, &tm);
  vel::FromTm(tm, static_cast<int>(ts.tv_nsec / 1000000), t);
}

VEL_API int VelHeadlessSetLocalTime(const VelLocalTime* t) {
  if (t == nullptr) {
    std::lock_guard<std::mutex> lock(vel::g_local_mutex);
    vel::g_fixed = {};
    return 1;
  }
  int64_t ms = 0;
  if (!vel::ToMs(*t, &ms)) return 0;
  vel::Fix(ms);
  return 1;
}
