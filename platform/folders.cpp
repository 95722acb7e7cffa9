/*
 * Finds the user's folders from the environment, classifies the volume under a path, and creates,
 * lists and reads files and folders. The documents lookup falls from the environment to
 * user-dirs.dirs and then to a default under the home folder. The volume check combines statvfs
 * flags with the file-system type from the mount table, where IsPathPrefix picks the mount; the
 * same helper decides which paths count as system folders. No state is kept between calls, so each
 * answer reflects the system at that moment.
 */
#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>


namespace platform {

namespace {

// An unset variable and an empty one look the same to the callers.
std::string EnvOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Value of XDG_DOCUMENTS_DIR in user-dirs.dirs: "$HOME/..." or an absolute path, in quotes.
std::string UserDirsDocuments(const std::string& config, const std::string& home) {
  // A missing file needs no check: the first getline fails and the result is empty.
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    // With home "/home/u", "$HOME/Docs" becomes "/home/u/Docs". A value that is still relative
    // afterwards is passed over and the search goes on.
    if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
    if (!v.empty() && v[0] == '/') return v;
  }
  return std::string();
}

std::string StripTrailingSlashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// True when prefix names path itself or one of its parent folders.
bool IsPathPrefix(const std::string& prefix, const std::string& path) {
  // The root needs its own case: it already ends in the slash that the last test looks for after
  // the prefix.
  if (prefix == "/") return !path.empty() && path[0] == '/';
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  // The match must end at a component boundary: "/usr" covers "/usr/lib" but not "/usrlocal".
  return path.size() == prefix.size() || path[prefix.size()] == '/';
}

// Undoes the octal escapes (\040 ...) of /proc/self/mountinfo.
std::string MountUnescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const char* d = s.c_str() + i + 1;
      if (d[0] >= '0' && d[0] <= '7' && d[1] >= '0' && d[1] <= '7' && d[2] >= '0' && d[2] <= '7') {
        // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. The fields are split at spaces before
        // this runs, so an unescaped space cannot break a mount point in two.
        out.push_back(static_cast<char>((d[0] - '0') * 64 + (d[1] - '0') * 8 + (d[2] - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

// File-system type of the mount holding path ("" when unknown).
std::string MountTypeOf(const std::string& real) {
  std::ifstream in("/proc/self/mountinfo");
  std::string line, best_point, best_type;
  while (std::getline(in, line)) {
    // id parent dev root mountpoint options [optional...] - fstype source superoptions
    std::vector<std::string> f;
    size_t pos = 0;
    while (pos < line.size()) {
      size_t sp = line.find(' ', pos);
      if (sp == std::string::npos) sp = line.size();
      f.push_back(line.substr(pos, sp - pos));
      pos = sp + 1;
    }
    if (f.size() < 7) continue;
    // The first six fields are fixed and the optional ones vary in number, so the type is found by
    // the "-" before it.
    size_t dash = 6;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (dash + 1 >= f.size()) continue;
    std::string point = MountUnescape(f[4]);
    // The longest matching mount point wins: for "/mnt/cd/x", "/mnt/cd" beats "/". On equal length
    // the later line wins, as a later mount on the same point covers the earlier one.
    if (IsPathPrefix(point, real) && point.size() >= best_point.size()) {
      best_point = point;
      best_type = f[dash + 1];
    }
  }
  return best_type;
}

}  // namespace

// Relative values from the environment are ignored at both steps, so a result is taken from there
// only when it is absolute.
std::string DocumentsFolder() {
  std::string home = EnvOr("HOME");
  std::string docs = EnvOr("XDG_DOCUMENTS_DIR");
  if (!docs.empty() && docs[0] == '/') return StripTrailingSlashes(docs);
  if (home.empty()) return std::string();
  std::string config = EnvOr("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = home + "/.config";
  docs = UserDirsDocuments(config, home);
  if (!docs.empty()) return StripTrailingSlashes(docs);
  return StripTrailingSlashes(home) + "/Documents";
}

std::string ConfigHomeFolder() {
  std::string config = EnvOr("XDG_CONFIG_HOME");
  if (!config.empty() && config[0] == '/') return StripTrailingSlashes(config);
  std::string home = EnvOr("HOME");
  if (home.empty()) return std::string();
  return StripTrailingSlashes(home) + "/.config";
}

int FolderDriveType(const std::string& path) {
  struct stat st;
  // stat runs first, so that a missing path is told apart from a volume that cannot be queried.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return kDriveNoRoot;
  struct statvfs vfs;
  if (::statvfs(path.c_str(), &vfs) != 0) return kDriveUnknown;
  char real[PATH_MAX];
  std::string type;
  // Mount points are compared as text, so links must be resolved first. If that fails the type
  // stays empty and only the read-only flag can change the answer from fixed.
  if (::realpath(path.c_str(), real) != nullptr) type = MountTypeOf(real);
  if (type == "iso9660" || type == "udf") return kDriveCdRom;
  // This comes before the network test, so a network share mounted read-only counts as
  // kDriveCdRom.
  if (vfs.f_flag & ST_RDONLY) return kDriveCdRom;
  if (type == "nfs" || type == "nfs4" || type == "cifs" || type == "smb3" || type == "smbfs" ||
      type == "fuse.sshfs" || type == "9p") {
    return kDriveRemote;
  }
  return kDriveFixed;
}

bool PathHasSystemPrefix(const std::string& path) {
  static const char* const kSystemPrefixes[] = {"/usr", "/opt", "/bin", "/sbin", "/lib", "/lib32",
                                                "/lib64", "/libx32", "/etc", "/boot", "/snap"};
  for (const char* p : kSystemPrefixes) {
    if (IsPathPrefix(p, path)) return true;
  }
  return false;
}

bool FolderIsProtected(const std::string& path) {
  if (PathHasSystemPrefix(path)) return true;
  // A path that does not exist also fails this test and counts as protected.
  return ::access(path.c_str(), W_OK) != 0;
}

bool FolderCreateAll(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  size_t pos = 1;
  while (true) {
    size_t slash = path.find('/', pos);
    std::string prefix = slash == std::string::npos ? path : path.substr(0, slash);
    // For "/a/b" the prefixes are "/a" and "/a/b". A doubled or trailing slash yields a prefix
    // ending in '/', which is skipped because that folder was already handled.
    if (!prefix.empty() && prefix.back() != '/') {
      struct stat st;
      // mkdir also fails for a folder that exists, even one another process has just made, so stat
      // has the last word.
      if (::mkdir(prefix.c_str(), 0755) != 0 &&
          !(::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        return false;
      }
    }
    if (slash == std::string::npos) break;
    pos = slash + 1;
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FolderListFiles(const std::string& folder, std::vector<std::string>* names) {
  names->clear();
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return false;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string full = folder + "/" + e->d_name;
    struct stat st;
    // lstat does not follow links, so a symbolic link is left out even when it points to a regular
    // file.
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names->push_back(e->d_name);
  }
  ::closedir(d);
  return true;
}

bool FileReadPrefix(const std::string& path, void* buf, size_t n, size_t* got) {
  *got = 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  auto* p = static_cast<char*>(buf);
  // One read may return less than asked, so it repeats until n bytes or the file's end; a short
  // file leaves *got below n.
  while (*got < n) {
    ssize_t r = ::read(fd, p + *got, n - *got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    *got += static_cast<size_t>(r);
  }
  ::close(fd);
  return true;
}

// A file that is already gone counts as removed.
bool FileRemove(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace platform
