#include "engine/library/script_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/engine_context.h"
#include "engine/startup/startup_globals.h"
#include "platform/cp932.h"
#include "platform/native_path.h"
#include <vel/vel.h>

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Components of a UTF-8 path split at both separators, empty and "." parts dropped.
std::vector<std::string> Split(const std::string& path, bool* dotdot) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t j = i;
    while (j < path.size() && !IsSeparator(path[j])) ++j;
    std::string part = path.substr(i, j - i);
    if (part == "..") *dotdot = true;
    if (!part.empty() && part != ".") parts.push_back(part);
    i = j + 1;
  }
  return parts;
}

bool AsciiCaseEqual(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// The entry of folder that name means: the exact name, else the first (sorted) that matches it
// ASCII case-insensitively, as VEL's loose-file index matches; empty when none does.
std::string EntryFind(const std::string& folder, const std::string& name) {
  struct stat st;
  if (::lstat((folder + "/" + name).c_str(), &st) == 0) return name;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return std::string();
  std::vector<std::string> matches;
  while (dirent* e = ::readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    if (AsciiCaseEqual(e->d_name, name)) matches.emplace_back(e->d_name);
  }
  ::closedir(dir);
  if (matches.empty()) return std::string();
  std::sort(matches.begin(), matches.end());
  if (matches.size() > 1) {
    VelDebugPrintf(16, 0, "script path: %zu names match '%s' in %s; taking '%s'", matches.size(),
                   platform::Utf8ToCp932(name).c_str(), platform::Utf8ToCp932(folder).c_str(),
                   platform::Utf8ToCp932(matches[0]).c_str());
  }
  return matches[0];
}

bool RealPath(const std::string& path, std::string* out) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) == nullptr) return false;
  *out = buf;
  return true;
}

bool RealInside(const std::string& real, const std::string& root_real) {
  if (root_real == "/") return true;
  return real == root_real ||
         (real.size() > root_real.size() && real.compare(0, root_real.size(), root_real) == 0 &&
          real[root_real.size()] == '/');
}

enum class Below { kOk, kEscapes, kNoRoot };

// Resolves parts below root (native). *native gets the path with each existing component in its
// on-disk spelling and the rest as given; *exists whether all of it exists. kEscapes when the
// deepest existing part leads outside root (a link) or cannot be resolved; kNoRoot when the
// root itself is missing.
Below BelowRoot(const std::string& root, const std::vector<std::string>& parts, std::string* native, bool* exists) {
  std::string root_real;
  if (!RealPath(root, &root_real)) return Below::kNoRoot;
  std::string cur = root, deepest = root;
  bool present = true;
  for (const std::string& part : parts) {
    const std::string name = present ? EntryFind(cur, part) : std::string();
    if (!name.empty()) {
      cur += "/" + name;
      deepest = cur;
    } else {
      present = false;
      cur += "/" + part;
    }
  }
  std::string real;
  if (!RealPath(deepest, &real)) return Below::kEscapes;  // a dangling link could create a file anywhere
  if (!RealInside(real, root_real)) return Below::kEscapes;
  *native = cur;
  *exists = present;
  return Below::kOk;
}

// A temporary folder we made: a real folder (not a link) owned by this user.
bool TempFolderUsable(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

struct Root {
  std::string native;
  std::vector<std::string> parts;
};

Root RootMake(const std::string& native) {
  Root r;
  bool dotdot = false;
  r.native = native;
  r.parts = Split(native, &dotdot);
  if (dotdot || native.empty() || native[0] != '/') r.native.clear();
  return r;
}

// parts lies inside root (or is root itself when allowed), compared by whole components.
bool PartsUnder(const std::vector<std::string>& parts, const Root& root, bool allow_root) {
  if (root.native.empty()) return false;
  if (parts.size() < root.parts.size() || (!allow_root && parts.size() == root.parts.size())) return false;
  return std::equal(root.parts.begin(), root.parts.end(), parts.begin());
}

void Refuse(EngineContext* ctx, const char* cp932, ScriptPathChecked* checked) {
  checked->cp932.clear();
  checked->native.clear();
  if (ctx != nullptr)
    VelDebugPrintf(0, 0, "[%u]script path refused: %s", ctx->script.runner.dwInstructionOffset, cp932);
  else
    VelDebugPrintf(0, 0, "script path refused: %s", cp932);
}

}  // namespace

std::string AdvScriptTempFolderPath() {
  const char* env = std::getenv("TMPDIR");
  std::string base = (env != nullptr && env[0] == '/') ? env : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string product = platform::Cp932ToUtf8(VersionInfoStrings.szProductName);
  for (char& c : product)
    if (c == '/') c = '_';
  if (product.empty() || product == "." || product == "..") product = "sorvane";
  return base + "/" + product + "-" + std::to_string(static_cast<unsigned long>(::getuid()));
}

bool AdvScriptTempFolderEnsure(std::string* native) {
  const std::string path = AdvScriptTempFolderPath();
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    VelDebugPrintf(0, 0, "temp folder cannot be made: %s (%s)", platform::Utf8ToCp932(path).c_str(),
                   std::strerror(errno));
    return false;
  }
  if (!TempFolderUsable(path)) {
    // Someone else's folder, or a link, where ours should be: writing there could leak or be led.
    VelDebugPrintf(0, 0, "temp folder is not our own folder: %s", platform::Utf8ToCp932(path).c_str());
    return false;
  }
  *native = path;
  return true;
}

bool AdvScriptPathResolve(EngineContext* ctx, const char* cp932, ScriptPathUse use, ScriptPathChecked* checked,
                          size_t cap) {
  checked->cp932.clear();
  checked->native.clear();
  if (cp932 == nullptr) cp932 = "";
  const size_t len = strnlen(cp932, cap);
  if (len == 0 || len >= cap) {
    Refuse(ctx, cp932, checked);
    return false;
  }
  const unsigned char c0 = static_cast<unsigned char>(cp932[0]);
  if (len >= 2 && cp932[1] == ':' && ((c0 | 0x20) >= 'a' && (c0 | 0x20) <= 'z')) {  // a drive
    Refuse(ctx, cp932, checked);
    return false;
  }
  if (len >= 2 && IsSeparator(cp932[0]) && IsSeparator(cp932[1])) {  // a network name
    Refuse(ctx, cp932, checked);
    return false;
  }
  // The whole path is converted before it is split: a trail byte 0x5C is no separator.
  int replaced = 0;
  const std::string utf8 = platform::Cp932ToUtf8(std::string_view(cp932, len), &replaced);
  bool dotdot = false;
  const std::vector<std::string> parts = Split(utf8, &dotdot);
  if (replaced != 0 || dotdot || parts.empty()) {
    Refuse(ctx, cp932, checked);
    return false;
  }
  const Root roots[3] = {RootMake(platform::NativePathFromCp932(SaveFolderPath)),
                         RootMake(platform::NativePathFromCp932(ProgramFolder)),
                         RootMake(AdvScriptTempFolderPath())};
  std::string native;
  bool exists = false;
  if (IsSeparator(cp932[0])) {
    const Root* root = nullptr;
    // The deepest root that holds it: a save folder inside the program folder is the save folder.
    for (const Root& r : roots) {
      if (PartsUnder(parts, r, use != ScriptPathUse::kWrite) && (root == nullptr || r.parts.size() > root->parts.size()))
        root = &r;
    }
    if (root == &roots[2] && !TempFolderUsable(root->native)) root = nullptr;
    // A folder of the game itself is never written, deleted or renamed.
    for (const Root& r : roots)
      if (use == ScriptPathUse::kWrite && !r.native.empty() && r.parts == parts) root = nullptr;
    std::vector<std::string> below;
    if (root != nullptr) below.assign(parts.begin() + static_cast<long>(root->parts.size()), parts.end());
    if (root == nullptr || BelowRoot(root->native, below, &native, &exists) != Below::kOk) {
      Refuse(ctx, cp932, checked);
      return false;
    }
  } else {
    const Root& save = roots[0];
    const Root& program = roots[1];
    bool found = false;
    const Below in_save = save.native.empty() ? Below::kNoRoot : BelowRoot(save.native, parts, &native, &exists);
    if (in_save == Below::kEscapes) {
      Refuse(ctx, cp932, checked);
      return false;
    }
    if (in_save == Below::kOk) found = exists || use == ScriptPathUse::kWrite;
    if (!found && use == ScriptPathUse::kOpen) {
      // Not in the save folder: VEL's own search (data folder, archives, program folder).
      for (size_t i = 0; i < parts.size(); ++i) checked->cp932 += (i ? "\\" : "") + platform::Utf8ToCp932(parts[i]);
      return true;
    }
    if (!found && use == ScriptPathUse::kRead && !program.native.empty()) {
      std::string in_program;
      bool program_exists = false;
      const Below below = BelowRoot(program.native, parts, &in_program, &program_exists);
      if (below == Below::kEscapes) {
        Refuse(ctx, cp932, checked);
        return false;
      }
      // A file found nowhere is reported under the save folder, where a write would put it.
      if (below == Below::kOk && (program_exists || native.empty())) {
        native = in_program;
        found = true;
      }
    }
    if (!found && native.empty()) {  // no folder known at all
      Refuse(ctx, cp932, checked);
      return false;
    }
  }
  checked->native = native;
  checked->cp932 = platform::Cp932PathFromNative(native);
  return true;
}
