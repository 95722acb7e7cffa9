// No test may touch the engine's files in the root folder "/". They land there when a test's
// engine runs with an empty save folder ("" + "\save002.dat"), and one test's file is then
// read by the next. The test programs take over open() and rename() and refuse, failing the
// running test, any file created or renamed into "/" and any *.dat or *.jpg read from it. The
// engine itself is unchanged; only the test programs link this.
#include "tests/support/root_folder_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace sorvane_test {

bool RootFolderFile(const char* path) {
  return path != nullptr && path[0] == '/' && path[1] != 0 && std::strchr(path + 1, '/') == nullptr;
}

bool RootFolderGuardRefuses(const char* path, int flags) {
  if (!RootFolderFile(path)) return false;
  if (flags & (O_CREAT | O_WRONLY | O_RDWR)) return true;
  const size_t n = std::strlen(path);
  return n > 4 && (std::strcmp(path + n - 4, ".dat") == 0 || std::strcmp(path + n - 4, ".jpg") == 0);
}

void RootFolderGuardLink() {}

namespace {

void Refused(const char* what, const char* path) {
  ADD_FAILURE() << "a test " << what << " the root folder: " << path
                << " (its engine ran without a save folder; give the test its own)";
  errno = EACCES;
}

int GuardedOpen(const char* path, int flags, mode_t mode) {
  if (RootFolderGuardRefuses(path, flags)) {
    Refused(flags & (O_CREAT | O_WRONLY | O_RDWR) ? "wrote into" : "read from", path);
    return -1;
  }
  return ::openat(AT_FDCWD, path, flags, mode);
}

}  // namespace
}  // namespace sorvane_test

// The program's own functions stand before the C library's for every caller (engine, VEL).
extern "C" int rename(const char* from, const char* to) noexcept {
  if (sorvane_test::RootFolderFile(to)) {
    sorvane_test::Refused("wrote into", to);
    return -1;
  }
  return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

extern "C" int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  return sorvane_test::GuardedOpen(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  return sorvane_test::GuardedOpen(path, flags, mode);
}
