// Fuzz entry: arbitrary bytes as system.dat and as access.dat (the first byte chooses).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/engine_context.h"
#include "engine/startup/startup_globals.h"
#include "engine/system/system_data.h"
#include <vel/vel.h>
#include "platform/file_io.h"
#include "vel/headless/control.h"
#include "tests/fuzz/fuzz_folder.h"

namespace {
void Quiet(int, const char*, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string dir = [] {
    std::string d = fuzz_folder::Make("sorvane_fuzz_sys_");
    AdvStrCopy(SaveFolderPath, kAdvPathMax, d.c_str());
    VelHeadlessEnable(1);
    return d;
  }();
  VelHeadlessSetLogHook(Quiet, nullptr);
  bool access = size > 0 && (data[0] & 1);
  const uint8_t* body = size > 0 ? data + 1 : data;
  size_t n = size > 0 ? size - 1 : 0;
  platform::AtomicFileWrite(dir + (access ? "/access.dat" : "/system.dat"), body, n);
  auto* d = static_cast<RootTaskData*>(std::calloc(1, sizeof(RootTaskData)));
  AdvSystemFilesBind(&d->files);
  if (access) {
    AdvAccessDataLoad(d);
    AdvAccessNameEntry("X.PNG");
    AdvAccessDataSave(d);
  } else {
    // No data lists here: a damaged file leads to defaults that cannot be made, which is fine.
    AdvSystemDataLoad(d);
    AdvReadFlagSet(7);
    AdvAccessSet(3);
  }
  AdvSystemDataFree(d);
  AdvSystemFilesBind(nullptr);
  std::free(d);
  return 0;
}
