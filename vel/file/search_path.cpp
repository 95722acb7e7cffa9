// Search locations: the loose data folder, then the mounted .pac archives in the order they
// were set, then the program folder itself (where the archives live).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

#include <vel/core.h>
#include <vel/file.h>
#include "platform/cp932.h"
#include "platform/file_io.h"
#include "platform/native_path.h"
#include "vel/file/file_control.h"
#include "vel/file/file_name.h"
#include "vel/file/file_state.h"
#include "vel/file/folder_index.h"

namespace vel::file {
namespace {

struct Location {
  std::string key;          // NameKey of the name it was set with
  std::string loose_folder;  // the data folder (native), or empty for an archive
  std::shared_ptr<const MountedPac> pac;
};

struct State {
  std::mutex m;
  bool folder_set = false;
  std::string program_folder;  // native, no trailing '/' (except the root itself)
  std::vector<Location> locations;
};

State& S() {
  // Never destroyed: the work thread may still open files while the program exits.
  static State* s = new State;
  return *s;
}

std::string TrimFolder(std::string f) {
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f.empty() ? std::string(".") : f;
}

// Caller holds S().m.
const std::string& ProgramFolderLocked(State& s) {
  if (!s.folder_set) {
    s.program_folder = TrimFolder(platform::ProgramFolder());
    s.folder_set = true;
  }
  return s.program_folder;
}

std::string JoinNative(std::string folder, const std::vector<std::string>& parts, size_t first, size_t last) {
  for (size_t i = first; i < last; ++i) {
    if (folder.empty() || folder.back() != '/') folder.push_back('/');
    folder += platform::Cp932ToUtf8(parts[i]);
  }
  return folder;
}

// An absolute path opens as written; when that file is not there, the missing parts are
// matched case-insensitively below the deepest folder that exists.
bool FindAbsolute(const std::vector<std::string>& parts, std::string* native) {
  if (parts.empty()) return false;
  std::string direct = JoinNative("/", parts, 0, parts.size());
  if (platform::FileExists(direct)) {
    *native = std::move(direct);
    return true;
  }
  for (size_t k = parts.size(); k-- > 0;) {
    std::string prefix = JoinNative("/", parts, 0, k);
    if (!platform::FolderExists(prefix)) continue;
    std::vector<std::string> rest(parts.begin() + static_cast<long>(k), parts.end());
    return LooseResolve(prefix, rest, native);
  }
  return false;
}

// Finds `<name>.pac` (name relative to the program folder, or absolute).
bool FindArchiveFile(const std::string& program_folder, std::string_view name, std::string* native) {
  std::vector<std::string> parts;
  bool absolute = NameSplit(name, &parts);
  if (parts.empty()) return false;
  parts.back() += ".pac";
  return absolute ? FindAbsolute(parts, native) : LooseResolve(program_folder, parts, native);
}

}  // namespace

bool FileFind(std::string_view name, Found* out) {
  std::vector<std::string> parts;
  bool absolute = NameSplit(name, &parts);
  if (parts.empty()) return false;
  if (absolute) return FindAbsolute(parts, &out->native_path);

  std::vector<Location> locations;
  std::string program_folder;
  {
    State& s = S();
    std::lock_guard<std::mutex> lock(s.m);
    locations = s.locations;
    program_folder = ProgramFolderLocked(s);
  }
  // A loose file shadows every archive, whenever its folder was set: a game is patched by
  // dropping files into data/.
  for (const Location& loc : locations)
    if (loc.pac == nullptr && LooseResolve(loc.loose_folder, parts, &out->native_path)) return true;
  std::string key;
  for (const Location& loc : locations) {
    if (loc.pac == nullptr) continue;
    if (key.empty()) key = NameKey(name);
    auto it = loc.pac->index.by_key.find(key);
    if (it != loc.pac->index.by_key.end()) {
      out->pac = loc.pac;
      out->entry = it->second;
      return true;
    }
  }
  return LooseResolve(program_folder, parts, &out->native_path);
}

}  // namespace vel::file

using namespace vel::file;

VEL_API int VelSystemPathSet(const char* name) {
  if (name == nullptr || *name == 0) return 0;
  std::string key = NameKey(name);
  if (key.empty()) return 0;
  State& s = S();
  std::string program_folder;
  {
    std::lock_guard<std::mutex> lock(s.m);
    for (const Location& loc : s.locations)
      if (loc.key == key) return 1;
    program_folder = ProgramFolderLocked(s);
    if (key == "DATA") {
      s.locations.push_back(Location{key, program_folder + (program_folder == "/" ? "data" : "/data"), nullptr});
      return 1;
    }
  }

  // Mounting reads the archive's index; no lock is held meanwhile.
  std::string label = std::string(name) + ".pac";
  std::string path;
  if (!FindArchiveFile(program_folder, name, &path)) {
    VelDebugPrintf(16, 0, "archive %s not found", label.c_str());
    return 0;
  }
  auto pac = std::make_shared<MountedPac>();
  pac->native_path = path;
  pac->label = label;
  std::string error;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  bool ok = false;
  if (fd < 0 || ::fstat(fd, &st) != 0) error = "cannot be opened";
  else ok = PacParse(PacFileSource(fd, static_cast<uint64_t>(st.st_size)), &pac->index, &error);
  if (fd >= 0) ::close(fd);
  if (!ok) {
    VelDebugPrintf(0, 0, "archive %s refused: %s", label.c_str(), error.c_str());
    return 0;
  }
  if (pac->index.unnamed > 0)
    VelDebugPrintf(16, 0, "archive %s: %d entries have names outside CP932 and are skipped", label.c_str(),
                   pac->index.unnamed);

  std::lock_guard<std::mutex> lock(s.m);
  for (const Location& loc : s.locations)
    if (loc.key == key) return 1;  // another thread mounted it meanwhile
  s.locations.push_back(Location{key, std::string(), std::move(pac)});
  return 1;
}

VEL_API void VelSystemPathClear() {
  State& s = S();
  std::vector<Location> old;
  {
    std::lock_guard<std::mutex> lock(s.m);
    old.swap(s.locations);
  }
}

VEL_API const char* VelGetFilePath(const char* name) {
  (void)name;
  thread_local std::string text;
  State& s = S();
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(s.m);
    folder = ProgramFolderLocked(s);
  }
  text = platform::Cp932PathFromNative(folder);
  return text.c_str();
}

VEL_API void VelFileSetProgramFolder(const char* native_path) {
  State& s = S();
  std::vector<Location> old;
  std::lock_guard<std::mutex> lock(s.m);
  if (native_path == nullptr || *native_path == 0) {
    s.folder_set = false;
  } else {
    s.program_folder = TrimFolder(native_path);
    s.folder_set = true;
  }
  old.swap(s.locations);
}
