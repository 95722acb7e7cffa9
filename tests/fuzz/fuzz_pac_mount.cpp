// Fuzz entry for the archive path a game takes: the bytes are written as a .pac beside the
// program, mounted through VelSystemPathSet and every name they list is opened and read
// through VelFileCreate, with the inflate limit of a real open. An open may cost about what
// the archive's bytes can inflate to, never what an entry merely claims.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <vel/file.h>
#include <vel/vel.h>
#include "tests/fuzz/alloc_watch.h"
#include "tests/fuzz/fuzz_folder.h"
#include "vel/file/file_control.h"
#include "vel/headless/control.h"

namespace {

void Quiet(int, const char*, void*) {}

void AddName(const char* name, void* ctx) { static_cast<std::vector<std::string>*>(ctx)->push_back(name); }

void ReadThrough(const std::string& name) {
  VelFileEntry e{};
  int h = VelFileCreate(name.c_str(), &e);
  if (h < 0) return;
  char buf[4096];
  while (VelFileRead(h, buf, sizeof buf) > 0) {
  }
  // Back into the middle, as the voice reader does.
  VelFileSeek(h, e.dwSize / 2);
  VelFileRead(h, buf, sizeof buf);
  VelFileClose(h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    std::string d = fuzz_folder::Make("sorvane_fuzz_pac_");
    VelHeadlessEnable(1);
    VelFileSetProgramFolder(d.c_str());
    return d;
  }();
  VelHeadlessSetLogHook(Quiet, nullptr);
  FILE* f = std::fopen((dir + "/fz.pac").c_str(), "wb");
  if (f == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);

  std::vector<std::string> names;
  VelFilePacNames(data, size, &AddName, &names);
  fuzz_alloc::Arm();
  VelSystemPathClear();
  if (VelSystemPathSet("fz") == 1) {
    for (const std::string& n : names) ReadThrough(n);
    void* all = nullptr;
    uint32_t got = 0;
    if (!names.empty() && VelFileReadAll(names.front().c_str(), &all, &got)) VelMemoryFree(all);
  }
  VelSystemPathClear();
  // The index (at most the input), and an inflate buffer at most twice what a deflate stream
  // of the input's size can give.
  fuzz_alloc::CheckAtMost(4 * size + 2 * (1032 * size + 1024) + (1u << 20), "fuzz_pac_mount", size);
  return 0;
}
