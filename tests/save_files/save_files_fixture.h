// Save-file tests: the save-point engine of save_fixture.h with the save folder in a fresh
// temporary folder, a recorded message box and file-call failures on request.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/system/system_data.h"
#include "platform/file_io.h"
#include "save/save_commands.h"
#include "save/save_file.h"
#include "tests/save_points/save_fixture.h"
#include "vel/ui/ui_control.h"

namespace save_files_test {

inline std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(f.tellg()));
  f.seekg(0);
  f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(f.gcount()));
  return bytes;
}
inline void FilePut(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }
inline int64_t MtimeNs(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}
// Sets the file's times to a fixed moment long ago.
inline void MakeOld(const std::string& path) {
  const struct timespec t[2] = {{978307200, 123456789}, {978307200, 123456789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), t, 0), 0);
}

class SaveFileTest : public save_test::SaveTest {
 public:
  void SetUp() override {
    SaveTest::SetUp();
    dir_ = sorvane_test::MakeTempDir("save_files");
    ASSERT_TRUE(AdvStrCopy(SaveFolderPath, kAdvPathMax, dir_.c_str()));
    AdvStrCopy(VersionInfoStrings.szProductName, kAdvPathMax, "sorvane test");
    root_->settings.nNewestSaveSlot = -1;
    boxes_.clear();
    VelHeadlessSetBoxHook(&SaveFileTest::BoxHook, this);
  }
  void TearDown() override {
    platform::FileIoSeamSet(nullptr);
    VelHeadlessSetBoxHook(nullptr, nullptr);
    SaveFolderPath[0] = 0;
    SaveTest::TearDown();
  }

  std::string Slot(int slot) const {
    char name[32];
    std::snprintf(name, sizeof name, "/save%03d.dat", slot);
    return dir_ + name;
  }
  // Names in the save folder, sorted.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
      ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Runs a handler with its arguments (in pop order); the value it wrote to the result.
  int32_t Cmd(int (*handler)(EngineContext*), std::vector<int32_t> args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) AdvStackPush(ctx_, *it);
    ctx_->script.nResultIndex = 5;
    ctx_->script.RegisterFile[5] = 0x7E7E7E7E;
    EXPECT_EQ(handler(ctx_), 1);
    return ctx_->script.RegisterFile[5];
  }
  int32_t Newest() const { return root_->settings.nNewestSaveSlot; }

  static void BoxHook(const char* caption, const char* text, int, void* user) {
    static_cast<SaveFileTest*>(user)->boxes_.push_back(std::string(caption) + "|" + text);
  }

  std::string dir_;
  std::vector<std::string> boxes_;  // "caption|text", UTF-8
};

// A script whose save point at `saved` holds user[0] = 11; the game then sets user[0] = 22
// and ends at `later`, a second save point with user[0] = 33 (taken when `second` is set).
inline const char* kTwoPointScript = R"(
.start main
main:
    call set_load_after_process(-1)
    mov user[r0], 11
    mov r6, 509
    mov sys[r6], 5
    call save_point(0)
saved:
    mov user[r0], 22
    mov sys[r6], 6
    if_not_goto done, temp[r0]
    mov user[r0], 33
    call save_point(0)
later:
    mov user[r0], 44
done:
)";

}  // namespace save_files_test
