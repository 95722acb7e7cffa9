// Script.src and the data lists File.dat, Text.dat, Mem.dat and Point.dat: loaded whole at
// engine init and kept for the run. Every accessor stays inside its list: an id, index or
// label outside it is logged at level 0 and treated as none.
#pragma once

#include <cstddef>
#include <cstdint>

struct EngineContext;

constexpr size_t kListHeaderBytes = 16;
constexpr size_t kFileNameBytes = 32;
constexpr uint32_t kScriptMagic = 0x30327653;  // "Sv20"

struct DataListState {
  uint8_t* lpFileList;
  uint32_t dwFileListSize;
  uint8_t* lpTextList;
  uint32_t dwTextListSize;
  uint8_t* lpMemTable;
  uint32_t dwMemTableSize;
  uint8_t* lpPointList;
  uint32_t dwPointListSize;
};

// Loads the script and the four lists in their order. 0 on failure with *error_text the log
// text ("script load error", "filelist load error", ...); what was loaded stays for the uninit.
int AdvDataListsLoad(EngineContext* ctx, const char** error_text);
void AdvScriptImageFree(EngineContext* ctx);
// Frees the Point.dat, Mem.dat, File.dat and Text.dat buffers.
void AdvDataListsFree(EngineContext* ctx);

// Fills dst (size bytes) as {32-bit read-mark index, text}: a TextId copies from Text.dat (fewer
// bytes at its end), a string reference copies the slot, none zeroes. Always NUL-terminated,
// in its last byte: a read of N bytes (at most N - 4 text bytes) takes a size of N + 1.
void AdvTextGet(EngineContext* ctx, void* dst, uint32_t value, size_t size);
// The text of a text value, without the read-mark word ("" for none or out of range).
const char* AdvTextPtr(EngineContext* ctx, uint32_t value);
// The read-mark index of a TextId; -1 when the value is no TextId inside Text.dat.
int32_t AdvTextReadMarkGet(EngineContext* ctx, uint32_t value);

// Writes the 32-byte name of a file value (no NUL when all 32 are used: use 33-byte buffers).
// mark: record the file as accessed.
void AdvFileNameGet(EngineContext* ctx, char dst[kFileNameBytes], uint32_t value, int mark);
// Index of a 32-byte name in File.dat, or -1.
int32_t AdvFileListFind(EngineContext* ctx, const char name[kFileNameBytes]);
uint32_t AdvFileListCount(EngineContext* ctx);

// Offset of a label relative to the code base (0 for label 0 and for labels outside the table).
uint32_t AdvLabelOffsetGet(EngineContext* ctx, int32_t label);
// Number of words in Mem.dat.
uint32_t AdvMemTableWords(EngineContext* ctx);

// The 32-bit little-endian word at `offset` of a data file found through VEL's search
// locations (a list header's count, the script's stamp). False when it cannot be read.
bool AdvDataFileWordRead(const char* name, uint32_t offset, uint32_t* out);

// Registers the data archives named by archive.dat field `field`. 1 on success.
int AdvArchiveDataLoad(int field);
// 1 when archive.dat can be read and has field `field` (nothing is registered, nothing boxed).
int AdvArchiveFieldExists(int field);
