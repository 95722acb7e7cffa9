/*
 * Answers questions about network, memory and disk by fetching raw facts through a replaceable
 * table of functions and reducing them to a few figures. Each reader asks Source() for the current
 * table and lets Pick put the system's function in place of a null member. NetworkAlive passes its
 * list to NetworkClassify; MemoryStatusRead passes two /proc texts to MemoryStatus, which finds
 * its lines with KeyBytes. The table pointer g_source is the state they share.
 */
#include "platform/system_info.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/statvfs.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

std::atomic<const SystemInfoSource*> g_source{nullptr};

bool SystemInterfaces(std::vector<NetInterface>* out) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    // getifaddrs may give an entry without an address; it is listed with bAddress false, and
    // NetworkClassify skips it.
    const int family = i->ifa_addr != nullptr ? i->ifa_addr->sa_family : AF_UNSPEC;
    out->push_back(NetInterface{i->ifa_name != nullptr ? i->ifa_name : "", (i->ifa_flags & IFF_UP) != 0,
                                (i->ifa_flags & IFF_RUNNING) != 0, (i->ifa_flags & IFF_LOOPBACK) != 0,
                                family == AF_INET || family == AF_INET6});
  }
  freeifaddrs(list);
  return true;
}

bool SystemReadText(const char* path, std::string* out) {
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  std::fclose(f);
  return true;
}

bool SystemDisk(const std::string& native_path, DiskFigures* out) {
  struct statvfs st {};
  if (statvfs(native_path.c_str(), &st) != 0) return false;
  // statvfs counts blocks in f_frsize units; f_bsize stands in when that is 0.
  const uint64_t unit = st.f_frsize != 0 ? st.f_frsize : st.f_bsize;
  *out = DiskFigures{uint64_t(st.f_bavail) * unit, uint64_t(st.f_blocks) * unit, uint64_t(st.f_bfree) * unit};
  return true;
}

template <class F>
F Pick(F member, F fallback) {
  return member != nullptr ? member : fallback;
}

const SystemInfoSource& Source() {
  static const SystemInfoSource kSystem{SystemInterfaces, SystemReadText, SystemDisk};
  const SystemInfoSource* s = g_source.load(std::memory_order_acquire);
  return s != nullptr ? *s : kSystem;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The value of a "Key:   n kB" line in bytes; false when the key is missing or not a number.
bool KeyBytes(std::string_view text, std::string_view key, uint64_t* out) {
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // The colon must follow the key at once, so a longer name that merely begins with the key does
    // not match.
    if (!StartsWith(line, key) || line.size() <= key.size() || line[key.size()] != ':') continue;
    size_t i = key.size() + 1;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    uint64_t v = 0;
    size_t digits = 0;
    // "MemTotal:   16 kB" leaves v = 16 and digits = 2, then 16 * 1024 = 16384 bytes. "MemTotal:
    // x" leaves digits = 0 and fails.
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i, ++digits) {
      const uint64_t d = static_cast<uint64_t>(line[i] - '0');
      // At v = 1844674407370955161 a digit 5 still fits and gives exactly UINT64_MAX; a digit 6
      // lowers the bound to 1844674407370955160 and saturates.
      v = v > (UINT64_MAX - d) / 10 ? UINT64_MAX : v * 10 + d;  // saturates rather than wraps
    }
    if (digits == 0) return false;
    while (i < line.size() && line[i] == ' ') ++i;
    // The kernel writes kB (1024 bytes); a line without a unit is a plain count.
    if (line.substr(i, 2) == "kB") v = v > UINT64_MAX / 1024 ? UINT64_MAX : v * 1024;
    *out = v;
    return true;
  }
  return false;
}

}  // namespace

int NetworkClassify(const std::vector<NetInterface>& list) {
  int kinds = 0;
  for (const NetInterface& i : list) {
    if (!i.bUp || !i.bRunning || i.bLoopback || !i.bAddress) continue;
    kinds |= StartsWith(i.name, "ppp") || StartsWith(i.name, "wwan") ? kNetworkWan : kNetworkLan;
  }
  return kinds;
}

int NetworkAlive() {
  std::vector<NetInterface> list;
  if (!Pick(Source().interfaces, SystemInterfaces)(&list)) return 0;
  return NetworkClassify(list);
}

bool MemoryStatus(std::string_view meminfo, std::string_view self_status, MemoryFigures* out) {
  *out = MemoryFigures{};
  // MemTotal alone decides success. The later results can be ignored because KeyBytes writes
  // nothing when it fails, which leaves the zero set above.
  if (!KeyBytes(meminfo, "MemTotal", &out->qwTotal)) return false;
  KeyBytes(meminfo, "MemAvailable", &out->qwAvailable);
  KeyBytes(meminfo, "SwapTotal", &out->qwSwapTotal);
  KeyBytes(meminfo, "SwapFree", &out->qwSwapFree);
  KeyBytes(self_status, "VmSize", &out->qwVmSize);
  return true;
}

bool MemoryStatusRead(MemoryFigures* out) {
  auto read = Pick(Source().read_text, SystemReadText);
  std::string meminfo, status;
  if (!read("/proc/meminfo", &meminfo)) {
    *out = MemoryFigures{};
    return false;
  }
  // Optional: without this text qwVmSize stays 0 and the other figures still count.
  read("/proc/self/status", &status);
  return MemoryStatus(meminfo, status, out);
}

bool DiskSpace(const std::string& native_path, DiskFigures* out) {
  *out = DiskFigures{};
  if (Pick(Source().disk, SystemDisk)(native_path, out)) return true;
  *out = DiskFigures{};
  return false;
}

// Only the pointer is kept, so the table must live as long as it is set. Release pairs with the
// acquire in Source(), so a reader on another thread sees the table filled in.
void SystemInfoSourceSet(const SystemInfoSource* source) { g_source.store(source, std::memory_order_release); }

}  // namespace platform
