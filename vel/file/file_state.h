// The file family's shared state: the program folder and the search locations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vel/file/pac_reader.h"

namespace vel::file {

// A mounted archive; immutable once mounted, so lookups need no lock.
struct MountedPac {
  std::string native_path;
  std::string label;  // CP932, for log lines
  PacIndex index;
};

// Where a name was found: a loose file (native path) or an entry of a mounted archive.
struct Found {
  std::string native_path;
  std::shared_ptr<const MountedPac> pac;  // set for an archive entry
  uint32_t entry = 0;
};

// Looks a CP932 name or path up as VelFileCreate does. Any thread.
bool FileFind(std::string_view cp932_name, Found* out);

}  // namespace vel::file
