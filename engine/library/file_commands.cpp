// Files and folders the script tests, writes, deletes, renames and opens, and the folders it
// asks for. Every path goes through the script path gate first.
#include "engine/library/file_commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/engine_context.h"
#include "engine/library/script_path.h"
#include "engine/startup/startup_globals.h"
#include "engine/strings/string_args.h"
#include "engine/strings/string_variable_state.h"
#include "platform/cp932.h"
#include "platform/native_path.h"
#include "platform/spawn.h"
#include <vel/vel.h>

char szAppendPath[260];

namespace {

constexpr size_t kPathBuffer = 260;       // the commands' path buffers
constexpr size_t kAppendPathBuffer = 259;  // szAppendPath's room for a path
constexpr size_t kLongRead = 4096 - 4;     // a read of 4096 holds this many text bytes and the NUL

bool WriteAll(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Appends bytes to the file (created when missing). False when it cannot be opened or written.
bool FileAppend(const std::string& native, const std::string& bytes) {
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, bytes.data(), bytes.size());
  return ::close(fd) == 0 && ok;
}

// Text-mode output: a LF not after a CR becomes CR LF.
std::string TextMode(const char* s) {
  std::string out;
  for (size_t i = 0; s[i]; ++i) {
    if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) out += '\r';
    out += s[i];
  }
  return out;
}

bool IsFolder(const std::string& native) {
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool AsciiPrefixIs(const char* s, const char* prefix) {
  for (; *prefix; ++s, ++prefix) {
    const unsigned char c = static_cast<unsigned char>(*s);
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != static_cast<unsigned char>(*prefix)) return false;
  }
  return true;
}

bool AsciiSuffixIs(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && AsciiPrefixIs(s.c_str() + s.size() - n, suffix);
}

// "name:" with a name of two or more letters, digits, '+', '-', '.' (one letter is a drive).
bool HasScheme(const char* s) {
  size_t i = 0;
  while ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z') || (i > 0 && ((s[i] >= '0' && s[i] <= '9') || s[i] == '+' || s[i] == '-' || s[i] == '.')))
    ++i;
  return i >= 2 && s[i] == ':';
}

// A copy for another file system: the target must not exist; the source goes once copied.
bool FileMoveByCopy(const std::string& from, const std::string& to) {
  struct stat st;
  if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!WriteAll(out, buf, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  ok = ::fsync(out) == 0 && ok;
  ok = ::close(out) == 0 && ok;
  ::close(in);
  if (!ok) {
    ::unlink(to.c_str());
    return false;
  }
  return ::unlink(from.c_str()) == 0;
}

bool FileRenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EXDEV) return FileMoveByCopy(from, to);
  if (errno == EINVAL) {
    // A file system without the flag: a hard link cannot replace anything either.
    struct stat st;
    if (::lstat(from.c_str(), &st) != 0) return false;
    if (S_ISREG(st.st_mode)) {
      if (::link(from.c_str(), to.c_str()) != 0) return false;
      return ::unlink(from.c_str()) == 0;
    }
    if (::lstat(to.c_str(), &st) == 0) return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
  }
  return false;
}

// Writes a folder path into a string destination, with the three folder commands' lines.
int FolderGive(EngineContext* ctx, uint32_t dest, const char* what, const std::string& cp932, bool ok) {
  if ((dest & kStringRefBit) == 0) {
    VelDebugPrintf(0, 0, "%s : string型以外の型を指定しました。", what);
    AdvResultSet(ctx, 0);
    return 1;
  }
  if (!ok) {
    AdvResultSet(ctx, 0);
    return 1;
  }
  VelDebugPrintf(10, 0, "%s %s", what, cp932.c_str());
  char* slot = AdvStringSlotForWrite(ctx, dest, what);
  if (slot == nullptr) {
    AdvResultSet(ctx, 0);
    return 1;
  }
  AdvStringSlotStore(slot, cp932.data(), cp932.size());
  AdvResultSet(ctx, 1);
  return 1;
}

// Splits a CP932 path before its last component (a trail byte 0x5C is no separator). The folder
// part is empty for a bare name.
void LastComponentSplit(const char* s, std::string* folder, std::string* last) {
  size_t cut = std::string::npos;
  for (size_t i = 0; s[i];) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\\' || c == '/') cut = i;
    i += (platform::Cp932IsLeadByte(c) && s[i + 1]) ? 2 : 1;
  }
  if (cut == std::string::npos) {
    folder->clear();
    *last = s;
  } else {
    folder->assign(s, cut == 0 ? 1 : cut);
    *last = s + cut + 1;
  }
}

// Some entry of folder (native) matching pattern (CP932, wildcards) is a folder. "." and ".."
// take part, so "x\*" finds any existing folder x.
bool FolderMatchIsFolder(const std::string& folder, const std::string& pattern_cp932) {
  const std::string pattern = platform::Cp932ToUtf8(pattern_cp932);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* e = ::readdir(dir)) {
    if (::fnmatch(pattern.c_str(), e->d_name, FNM_CASEFOLD) != 0) continue;
    if (IsFolder(folder + "/" + e->d_name)) {
      found = true;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

bool DirExist(EngineContext* ctx, const char* path) {
  if (std::strpbrk(path, "*?[") == nullptr) {
    ScriptPathChecked checked;
    return AdvScriptPathResolve(ctx, path, ScriptPathUse::kRead, &checked) && IsFolder(checked.native);
  }
  std::string folder, pattern;
  LastComponentSplit(path, &folder, &pattern);
  if (std::strpbrk(folder.c_str(), "*?[") != nullptr) return false;  // wildcards in the last part only
  std::vector<std::string> folders;
  ScriptPathChecked checked;
  if (folder.empty()) {
    for (const char* root : {static_cast<const char*>(SaveFolderPath), static_cast<const char*>(ProgramFolder)})
      if (root[0] != 0 && AdvScriptPathResolve(ctx, root, ScriptPathUse::kRead, &checked)) folders.push_back(checked.native);
  } else {
    // The folder part is looked for as any read: the save folder's first, then beside the program.
    if (!AdvScriptPathResolve(ctx, folder.c_str(), ScriptPathUse::kRead, &checked)) return false;
    folders.push_back(checked.native);
  }
  for (const std::string& f : folders)
    if (FolderMatchIsFolder(f, pattern)) return true;
  return false;
}

// A path argument whole: the gate refuses one too long for the command, never a cut one.
void TextPathCopy(EngineContext* ctx, uint32_t value, std::string* out) { *out = AdvTextPtr(ctx, value); }

}  // namespace

int AdvCmdFileExist(EngineContext* ctx) {
  std::string name;
  TextPathCopy(ctx, string_args::Pop(ctx), &name);
  int found = 0;
  ScriptPathChecked checked;
  if (AdvScriptPathResolve(ctx, name.c_str(), ScriptPathUse::kOpen, &checked, kLongRead)) {
    VelFileEntry entry;
    const int fd = VelFileCreate(checked.cp932.c_str(), &entry);
    if (fd >= 0) {
      VelFileClose(fd);
      found = 1;
    }
  }
  AdvResultSet(ctx, found);
  VelDebugPrintf(10, 0, "[%d] file_exist %s", found, name.c_str());
  return 1;
}

int AdvCmdRemoveFile(EngineContext* ctx) {
  std::string path;
  TextPathCopy(ctx, string_args::Pop(ctx), &path);
  ScriptPathChecked checked;
  // unlink never removes a folder.
  if (AdvScriptPathResolve(ctx, path.c_str(), ScriptPathUse::kWrite, &checked, kPathBuffer) &&
      ::unlink(checked.native.c_str()) == 0) {
    VelDebugPrintf(10, 0, "Delete %s", path.c_str());
    AdvResultSet(ctx, 1);
    return 1;
  }
  VelDebugPrintf(0, 0, "Can't Delete %s", path.c_str());
  AdvResultSet(ctx, 0);
  return 1;
}

int AdvCmdRenameFile(EngineContext* ctx) {
  std::string from, to;
  TextPathCopy(ctx, string_args::Pop(ctx), &from);
  TextPathCopy(ctx, string_args::Pop(ctx), &to);
  ScriptPathChecked a, b;
  if (AdvScriptPathResolve(ctx, from.c_str(), ScriptPathUse::kWrite, &a, kPathBuffer) &&
      AdvScriptPathResolve(ctx, to.c_str(), ScriptPathUse::kWrite, &b, kPathBuffer) &&
      FileRenameNoReplace(a.native, b.native)) {
    VelDebugPrintf(10, 0, "Rename %s %s", from.c_str(), to.c_str());
    AdvResultSet(ctx, 1);
    return 1;
  }
  VelDebugPrintf(0, 0, "Can't Rename %s %s", from.c_str(), to.c_str());
  AdvResultSet(ctx, 0);
  return 1;
}

int AdvCmdTextFileSave(EngineContext* ctx) {
  std::string path;
  TextPathCopy(ctx, string_args::Pop(ctx), &path);
  const char* text = AdvTextPtr(ctx, string_args::Pop(ctx));
  // \' is a double quote and \n a line end; any other backslash stays. A two-byte character
  // is copied whole, so its second byte 0x5C never starts an escape.
  std::string out;
  for (size_t i = 0; text[i];) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (platform::Cp932IsLeadByte(c) && text[i + 1]) {
      out.append(text + i, 2);
      i += 2;
    } else if (c == '\\' && text[i + 1] == '\'') {
      out += '"';
      i += 2;
    } else if (c == '\\' && text[i + 1] == 'n') {
      out += "\r\n";
      i += 2;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  ScriptPathChecked checked;
  if (!AdvScriptPathResolve(ctx, path.c_str(), ScriptPathUse::kWrite, &checked, kLongRead) ||
      !FileAppend(checked.native, out)) {
    VelDebugPrintf(0, 0, "Text File Save error [%s]", path.c_str());
    AdvResultSet(ctx, 0);
    return 1;
  }
  VelDebugPrintf(10, 0, "Text File Save [%s][%s]", path.c_str(), text);
  AdvResultSet(ctx, static_cast<int32_t>(out.size()));
  return 1;
}

int AdvCmdTruncateFile(EngineContext* ctx) {
  const uint32_t value = string_args::Pop(ctx);
  if (!AdvStringRefIs(value)) {
    VelDebugPrintf(0, 0, "truncate_file 引数がstring型ではありません");
    AdvResultSet(ctx, 0);
    return 0;
  }
  const char* path = AdvStringVariableGet(ctx, value);
  szAppendPath[0] = 0;
  ScriptPathChecked checked;
  if (!AdvScriptPathResolve(ctx, path, ScriptPathUse::kWrite, &checked, kAppendPathBuffer)) return 1;
  AdvStrCopy(szAppendPath, sizeof szAppendPath, path);
  const int fd = ::open(checked.native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) VelDebugPrintf(0, 0, "truncate_file open error %s", path);
  else ::close(fd);
  return 1;
}

int AdvCmdAppendSetFile(EngineContext* ctx) {
  const uint32_t value = string_args::Pop(ctx);
  if (!AdvStringRefIs(value)) {
    VelDebugPrintf(0, 0, "append_set_file 引数がstring型ではありません");
    AdvResultSet(ctx, 0);
    return 0;
  }
  const char* path = AdvStringVariableGet(ctx, value);
  szAppendPath[0] = 0;
  ScriptPathChecked checked;
  // Checked now, so a path that would be cut never becomes the append file.
  if (AdvScriptPathResolve(ctx, path, ScriptPathUse::kWrite, &checked, kAppendPathBuffer))
    AdvStrCopy(szAppendPath, sizeof szAppendPath, path);
  return 1;
}

int AdvCmdAppendFile(EngineContext* ctx) {
  string_args::TextBuffer<string_args::kTextRead> buf;
  const char* text = string_args::Text(ctx, string_args::Pop(ctx), buf);
  ScriptPathChecked checked;
  if (szAppendPath[0] == 0 ||
      !AdvScriptPathResolve(ctx, szAppendPath, ScriptPathUse::kWrite, &checked, kAppendPathBuffer) ||
      !FileAppend(checked.native, TextMode(text) + "\r\n")) {
    VelDebugPrintf(0, 0, "append_file open error %s", szAppendPath);
    AdvResultSet(ctx, 0);
    return 0;
  }
  VelDebugPrintf(10, 0, "[%d]append_file %s", static_cast<int>(std::strlen(text)), text);
  AdvResultSet(ctx, 1);
  return 1;
}

int AdvCmdDirExist(EngineContext* ctx) {
  std::string path;
  TextPathCopy(ctx, string_args::Pop(ctx), &path);
  if (path.size() >= kPathBuffer) {
    VelDebugPrintf(0, 0, "dir_exist: param size over");
    AdvResultSet(ctx, 0);
    return 0;
  }
  const int found = DirExist(ctx, path.c_str()) ? 1 : 0;
  AdvResultSet(ctx, found);
  VelDebugPrintf(10, 0, "[%d] dir_exist %s", found, path.c_str());
  return 1;
}

int AdvCmdGetTempFolder(EngineContext* ctx) {
  const uint32_t dest = string_args::Pop(ctx);
  std::string native;
  const bool ok = (dest & kStringRefBit) != 0 && AdvScriptTempFolderEnsure(&native);
  return FolderGive(ctx, dest, "Get Temp Folder", platform::Cp932PathFromNative(native), ok);
}

int AdvCmdGetSaveFolder(EngineContext* ctx) {
  return FolderGive(ctx, string_args::Pop(ctx), "Get Save Folder", SaveFolderPath, true);
}

int AdvCmdGetExeFolder(EngineContext* ctx) {
  return FolderGive(ctx, string_args::Pop(ctx), "Get Exe Folder", ProgramFolder, true);
}

int AdvCmdAppExec(EngineContext* ctx) {
  const uint32_t value = string_args::Pop(ctx);
  std::string target;
  if (AdvStringRefIs(value)) {
    target = AdvStringVariableGet(ctx, value);  // the whole string: a long address stays whole
  } else {
    char name[kFileNameBytes + 1];
    target = string_args::Name(ctx, value, name);
  }
  VelDebugPrintf(10, 0, "app_exec  %s", target.c_str());
  std::vector<std::string> argv = {"xdg-open"};
  if (AsciiPrefixIs(target.c_str(), "http://") || AsciiPrefixIs(target.c_str(), "https://")) {
    argv.push_back(platform::Cp932ToUtf8(target));
  } else if (HasScheme(target.c_str())) {
    VelDebugPrintf(0, 0, "[%u]app_exec : only http and https addresses are opened: %s", string_args::Pc(ctx),
                   target.c_str());
    return 1;
  } else {
    ScriptPathChecked checked;
    if (!AdvScriptPathResolve(ctx, target.c_str(), ScriptPathUse::kRead, &checked, kPathBuffer)) return 1;
    for (const char* ext : {".exe", ".bat", ".com", ".cmd", ".lnk"}) {
      if (AsciiSuffixIs(checked.native, ext)) {
        VelDebugPrintf(16, 0, "app_exec : a Windows program is not started: %s", target.c_str());
        return 1;
      }
    }
    if (!platform::PathIsPresent(checked.native)) {
      VelDebugPrintf(0, 0, "[%u]app_exec : no such file %s", string_args::Pc(ctx), target.c_str());
      return 1;
    }
    argv.push_back(checked.native);  // absolute: never taken for an option
  }
  const std::string cwd = platform::NativePathFromCp932(ProgramFolder);
  if (!platform::SpawnHookIsSet()) {
    if (VelIsHeadless()) {
      VelDebugPrintf(16, 0, "app_exec : headless, not started: %s %s", argv[0].c_str(),
                     platform::Utf8ToCp932(argv[1]).c_str());
      return 1;
    }
    if (!platform::SpawnProgramFound("xdg-open")) {
      VelDebugPrintf(0, 0, "app_exec : xdg-open is not installed; cannot open %s", target.c_str());
      return 1;
    }
  }
  const int r = platform::SpawnDetached(argv, cwd);
  if (r != 0) VelDebugPrintf(0, 0, "app_exec : cannot start xdg-open (%s): %s", std::strerror(r), target.c_str());
  return 1;
}
