// Whole-file helpers on native (UTF-8) paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The calls the atomic writer and the file exchange go through; tests replace them to make a
// disk fill up, a flush fail or a rename refuse. Each returns what the system call returns.
struct FileIoSeam {
  int (*create)(const char* path);  // a new write-only file, replacing any; fd or -1
  long (*write)(int fd, const void* data, size_t size);
  int (*sync)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*exchange)(const char* a, const char* b);  // both names swap their files at once
};
// The system's calls.
const FileIoSeam& FileIoSystemSeam();
// Replaces the calls (nullptr: the system's again). Not thread-safe: set before use.
void FileIoSeamSet(const FileIoSeam* seam);

// Writes data to path atomically: a temporary file in the same folder (its name does not end in
// the target's extension), flushed to disk, then renamed over the old file and the folder
// flushed. On failure the old file is untouched and the temporary is removed. Returns true on
// success.
bool AtomicFileWrite(const std::string& path, const void* data, size_t size);
// The same, telling a file that could not be created (its folder is missing or closed to us)
// from one that was created but could not be written, flushed or put in place.
enum class WriteResult { kOk, kCreateFailed, kWriteFailed };
WriteResult AtomicFileWriteResult(const std::string& path, const void* data, size_t size);

// Swaps the files named a and b in one step. 0, or the errno (EINVAL: the file system cannot).
int FileExchange(const std::string& a, const std::string& b);
// Renames from to to; 0 or the errno.
int FileRename(const std::string& from, const std::string& to);
// Flushes the folder's entries (a rename in it) to disk; best effort.
void FolderSync(const std::string& folder);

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
