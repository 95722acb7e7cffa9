// Whole-file helpers on native (UTF-8) paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Writes data to path atomically: a temporary file in the same folder (its name does not end in
// the target's extension), flushed to disk, then renamed over the old file. On failure the old
// file is untouched and the temporary is removed. Returns true on success.
bool AtomicFileWrite(const std::string& path, const void* data, size_t size);
// The same, telling a file that could not be created (its folder is missing or closed to us)
// from one that was created but could not be written, flushed or put in place.
enum class WriteResult { kOk, kCreateFailed, kWriteFailed };
WriteResult AtomicFileWriteResult(const std::string& path, const void* data, size_t size);

// Reads a whole regular file; false when it cannot be opened/read or exceeds max_size.
bool FileReadAll(const std::string& path, std::vector<uint8_t>* out, size_t max_size = SIZE_MAX);

// True when path names an existing regular file (not a folder).
bool FileExists(const std::string& path);
// True when path names an existing folder.
bool FolderExists(const std::string& path);

// The folder holding the running program (native path, no trailing '/'), and its full path.
std::string ProgramPath();
std::string ProgramFolder();

}  // namespace platform
