// Facts about the machine the scripts may ask for: network interfaces, memory, disk space.
// The parsers are pure; the readers go through a source that tests can replace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One interface address as getifaddrs lists it (an interface may appear once per address).
struct NetInterface {
  std::string name;
  bool bUp;
  bool bRunning;
  bool bLoopback;
  bool bAddress;  // an IPv4 or IPv6 address
};

enum : int { kNetworkLan = 1, kNetworkWan = 2 };

// The kinds of network present: an interface counts when it is up and running, is not the
// loopback and has an address; "ppp*" and "wwan*" are wide-area (2), the rest local (1). Both
// kinds give 3; none gives 0.
int NetworkClassify(const std::vector<NetInterface>& list);
// NetworkClassify over the system's interfaces.
int NetworkAlive();

// Memory figures in bytes, as /proc/meminfo and /proc/self/status give them.
struct MemoryFigures {
  uint64_t qwTotal;      // MemTotal
  uint64_t qwAvailable;  // MemAvailable
  uint64_t qwSwapTotal;
  uint64_t qwSwapFree;
  uint64_t qwVmSize;     // this process's address space in use
};
// Reads the figures out of the two texts ("Key:   n kB" lines; missing keys stay 0). false when
// meminfo has no MemTotal.
bool MemoryStatus(std::string_view meminfo, std::string_view self_status, MemoryFigures* out);
// MemoryStatus over the system's files. false when they cannot be read.
bool MemoryStatusRead(MemoryFigures* out);

// Disk figures in bytes of the volume holding a folder.
struct DiskFigures {
  uint64_t qwAvailable;  // free to an unprivileged caller (f_bavail)
  uint64_t qwTotal;      // f_blocks
  uint64_t qwFree;       // f_bfree
};
// false (out zeroed) when the folder cannot be queried.
bool DiskSpace(const std::string& native_path, DiskFigures* out);

// Where the readers get their facts; each null member means the system's own.
struct SystemInfoSource {
  bool (*interfaces)(std::vector<NetInterface>* out);
  bool (*read_text)(const char* path, std::string* out);  // /proc files
  bool (*disk)(const std::string& native_path, DiskFigures* out);
};
// Replaces the source (tests); nullptr goes back to the system.
void SystemInfoSourceSet(const SystemInfoSource* source);

}  // namespace platform
