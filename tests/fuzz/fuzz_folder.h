// A scratch folder for fuzz entries that must name their input as a file: made once per
// process under the temp folder and removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz_folder {

inline std::string Make(const char* stem) {
  std::string d =
      (std::filesystem::temp_directory_path() / (std::string(stem) + std::to_string(getpid()))).string();
  std::filesystem::create_directories(d);
  static std::string gone;
  gone = d;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(gone, ec);
  });
  return d;
}

}  // namespace fuzz_folder
