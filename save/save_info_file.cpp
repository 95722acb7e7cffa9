// Reading save information out of slot files (see save_info_file.h).
#include "save/save_info_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "engine/script/script_state.h"
#include "platform/file_io.h"
#include "platform/native_path.h"
#include "save/save_file.h"
#include <vel/vel.h>

namespace {

// Opens a save file, checks its header and hands out ranges of its bytes. SaveInfoOpen turns a
// slot into a path and SaveInfoOpenPath does the rest: it fills in descriptor, paths and file
// size, then, if asked, reads the head and has SaveInfoHeaderParse check it. Later reads go
// through SaveInfoFile::Read, which measures them against header.qwFileSize, so the open must come
// first. SaveInfoUserWordAt needs a parsed header, because the words start behind the thumbnail.
uint32_t WordAt(const uint8_t* p, size_t at) {
  uint32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}

}  // namespace

bool SaveInfoHeaderParse(const uint8_t* bytes, size_t size, uint64_t file_size, SaveInfoHeader* out,
                         const char** what) {
  *out = {};
  // Set before any check, so the size survives a refused header; the thumbnail fields stay 0 until
  // every check has passed.
  out->qwFileSize = file_size;
  if (file_size < kSaveInfoPixelsAt || size < kSaveInfoPixelsAt) {
    *what = "shorter than its header";
    return false;
  }
  out->dwTitleTextId = WordAt(bytes, kSaveInfoTitleAt);
  std::memcpy(out->szText, bytes + kSaveInfoTextAt, kSaveTextBytes);
  out->szText[kSaveTextBytes - 1] = 0;
  const int32_t w = static_cast<int32_t>(WordAt(bytes, kSaveInfoThumbSizeAt));
  const int32_t h = static_cast<int32_t>(WordAt(bytes, kSaveInfoThumbSizeAt + 4));
  const uint32_t n = WordAt(bytes, kSaveInfoThumbSizeAt + 8);
  if (w < 1 || w > kSaveInfoThumbSideMax || h < 1 || h > kSaveInfoThumbSideMax) {
    *what = "thumbnail size";
    return false;
  }
  // Multiplied in 64 bits, so nothing wraps: 320 x 180 x 4 must give exactly 230400.
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4u != n) {
    *what = "thumbnail byte count";
    return false;
  }
  if (kSaveInfoPixelsAt + static_cast<uint64_t>(n) > file_size) {
    *what = "thumbnail past the end";
    return false;
  }
  out->nThumbWidth = w;
  out->nThumbHeight = h;
  out->dwThumbBytes = n;
  return true;
}

bool SaveInfoUserWordAt(const SaveInfoHeader& h, int32_t index, uint64_t* offset) {
  if (index < 0 || index >= kUserMemoryWords) return false;
  *offset = kSaveInfoPixelsAt + static_cast<uint64_t>(h.dwThumbBytes) + 4u * static_cast<uint64_t>(index);
  // With 230400 thumbnail bytes, index 3 lies at 4132 + 230400 + 12 = 234544, so the file must
  // have at least 234548 bytes.
  return *offset + 4 <= h.qwFileSize;
}

SaveInfoFile::~SaveInfoFile() {
  if (fd >= 0) ::close(fd);
}

bool SaveInfoFile::Read(uint64_t offset, void* dst, size_t n) const {
  if (fd < 0 || offset + n > header.qwFileSize) return false;
  auto* p = static_cast<uint8_t*>(dst);
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
    // An end of file before n bytes fails the read too; dst may then be partly filled.
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

bool SaveInfoOpen(EngineContext* ctx, int32_t slot, bool parse, SaveInfoFile* file) {
  (void)ctx;
  file->path = AdvSaveSlotPath(slot, true);
  if (file->path.empty()) {
    VelDebugPrintf(0, 0, "save info : slot %d outside -1..999", slot);
    return false;
  }
  return SaveInfoOpenPath(file->path, slot, parse, file);
}

bool SaveInfoOpenPath(const std::string& path, int32_t number, bool parse, SaveInfoFile* file) {
  const int32_t slot = number;
  file->path = path;
  file->native = platform::NativePathFromCp932(file->path);
  if (!platform::PathIsPresent(file->native)) {
    VelDebugPrintf(10, 0, "No SaveData. Therefore disregards");
    VelDebugPrintf(10, 0, "open error SaveFileNo(%d)", slot);
    return false;
  }
  // Stored in file at once, so its destructor closes the descriptor after any later return.
  file->fd = ::open(file->native.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (file->fd < 0 || ::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    VelDebugPrintf(10, 0, "open error SaveFileNo(%d)", slot);
    return false;
  }
  file->header.qwFileSize = static_cast<uint64_t>(st.st_size);
  if (!parse) return true;
  static thread_local uint8_t head[kSaveInfoPixelsAt];
  // A file shorter than the header is read as far as it goes, and SaveInfoHeaderParse then reports
  // it as too short; "unreadable" is left for a failed read.
  const size_t have = file->header.qwFileSize < kSaveInfoPixelsAt ? static_cast<size_t>(file->header.qwFileSize)
                                                                   : kSaveInfoPixelsAt;
  const char* what = "unreadable";
  const uint64_t size = file->header.qwFileSize;
  if (!file->Read(0, head, have) || !SaveInfoHeaderParse(head, have, size, &file->header, &what)) {
    VelDebugPrintf(0, 0, "save info : %s damaged (%s)", file->path.c_str(), what);
    return false;
  }
  return true;
}

bool SaveFileLocalTime(const std::string& native_path, SaveLocalTime* out) {
  struct stat st;
  if (::stat(native_path.c_str(), &st) != 0) return false;
  struct tm t;
  const time_t when = st.st_mtim.tv_sec;
  // *out stays unwritten when the time cannot be converted.
  if (::localtime_r(&when, &t) == nullptr) return false;
  *out = {t.tm_year + 1900, t.tm_mon + 1, t.tm_wday, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
  return true;
}
