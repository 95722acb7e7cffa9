// Helpers of the start-up tests: files in temporary folders, the engine's globals pointed there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/startup/startup_globals.h"
#include "platform/native_path.h"

namespace startup_test {

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}
inline void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}
inline std::vector<uint8_t> Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
inline std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// A minimal Script.src: magic, stamp, start offset.
inline std::vector<uint8_t> ScriptImage(uint32_t stamp) {
  return Cat(Cat({'S', 'v', '2', '0'}, Le32(stamp)), Le32(0));
}
// The start of a system.dat: version word, then the stamp.
inline std::vector<uint8_t> SystemDat(uint32_t stamp) {
  return Cat(Cat({0x1A, 0x00}, Le32(stamp)), std::vector<uint8_t>(64, 0));
}

// Points ProgramFolder and SaveFolderPath at native folders.
inline void PointGlobalsAt(const std::string& program_folder, const std::string& save_folder) {
  AdvStartupGlobalsReset();
  AdvStrCopy(ProgramFolder, kAdvPathMax, platform::Cp932PathFromNative(program_folder).c_str());
  AdvStrCopy(SaveFolderPath, kAdvPathMax, platform::Cp932PathFromNative(save_folder).c_str());
}

inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace startup_test
