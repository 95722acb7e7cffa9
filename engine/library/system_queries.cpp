// Queries of the machine the game runs on: network, touch, the display adapters, memory, disk
// space and the operating-system version; and the window title.
#include <algorithm>
#include <cstdint>

#include "engine/engine_context.h"
#include "engine/library/platform_query_commands.h"
#include "engine/script/interpreter.h"
#include "engine/startup/startup_globals.h"
#include "engine/strings/string_args.h"
#include "platform/native_path.h"
#include "platform/system_info.h"
#include <vel/vel.h>

// Linux has no counterpart of these fields, and kernel numbers (5.x, 6.1) would read as old
// Windows versions to a script that tests them. So the answer is what the version query gives
// a program without a manifest on any current Windows (it reports 6.2 from Windows 8 on).
const uint32_t OsVersionTable[kOsVersionFields] = {
    6,      // 0 major version
    2,      // 1 minor version
    9200,   // 2 build number
    2,      // 3 platform id (NT)
    0,      // 4 service-pack major
    0,      // 5 service-pack minor
    0x100,  // 6 suite mask (single user)
    1,      // 7 product type (workstation)
    0x30,   // 8 product (Professional)
};

namespace {

constexpr uint32_t kKeepTitle = 0x0FFFFFFF;
constexpr size_t kTitleRead = 260;
constexpr uint64_t kUserAddressSpace = uint64_t(1) << 47;  // x86-64 user space

void Result(EngineContext* ctx, uint32_t value) { AdvResultSet(ctx, static_cast<int32_t>(value)); }

// A 64-bit figure in MB: the low word is the result, the high word goes to TempMemory[high]
// unless high is -1.
void FigureSet(EngineContext* ctx, uint64_t bytes, int32_t high, const char* command) {
  const uint64_t mb = bytes >> 20;
  Result(ctx, static_cast<uint32_t>(mb));
  AdvTempMemoryWrite(ctx, high, static_cast<int32_t>(static_cast<uint32_t>(mb >> 32)), command);
}

}  // namespace

int AdvCmdIsNetwork(EngineContext* ctx) {
  AdvResultSet(ctx, 0);
  switch (platform::NetworkAlive()) {
    case 0:
      VelDebugPrintf(10, 0, "is_network Network is not alive.");
      break;
    case platform::kNetworkLan:
      AdvResultSet(ctx, 1);
      VelDebugPrintf(10, 0, "is_network NETWORK_ALIVE_LAN");
      break;
    case platform::kNetworkWan:
      AdvResultSet(ctx, 2);
      VelDebugPrintf(10, 0, "is_network NETWORK_ALIVE_WAN");
      break;
    default:  // both kinds at once
      VelDebugPrintf(10, 0, "is_network Function succeeded, but dwFlags is unknown value.");
      break;
  }
  return 1;
}

int AdvCmdIsTouch(EngineContext* ctx) {
  AdvResultSet(ctx, 0);
  // A device the system lists is taken as ready: there is no separate readiness to ask for.
  if (VelTouchDeviceCount() == 0) {
    VelDebugPrintf(10, 0, "is_touch Touch is not alive.");
    return 1;
  }
  AdvResultSet(ctx, VelIsTouch());
  return 1;
}

int AdvCmdTouchEnable(EngineContext* ctx) {
  VelTouchEnable(AdvStackPop(ctx) != 0 ? 1 : 0);
  return 1;
}

int AdvCmdTouchMode(EngineContext* ctx) {
  VelTouchMode(AdvStackPop(ctx) != 0 ? 1 : 0);
  return 1;
}

int AdvCmdIsTouchMode(EngineContext* ctx) {
  AdvResultSet(ctx, VelIsTouchMode());
  return 1;
}

int AdvCmdSetPow(EngineContext* ctx) {
  VelSetPow(static_cast<uint8_t>(AdvStackPop(ctx) & 0xFF));
  return 1;
}

int AdvCmdSetWindowTitle(EngineContext* ctx) {
  const uint32_t title = string_args::Pop(ctx);
  if (title != kKeepTitle) {
    string_args::TextBuffer<kTitleRead> buf;
    VelWindowSetTitle(string_args::Text(ctx, title, buf));
  }
  // The title shows before the script goes on (next frame); pc is not rewound.
  ctx->script.runner.bYield = 1;
  return 1;
}

int AdvCmdIs3d(EngineContext* ctx) {
  AdvResultSet(ctx, Vel3DIs());
  return 1;
}

// The three 3D words read places in the closed runtime's device record that mean nothing in
// ours: with no device parameters to report, they answer 0 as without a 3D device.
int AdvCmdGet3dParamA(EngineContext* ctx) {
  AdvResultSet(ctx, 0);
  return 1;
}

int AdvCmdGet3dParamB(EngineContext* ctx) {
  AdvResultSet(ctx, 0);
  return 1;
}

int AdvCmdGet3dFlag(EngineContext* ctx) {
  AdvResultSet(ctx, 0);
  return 1;
}

int AdvCmdGetAdapterInfo(EngineContext* ctx) {
  const int32_t selector = AdvStackPop(ctx);
  const int32_t adapter = AdvStackPop(ctx);
  uint32_t value = 0;
  if (Vel3DIs()) {
    if (selector == 0) {
      value = static_cast<uint32_t>(VelMonitorCount());
    } else if (selector >= 1 && selector <= 3) {
      int w = 0, h = 0, hz = 0;
      // An adapter outside the monitors answers 0 rather than another monitor's figures.
      if (VelMonitorMode(adapter, &w, &h, &hz)) value = static_cast<uint32_t>(selector == 1 ? w : selector == 2 ? h : hz);
    }
  }
  Result(ctx, value);
  return 1;
}

int AdvCmdGetTextureMemory(EngineContext* ctx) {
  // Textures live in RAM: the free figure is the memory still available.
  Result(ctx, Vel3DIs() ? static_cast<uint32_t>(VelTextureMemoryGet() >> 20) : 0u);
  return 1;
}

int AdvCmdGetMemoryStatus(EngineContext* ctx) {
  const int32_t selector = AdvStackPop(ctx);
  const int32_t high = AdvStackPop(ctx);
  platform::MemoryFigures m{};
  uint64_t v = 0;
  if (platform::MemoryStatusRead(&m)) {
    switch (selector) {
      case 0: v = m.qwTotal != 0 ? 100 * (m.qwTotal - std::min(m.qwAvailable, m.qwTotal)) / m.qwTotal : 0; break;
      case 1: v = m.qwTotal; break;
      case 2: v = m.qwAvailable; break;
      case 3: v = m.qwTotal + m.qwSwapTotal; break;
      case 4: v = m.qwAvailable + m.qwSwapFree; break;
      case 5: v = kUserAddressSpace; break;
      case 6: v = kUserAddressSpace - std::min(m.qwVmSize, kUserAddressSpace); break;
      default: v = 0; break;  // 7, available extended virtual, has no counterpart
    }
  }
  FigureSet(ctx, v, high, "get_memory_status");
  return 1;
}

int AdvCmdGetDiskSpace(EngineContext* ctx) {
  const int32_t selector = AdvStackPop(ctx);
  const int32_t high = AdvStackPop(ctx);
  platform::DiskFigures d{};
  if (!platform::DiskSpace(platform::NativePathFromCp932(SaveFolderPath), &d))
    VelDebugPrintf(10, 0, "get_disk_space : the save folder [%s] cannot be queried", SaveFolderPath);
  const uint64_t v = selector == 0 ? d.qwAvailable : selector == 1 ? d.qwTotal : selector == 2 ? d.qwFree : 0;
  FigureSet(ctx, v, high, "get_disk_space");
  return 1;
}

int AdvCmdGetOsVersion(EngineContext* ctx) {
  const int32_t selector = AdvStackPop(ctx);
  Result(ctx, selector >= 0 && selector < kOsVersionFields ? OsVersionTable[selector] : 0u);
  return 1;
}
