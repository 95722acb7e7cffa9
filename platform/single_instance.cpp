/*
 * Keeps a second copy from running with a non-blocking flock on a per-name file. The open
 * descriptor carries the lock, so closing it gives the lock up; the file stays on disk.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

std::string SingleInstanceLockPath(const std::string& name) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (dir == nullptr || *dir == 0) dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == 0) dir = "/tmp";
  std::string file;
  // A '/' would lead into another folder: "a/b" becomes "a_b.lock", and an empty name "_.lock".
  for (char c : name) file.push_back(c == '/' || c == 0 ? '_' : c);
  if (file.empty() || file == "." || file == "..") file = "_" + file;
  return std::string(dir) + "/" + file + ".lock";
}

InstanceLock SingleInstanceAcquire(const std::string& name, int* fd) {
  *fd = -1;
  std::string path = SingleInstanceLockPath(name);
  int f = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (f < 0) return InstanceLock::kError;
  while (::flock(f, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Saved first, because close may change errno.
    int e = errno;
    ::close(f);
    return e == EWOULDBLOCK ? InstanceLock::kHeldElsewhere : InstanceLock::kError;
  }
  *fd = f;
  return InstanceLock::kAcquired;
}

void SingleInstanceRelease(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

}  // namespace platform
