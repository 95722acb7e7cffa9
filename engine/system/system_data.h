// system.dat and access.dat: the settings block, the read marks and the access records kept in
// the root task's data. Plain data: zero is the initial state.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vel/vel.h>

struct EngineContext;
struct RootTaskData;

constexpr size_t kNameColorEntryBytes = 48;
constexpr int kNameColorEntries = 16;
constexpr size_t kAccessNameBytes = 32;
constexpr size_t kAccessRecordBytes = 33;
constexpr uint16_t kSystemDataVersion = 0x001A;
// system.dat without its two tables: version, settings, sound block (the sound settings of the
// SoundState), SystemMemory, two sizes.
constexpr size_t kSystemDataFixedBytes = 7866;

// The settings block stored in system.dat (816 bytes).
struct SystemSettings {
  uint32_t dwScriptStamp;
  int32_t bAllMosaicThumbnails;
  int32_t nWindowMode;
  int32_t bSkipUnread;
  int32_t bEffectsOn;
  int32_t bAspectPosition;
  int32_t nNewestSaveSlot;
  int32_t nAutoSpeed;
  int32_t nTextSpeed;
  int32_t nCursorHideTime;
  int32_t nWindowBaseFileId;
  int32_t nWindowAlpha;
  uint8_t NameColors[kNameColorEntries][kNameColorEntryBytes];
};
static_assert(sizeof(SystemSettings) == 816);

// The access name list, the access table and the read-flag bitmap with their sizes.
struct SystemFileRecords {
  VelHandle hAccessNameList;  // 33-byte records: name[32], flag
  uint8_t* lpAccessTable;     // two bits per FileId: 1 entered, 2 new
  uint32_t dwAccessTableSize;
  uint8_t* lpReadFlagBitmap;  // one bit per read-mark index
  uint32_t dwReadFlagBitmapSize;
};

// The records the accessors below work on (the root task's; set by its init). May be null
// before the root task exists: then reads give 0 and writes are dropped.
void AdvSystemFilesBind(SystemFileRecords* records);
SystemFileRecords* AdvSystemFiles();

// Read marks.
int AdvReadFlagIs(int32_t index);
void AdvReadFlagSet(int32_t index);
// File access bits: bit 0 entered, bit 1 new (set with bit 0 the first time).
void AdvAccessSet(int32_t file_id);
void AdvAccessClear(int32_t file_id);
void AdvAccessNewClear(int32_t file_id);  // bit 1 only
int AdvAccessGet(int32_t file_id);
// Access records of files outside File.dat. Names are compared over up to 32 bytes.
uint8_t* AdvAccessNameFind(const char* name);
int AdvAccessNameAdd(const char* name, uint8_t flag);
void AdvAccessNameEntry(const char* name);
void AdvAccessNameFlagClear(const char* name);
void AdvAccessNameNewClear(const char* name);  // bit 1 of the flag only

// set_access_all (0x0f0003): every byte of the access table becomes 0xFF. No result.
int AdvCmdSetAccessAll(EngineContext* ctx);

// Reads system.dat into d and applies its switches, or creates and writes the defaults.
// 0 only when even the defaults cannot be made (the game then ends).
int AdvSystemDataLoad(RootTaskData* d);
int AdvSystemDataCreate(RootTaskData* d);
int AdvSystemDataSave(RootTaskData* d);
// Creates the access name list and fills it from access.dat.
void AdvAccessDataLoad(RootTaskData* d);
int AdvAccessDataSave(RootTaskData* d);
// Frees the read-flag bitmap, the access table and the access name list.
void AdvSystemDataFree(RootTaskData* d);
// Deletes the engine's own files from the save folder. 1, or 0 when it cannot be listed.
int AdvSaveFilesDelete();
