/*
 * Cuts tokens, fields and lines out of CP932 text, strips bytes from buffers, reads decimal and
 * hex numbers, tells files from folders and looks up monitors. The token and field splitters step
 * over a high byte together with the byte after it, so a trail byte that equals a separator does
 * not end the piece. The text functions keep no state between calls. The monitor search keeps its
 * progress in the MonitorQuery that MonitorEnumerate hands to MonitorEnumProc for one display
 * after another.
 */
#include "engine/util/sjis_string.h"

#include <cstring>
#include <string>

#include "platform/native_path.h"
#include "platform/file_io.h"

namespace {
bool InSet(unsigned char c, const char* set) {
  for (const char* p = set; *p; ++p)
    if (static_cast<unsigned char>(*p) == c) return true;
  return false;
}
}  // namespace

int TokenGet(char* dst, size_t dst_size, const char* src, const char* set, int limit) {
  if (dst_size > 0) dst[0] = 0;
  if (src == nullptr || *src == 0) return 1;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
  int count = 0;
  size_t out = 0;
  for (;;) {
    unsigned char c = *p;
    if (c < 0x80 && InSet(c, set)) return count + 1;
    int n = (IsSjisHighByte(c) && p[1] != 0) ? 2 : 1;  // a lead byte never swallows the NUL
    // Leaves room for the NUL and never splits a pair: with dst_size 4 and two bytes copied, a
    // single byte still fits but a pair does not.
    if (out + n >= dst_size) return count + 1;           // destination full
    for (int i = 0; i < n; ++i) dst[out++] = static_cast<char>(p[i]);
    dst[out] = 0;
    p += n;
    count += n;
    // Tested after the copy, so a token can pass the limit: with limit 3 it ends at 4 bytes, or at
    // 5 when the last character is a pair.
    if (count > limit) return count + 1;
    // Here the result counts the NUL as well, so src + result lies beyond the string. Callers must
    // look at src[result - 1] before reading on.
    if (*p == 0) return count + 1;
  }
}

// Skips n separators, then copies up to the next one. For "a,,c" field 1 gives 1 (empty), field 2
// gives 2 and field 3 gives 0.
int FieldGet(char* dst, size_t dst_size, const char* src, int n, char separator) {
  if (dst_size > 0) dst[0] = 0;
  if (src == nullptr) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src);
  const unsigned char sep = static_cast<unsigned char>(separator);
  if (n > 0) {
    if (*p == 0) return 0;
    int seen = 0;
    while (*p) {
      if (IsSjisHighByte(*p) && p[1] != 0) {
        p += 2;
        continue;
      }
      if (*p++ == sep && ++seen == n) break;
    }
    if (seen < n) return 0;
  }
  if (*p == 0) return 1;
  size_t out = 0;
  while (*p && *p != sep) {
    size_t len = (IsSjisHighByte(*p) && p[1] != 0) ? 2 : 1;
    if (out + len < dst_size) {
      std::memcpy(dst + out, p, len);
      out += len;
      dst[out] = 0;
    }
    p += len;
  }
  return static_cast<int>(out) + 1;
}

// "ab\r\ncd" gives 4. A last line without a line end gives its bare length, so 0 means the text is
// used up.
int LineLengthGet(const char* p) {
  int n = 0;
  if (p == nullptr) return 0;
  for (; p[n]; ++n) {
    if (p[n] == '\r') return n + (p[n + 1] == '\n' ? 2 : 1);
    if (p[n] == '\n') return n + 1;
  }
  return n;
}

int StringStrip(char* s, size_t buf_size, const char* set, size_t length, size_t set_size) {
  constexpr size_t kWork = 260;
  if (s == nullptr || buf_size == 0) return 0;
  size_t area = buf_size < kWork ? buf_size : kWork;
  char copy[kWork];
  // Reads the whole area whatever length says, so s must really have buf_size bytes.
  std::memcpy(copy, s, area);
  std::memset(s, 0, area);
  size_t n = length < area ? length : area;
  size_t out = 0;
  for (size_t i = 0; i < n; ++i) {
    bool drop = false;
    for (size_t k = 0; k < set_size; ++k) drop = drop || copy[i] == set[k];
    if (!drop && out + 1 < area) s[out++] = copy[i];
  }
  return static_cast<int>(out);
}

int32_t DecimalParse(const char* s, int* digits) {
  int d = 0;
  // Unsigned, so that too many digits wrap instead of overflowing: "4294967297" gives 1.
  uint32_t v = 0;
  bool negative = false;
  if (s != nullptr) {
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    for (; *s >= '0' && *s <= '9'; ++s, ++d) v = v * 10u + static_cast<uint32_t>(*s - '0');
  }
  if (digits) *digits = d;
  if (negative) v = 0u - v;
  return static_cast<int32_t>(v);
}

uint32_t HexParse(const char* s, int* used) {
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
  auto accepted = [](unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == 'x'; };
  int len = 0;
  if (s != nullptr)
    while (accepted(lower(static_cast<unsigned char>(s[len])))) ++len;
  if (used) *used = len;
  uint32_t v = 0;
  unsigned shift = 0;
  // Works from the right: "0x1F" adds 15, then 1 << 4, and stops at the x with 31.
  for (int i = len - 1; i >= 0; --i) {
    unsigned char c = lower(static_cast<unsigned char>(s[i]));
    if (c == 'x') break;
    uint32_t digit = c <= '9' ? static_cast<uint32_t>(c - '0') : static_cast<uint32_t>(c - 'a' + 10);
    // Shifting a 32-bit value by 32 or more is undefined, so digits beyond the eighth are passed
    // over.
    if (shift < 32) v |= digit << shift;
    shift += 4;
  }
  return v;
}

int PathExists(const char* path) {
  if (path == nullptr || *path == 0) return 0;
  std::string native = platform::NativePathFromCp932(path);
  if (platform::FolderExists(native)) return 2;
  return platform::PathIsPresent(native) ? 1 : 0;
}

bool MonitorEnumProc(uint32_t id, const VelRect& rc, MonitorQuery* q) {
  if (q->dwMode == kMonitorFindByHandle) {
    q->nIndex = static_cast<int32_t>(static_cast<uint32_t>(q->nIndex) + 1u);
    if (q->hMonitor == id) {
      q->rcMonitor = rc;
      return false;
    }
    return true;
  }
  // Counts down to the wanted monitor: from 1, the first display gives 0 and the second gives -1,
  // which is the match.
  q->nIndex = static_cast<int32_t>(static_cast<uint32_t>(q->nIndex) - 1u);
  if (q->nIndex < 0) {
    q->rcMonitor = rc;
    q->hMonitor = id;
    q->nIndex = static_cast<int32_t>(q->dwMode & 0xFFFF);
    return false;
  }
  return true;
}

void MonitorEnumerate(MonitorQuery* q) {
  int count = VelMonitorCount();
  for (int i = 0; i < count; ++i) {
    VelRect rc{};
    // A display without a rectangle is skipped and does not count as a step.
    if (!VelMonitorRect(i, &rc)) continue;
    if (!MonitorEnumProc(static_cast<uint32_t>(i) + 1u, rc, q)) return;
  }
}
