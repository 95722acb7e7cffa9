// Read marks and access records: bounds-checked bit tables and the name list of files that
// are not in File.dat.
#include <cstring>

#include "engine/system/system_data.h"
#include <vel/vel.h>

namespace {
SystemFileRecords* g_records = nullptr;

// Gives up at 33 bytes, so a long or unterminated name is read no further than it takes to know it
// does not fit.
size_t NameLength(const char* name) {
  size_t n = 0;
  while (n <= kAccessNameBytes && name[n]) ++n;
  return n;  // kAccessNameBytes + 1 means "longer than 32"
}
}  // namespace

void AdvSystemFilesBind(SystemFileRecords* records) { g_records = records; }
SystemFileRecords* AdvSystemFiles() { return g_records; }

int AdvReadFlagIs(int32_t index) {
  if (!g_records || !g_records->lpReadFlagBitmap) return 0;
  // The size counts bytes, not marks: a bitmap of 3 bytes holds marks 0 to 23, and 24 / 8 = 3 is
  // refused.
  if (index < 0 || static_cast<uint32_t>(index) / 8 >= g_records->dwReadFlagBitmapSize) {
    VelDebugPrintf(0, 0, "read mark %d out of range", index);
    return 0;
  }
  // The lowest bit comes first: mark 13 is bit 5 of byte 1.
  return (g_records->lpReadFlagBitmap[index / 8] >> (index % 8)) & 1;
}

void AdvReadFlagSet(int32_t index) {
  if (!g_records || !g_records->lpReadFlagBitmap) return;
  if (index < 0 || static_cast<uint32_t>(index) / 8 >= g_records->dwReadFlagBitmapSize) {
    VelDebugPrintf(0, 0, "read mark %d out of range", index);
    return;
  }
  g_records->lpReadFlagBitmap[index / 8] |= static_cast<uint8_t>(1u << (index % 8));
}

namespace {
// Finds the byte and the shift of a file's bit pair for the four accessors below. File id 6 lies
// in byte 1 at shift 4. On null the shift is left alone and the caller does nothing or reports 0.
uint8_t* AccessByte(int32_t file_id, int* shift) {
  if (!g_records || !g_records->lpAccessTable) return nullptr;
  if (file_id < 0 || static_cast<uint32_t>(file_id) / 4 >= g_records->dwAccessTableSize) {
    VelDebugPrintf(0, 0, "file id %d out of the access table", file_id);
    return nullptr;
  }
  *shift = 2 * (file_id % 4);
  return &g_records->lpAccessTable[file_id / 4];
}
}  // namespace

void AdvAccessSet(int32_t file_id) {
  int shift = 0;
  uint8_t* b = AccessByte(file_id, &shift);
  if (!b) return;
  uint8_t bits = (*b >> shift) & 3;
  // A pair that already has the entered bit is kept, so a new bit taken away by AdvAccessNewClear
  // does not come back on a later visit: 1 stays 1, while 0 becomes 3.
  if (!(bits & 1)) bits = 3;
  *b = static_cast<uint8_t>((*b & ~(3 << shift)) | (bits << shift));
}

// Drops both bits, so the next AdvAccessSet counts as a first entry again.
void AdvAccessClear(int32_t file_id) {
  int shift = 0;
  uint8_t* b = AccessByte(file_id, &shift);
  if (b) *b = static_cast<uint8_t>(*b & ~(3 << shift));
}

void AdvAccessNewClear(int32_t file_id) {
  int shift = 0;
  uint8_t* b = AccessByte(file_id, &shift);
  if (b) *b = static_cast<uint8_t>(*b & ~(2 << shift));
}

int AdvAccessGet(int32_t file_id) {
  int shift = 0;
  uint8_t* b = AccessByte(file_id, &shift);
  return b ? (*b >> shift) & 3 : 0;
}

// Returns the list's own record, not a copy; the flag functions below write through it.
uint8_t* AdvAccessNameFind(const char* name) {
  if (!g_records || !g_records->hAccessNameList || !name) return nullptr;
  VelListPos pos;
  for (void* d = VelListFind(g_records->hAccessNameList, 0, &pos); d; d = VelListFindNext(&pos)) {
    auto* rec = static_cast<uint8_t*>(d);
    // A name of exactly 32 bytes has no NUL in its record and the flag follows directly, so the
    // compare has to stop at 32.
    if (std::strncmp(reinterpret_cast<const char*>(rec), name, kAccessNameBytes) == 0) return rec;
  }
  return nullptr;
}

int AdvAccessNameAdd(const char* name, uint8_t flag) {
  if (!g_records || !g_records->hAccessNameList || !name) return 0;
  size_t len = NameLength(name);
  if (len > kAccessNameBytes) return 0;
  auto* rec = static_cast<uint8_t*>(VelMemoryAlloc(kAccessRecordBytes, 1));
  // The list keeps this pointer, so the bytes filled in below show up in it. Once pushed, the
  // record is freed by AdvSystemDataFree.
  if (rec == nullptr || !VelListPush(g_records->hAccessNameList, rec, 0)) {
    VelMemoryFree(rec);
    return 0;
  }
  std::memcpy(rec, name, len);
  rec[kAccessNameBytes] = flag;
  return 1;
}

void AdvAccessNameEntry(const char* name) {
  // A name already listed keeps its flag, so this never adds a second record.
  if (AdvAccessNameFind(name)) return;
  if (!AdvAccessNameAdd(name, 3)) VelDebugPrintf(10, 0, "entry filename buffer over '%s'", name);
}

void AdvAccessNameFlagClear(const char* name) {
  if (uint8_t* rec = AdvAccessNameFind(name)) rec[kAccessNameBytes] = 0;
}

void AdvAccessNameNewClear(const char* name) {
  if (uint8_t* rec = AdvAccessNameFind(name)) rec[kAccessNameBytes] = static_cast<uint8_t>(rec[kAccessNameBytes] & ~2);
}

int AdvCmdSetAccessAll(EngineContext* ctx) {
  (void)ctx;
  // Every file entered and new (both bits of every entry).
  if (g_records != nullptr && g_records->lpAccessTable != nullptr)
    std::memset(g_records->lpAccessTable, 0xFF, g_records->dwAccessTableSize);
  return 1;
}
