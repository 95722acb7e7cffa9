/*
 * Reads whole files, replaces them atomically and answers questions about paths and the running
 * program. A replacement goes through g_seam: the data lands in a temporary, is flushed, takes the
 * target's name by rename, and then the folder is flushed. Reading and the path queries call the
 * system directly, so a replaced seam does not affect them.
 */
#include "platform/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

namespace platform {

namespace {
int SysCreate(const char* path) { return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); }
long SysWrite(int fd, const void* data, size_t size) { return static_cast<long>(::write(fd, data, size)); }
int SysSync(int fd) { return ::fsync(fd); }
int SysRename(const char* from, const char* to) { return ::rename(from, to); }
int SysExchange(const char* a, const char* b) { return ::renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE); }

constexpr FileIoSeam kSystemSeam{SysCreate, SysWrite, SysSync, SysRename, SysExchange};
// Is not null: FileIoSeamSet turns nullptr into the system's calls, so users call through it
// unchecked.
const FileIoSeam* g_seam = &kSystemSeam;

// "/a/b.dat" gives "/a", "/b.dat" gives "/" and a bare "b.dat" gives ".", so the result can be
// opened as a folder.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool WriteFully(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    // A write may take fewer bytes than asked: of 10 bytes it may take 4, and the next round
    // offers the other 6.
    long w = g_seam->write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}
}  // namespace

WriteResult AtomicFileWriteResult(const std::string& path, const void* data, size_t size) {
  // "name.dat" -> "name.dat.tmp-<pid>": the temporary never matches "*.dat" clean-ups.
  std::string tmp = path + ".tmp-" + std::to_string(::getpid());
  int fd = g_seam->create(tmp.c_str());
  if (fd < 0) return WriteResult::kCreateFailed;
  // The flush comes before the rename, so that the target's name is not given to data still on its
  // way to disk.
  bool ok = WriteFully(fd, static_cast<const uint8_t*>(data), size) && g_seam->sync(fd) == 0;
  // close stands first so that it runs even after a failed write; its own error also stops the
  // rename.
  ok = (::close(fd) == 0) && ok;
  if (ok && g_seam->rename(tmp.c_str(), path.c_str()) == 0) {
    // The rename itself reaches the disk only with the folder.
    FolderSync(FolderOf(path));
    return WriteResult::kOk;
  }
  ::unlink(tmp.c_str());
  return WriteResult::kWriteFailed;
}

const FileIoSeam& FileIoSystemSeam() { return kSystemSeam; }
// Only the pointer is kept, so the seam must outlive its use.
void FileIoSeamSet(const FileIoSeam* seam) { g_seam = seam ? seam : &kSystemSeam; }

int FileExchange(const std::string& a, const std::string& b) {
  return g_seam->exchange(a.c_str(), b.c_str()) == 0 ? 0 : errno;
}

int FileRename(const std::string& from, const std::string& to) {
  return g_seam->rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void FolderSync(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  g_seam->sync(fd);  // some file systems refuse a folder flush; the rename stands regardless
  ::close(fd);
}

bool AtomicFileWrite(const std::string& path, const void* data, size_t size) {
  return AtomicFileWriteResult(path, data, size) == WriteResult::kOk;
}

bool FileReadAll(const std::string& path, std::vector<uint8_t>* out, size_t max_size) {
  out->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Opening a folder for reading can succeed, so the type is checked here, and the size before
  // memory is taken for it.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > max_size) {
    ::close(fd);
    return false;
  }
  out->resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out->size()) {
    ssize_t r = ::read(fd, out->data() + got, out->size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  ::close(fd);
  // A file that shrank while being read leaves got below the expected size; the unread tail is cut
  // off.
  out->resize(got);
  return true;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ProgramPath() {
  char buf[PATH_MAX];
  // readlink adds no NUL, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  return std::string(buf, static_cast<size_t>(n));
}

std::string ProgramFolder() {
  std::string p = ProgramPath();
  size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : p.substr(0, slash);
}

}  // namespace platform
