// Engine paths are CP932 in backslash form; the OS wants UTF-8 with '/'. The whole path is
// converted first, so a trail byte 0x5C is never taken for a separator.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// CP932 engine path -> native path ('\\' -> '/'; invalid bytes replaced).
std::string NativePathFromCp932(std::string_view cp932_path);
// Native path -> CP932 engine path ('/' -> '\\'). *replaced counts characters CP932 lacks.
std::string Cp932PathFromNative(std::string_view native_path, int* replaced = nullptr);
// True when anything (file, folder, other) exists at the native path.
bool PathIsPresent(const std::string& native_path);

}  // namespace platform
