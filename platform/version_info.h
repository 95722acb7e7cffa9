// The version file beside the program ("<program>.ver"): UTF-8 "Key=Value" lines holding the
// names and build flags a Windows build keeps in its version resource.
#pragma once

#include <string>

namespace platform {

struct VersionFile {
  bool bHasCompanyName = false, bHasProductName = false, bHasOriginalFilename = false, bHasComments = false;
  std::string company_name, product_name, original_filename, comments;  // UTF-8, as written
};

// Result of reading the version file, numbered as the start-up error boxes are.
enum class VersionFileStatus {
  kOk = 0,
  kMissing = 1,     // no file, or an empty one
  kUnreadable = 2,  // cannot be read (I/O error, a folder, absurdly large)
  kNoEntries = 3,   // readable, but not one "Key=Value" line
};

// Reads path. Keys are matched exactly after trimming blanks around them; a value runs from just
// after '=' to the end of the line (CR removed, leading blanks kept: build flags begin with one).
// The first line of a key wins. A UTF-8 byte-order mark is skipped.
VersionFileStatus VersionFileRead(const std::string& path, VersionFile* out);
// The same on text already in memory (for tests and the reader above).
VersionFileStatus VersionFileParse(const std::string& text, VersionFile* out);

}  // namespace platform
