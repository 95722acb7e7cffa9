/*
 * Converts paths between CP932 with backslashes and native UTF-8 with slashes, and tests whether a
 * native path exists.
 */
#include "platform/native_path.h"

#include <sys/stat.h>

#include "platform/cp932.h"

namespace platform {

// Separators change after the conversion: a CP932 trail byte can equal '\\' (0x5C), while UTF-8
// multi-byte sequences contain no ASCII bytes.
std::string NativePathFromCp932(std::string_view cp932_path) {
  std::string s = Cp932ToUtf8(cp932_path);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

std::string Cp932PathFromNative(std::string_view native_path, int* replaced) {
  std::string s = Utf8ToCp932(native_path, replaced);
  // Only single-byte '/' are separators; CP932 trail bytes never equal '/' (0x2F).
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

bool PathIsPresent(const std::string& native_path) {
  struct stat st;
  return ::stat(native_path.c_str(), &st) == 0;
}

}  // namespace platform
