// Reading what a load menu shows straight out of a slot's file, at the snapshot header's fixed
// offsets, without loading the snapshot. Every read is checked against the file's own size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "save/save_context_state.h"

struct EngineContext;

constexpr uint32_t kSaveInfoTitleAt = 0x0004;
constexpr uint32_t kSaveInfoTextAt = 0x0008;
constexpr uint32_t kSaveInfoThumbSizeAt = 0x1014;  // width, height, byte count N
constexpr uint32_t kSaveInfoPixelsAt = 0x1024;
constexpr int32_t kSaveInfoThumbSideMax = 8192;

struct SaveInfoHeader {
  uint32_t dwTitleTextId;
  char szText[kSaveTextBytes];  // always NUL-terminated
  int32_t nThumbWidth;
  int32_t nThumbHeight;
  uint32_t dwThumbBytes;  // = width x height x 4
  uint64_t qwFileSize;
};

// Parses a save file's first bytes (size of them, the whole file when it is that short) given
// the file's size. True when the header is whole, the thumbnail is 1..8192 on each side with
// N = w x h x 4, and its pixels lie inside the file; else false and *what says what is wrong.
bool SaveInfoHeaderParse(const uint8_t* bytes, size_t size, uint64_t file_size, SaveInfoHeader* out,
                         const char** what);
// The UserMemory word `index` of a save with this header, read from the file's bytes after the
// thumbnail. False when the index is outside 0..1023 or the word outside the file.
bool SaveInfoUserWordAt(const SaveInfoHeader& h, int32_t index, uint64_t* offset);

// A slot's file opened for the save-information commands.
struct SaveInfoFile {
  int fd = -1;
  std::string path;    // engine form, for the log
  std::string native;  // the file layer's path
  SaveInfoHeader header{};
  ~SaveInfoFile();
  // n bytes at offset into dst; false when they are not all in the file.
  bool Read(uint64_t offset, void* dst, size_t n) const;
};

// Opens slot -1 (continue.dat) or 0..999. A missing file logs "No SaveData. Therefore
// disregards" and "open error SaveFileNo(%d)"; one that does not open the second line; a slot
// outside the range a level-0 line. With parse, the header is read and checked too ("save info
// : %s damaged (%s)" at level 0 when it fails). False: the command stops there.
bool SaveInfoOpen(EngineContext* ctx, int32_t slot, bool parse, SaveInfoFile* file);
// The same for a file named by its engine path (history saves); number goes into the lines.
bool SaveInfoOpenPath(const std::string& path, int32_t number, bool parse, SaveInfoFile* file);

// The file's last-write time in local time.
struct SaveLocalTime {
  int32_t nYear, nMonth, nWeekday, nDay, nHour, nMinute, nSecond;  // month 1..12, weekday 0 = Sunday
};
bool SaveFileLocalTime(const std::string& native_path, SaveLocalTime* out);
