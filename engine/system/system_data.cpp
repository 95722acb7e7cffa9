// system.dat and access.dat. system.dat is checked whole before anything of it is used: a file
// of the wrong size is treated as missing and fresh defaults are made. Both files are written
// atomically, so a crash while saving never loses the read marks.
#include "engine/system/system_data.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "audio/sound_settings.h"
#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/data_scramble.h"
#include "engine/startup/startup_globals.h"
#include <vel/vel.h>
#include "platform/byte_io.h"
#include "platform/file_io.h"
#include "platform/native_path.h"

namespace {

// Going over these counts only brings up a warning box in AdvSystemDataCreate; the tables are
// still sized from the real counts.
constexpr uint32_t kTextCountWarn = 200000;
constexpr uint32_t kFileCountWarn = 0x10000;

std::string SaveFile(const char* name) {
  return platform::NativePathFromCp932(std::string(SaveFolderPath) + "\\" + name);
}

// The fixed part of system.dat, one layout for reading and writing.
template <class IO>
void FixedLayout(IO& io, RootTaskData& d) {
  // The order of the calls here is the byte order of the file. Moving, adding or removing one
  // shifts everything behind it and makes existing files unreadable.
  SystemSettings& s = d.settings;
  for (int32_t* w : {reinterpret_cast<int32_t*>(&s.dwScriptStamp), &s.bAllMosaicThumbnails, &s.nWindowMode,
                     &s.bSkipUnread, &s.bEffectsOn, &s.bAspectPosition, &s.nNewestSaveSlot, &s.nAutoSpeed,
                     &s.nTextSpeed, &s.nCursorHideTime, &s.nWindowBaseFileId, &s.nWindowAlpha})
    io.Field(*w);
  io.Field(&s.NameColors[0][0], sizeof s.NameColors);
  SoundSettingsLayout(io, d.ctx.soundState);
  for (int32_t& w : d.ctx.script.SystemMemory) io.Field(w);
}

// Clears pointers and sizes together, so a second call does no harm and the accessors see "no
// table" until a new one is set.
void TablesFree(SystemFileRecords& f) {
  VelMemoryFree(f.lpReadFlagBitmap);
  VelMemoryFree(f.lpAccessTable);
  f.lpReadFlagBitmap = nullptr;
  f.lpAccessTable = nullptr;
  f.dwReadFlagBitmapSize = 0;
  f.dwAccessTableSize = 0;
}

// Gives a table the size the current lists need, keeping the marks it already holds.
bool TableResize(uint8_t** table, uint32_t* size, uint32_t wanted) {
  if (*size == wanted) return true;
  auto* fresh = static_cast<uint8_t*>(VelMemoryAlloc(wanted, 1));
  // The old table and its size stay as they were, so the two still agree after a failed
  // allocation.
  if (fresh == nullptr) return false;
  // Copies the smaller of the two sizes: going from 100 to 120 bytes keeps all 100, going to 80
  // drops the last 20.
  std::memcpy(fresh, *table, *size < wanted ? *size : wanted);
  VelMemoryFree(*table);
  *table = fresh;
  *size = wanted;
  return true;
}

void SettingsApply(const SystemSettings& s) {
  VelEffectEnable(s.bEffectsOn);
  VelWindowChangeMode(s.nWindowMode);
  VelCursorSetAutoHideTime(s.nCursorHideTime);
}

void WarnBox(const char* text) { VelMessageBox("警告", text, VEL_BOX_OK, VEL_ICON_WARNING, 0); }

}  // namespace

// Also the way out of every failure in AdvSystemDataLoad, so it starts by throwing away whatever a
// broken load left in the tables and settings. The access name list is not touched.
int AdvSystemDataCreate(RootTaskData* d) {
  SystemFileRecords& f = d->files;
  TablesFree(f);
  d->settings = {};
  AdvSoundSettingsDefaults(&d->ctx.soundState);
  for (int32_t& w : d->ctx.script.SystemMemory) w = 0;
  SystemSettings& s = d->settings;
  // Only defaults other than zero are set here; the other fields keep the zero of the cleared
  // block.
  s.bEffectsOn = 1;
  s.bAspectPosition = 1;
  s.nNewestSaveSlot = -1;
  s.nAutoSpeed = 50;
  s.nTextSpeed = 50;
  s.nWindowBaseFileId = -1;
  s.nWindowAlpha = -1;
  if (!AdvDataFileWordRead("Script.src", 4, &s.dwScriptStamp)) {
    VelErrorLogPrintf("システムファイルの作成に失敗。[Script.rc]");
    return 0;
  }
  uint32_t marks = 0, names = 0;
  if (!AdvDataFileWordRead("Text.dat", 12, &marks)) {
    VelErrorLogPrintf("システムファイルの作成に失敗。[Text.dat]");
    return 0;
  }
  if (marks > kTextCountWarn) WarnBox("テキストワード数が基準値をオーバーしました。\n管理者に報告してください。");
  // The extra byte covers a remainder and keeps the size above zero: 17 marks need 3 bytes, and a
  // count of 0 still gives 1.
  f.lpReadFlagBitmap = static_cast<uint8_t*>(VelMemoryAlloc(marks / 8 + 1, 1));
  if (f.lpReadFlagBitmap == nullptr) {
    VelErrorLogPrintf("システムファイルの作成に失敗。[メモリ不足 : 0x00]");
    return 0;
  }
  // Set only after the allocation has worked, so a size never stands beside a null table.
  f.dwReadFlagBitmapSize = marks / 8 + 1;
  if (!AdvDataFileWordRead("File.dat", 12, &names)) {
    VelErrorLogPrintf("システムファイルの作成に失敗。[File.dat]");
    return 0;
  }
  if (names >= kFileCountWarn) WarnBox("画像ファイル数が基準値をオーバーしました。\n管理者に報告してください。");
  // Four files share a byte: 10 files give 10 / 4 + 1 = 3 bytes.
  f.lpAccessTable = static_cast<uint8_t*>(VelMemoryAlloc(names / 4 + 1, 1));
  if (f.lpAccessTable == nullptr) {
    VelErrorLogPrintf("システムファイルの作成に失敗。[メモリ不足 : 0x01]");
    return 0;
  }
  f.dwAccessTableSize = names / 4 + 1;
  // Saving first puts the window's current mode into nWindowMode, so SettingsApply below asks for
  // that mode and not for the zero of the cleared block. A failed write is logged by the save and
  // does not fail the creation.
  AdvSystemDataSave(d);
  VelDebugPrintf(16, 0, "システムファイルを作成。");
  SettingsApply(s);
  return 1;
}

int AdvSystemDataLoad(RootTaskData* d) {
  std::vector<uint8_t> file;
  if (!platform::FileReadAll(SaveFile("system.dat"), &file)) {
    VelErrorLogPrintf("システムファイルの読み込みに失敗。[file open error]");
    return AdvSystemDataCreate(d);
  }
  SystemFileRecords& f = d->files;
  TablesFree(f);
  platform::ByteReader r(file.data(), file.size());
  r.U16();  // version word: written, never compared
  // Fills settings, sound state and SystemMemory before the file is known to be whole;
  // AdvSystemDataCreate sets all three again if the test below fails.
  FixedLayout(r, *d);
  uint32_t n = r.U32();
  // Points into the file buffer, so the buffer has to live until the copies below are done.
  const uint8_t* bitmap = r.Take(n);
  uint32_t m = r.U32();
  const uint8_t* table = r.Take(m);
  // One test after all the reads covers a short file, and Remaining catches a file with bytes left
  // over.
  if (!r.Ok() || r.Remaining() != 0) {
    VelDebugPrintf(0, 0, "system.dat: %zu bytes do not hold its tables; fresh system data is made", file.size());
    return AdvSystemDataCreate(d);
  }
  AdvSoundSettingsApply(&d->ctx.soundState);
  // An empty table still gets one byte, so null keeps meaning a failed allocation. The stored size
  // stays 0, and the accessors refuse every index until the resize below.
  f.lpReadFlagBitmap = static_cast<uint8_t*>(VelMemoryAlloc(n ? n : 1, 1));
  if (f.lpReadFlagBitmap == nullptr) {
    VelErrorLogPrintf("システムファイルの読み込みに失敗。[memory allocate error : 0x00]");
    return AdvSystemDataCreate(d);
  }
  std::memcpy(f.lpReadFlagBitmap, bitmap, n);
  f.dwReadFlagBitmapSize = n;
  f.lpAccessTable = static_cast<uint8_t*>(VelMemoryAlloc(m ? m : 1, 1));
  if (f.lpAccessTable == nullptr) {
    VelErrorLogPrintf("システムファイルの読み込みに失敗。[memory allocate error : 0x01]");
    return AdvSystemDataCreate(d);
  }
  std::memcpy(f.lpAccessTable, table, m);
  f.dwAccessTableSize = m;
  // Lists that grew under an unchanged stamp would put marks outside the stored tables.
  uint32_t marks = 0, names = 0;
  // A failed resize is only logged. The loaded table stays in use at its old size, and the range
  // checks of the accessors drop marks beyond it.
  if (AdvDataFileWordRead("Text.dat", 12, &marks) &&
      !TableResize(&f.lpReadFlagBitmap, &f.dwReadFlagBitmapSize, marks / 8 + 1))
    VelErrorLogPrintf("システムファイルの読み込みに失敗。[memory allocate error : 0x00]");
  if (AdvDataFileWordRead("File.dat", 12, &names) && !TableResize(&f.lpAccessTable, &f.dwAccessTableSize, names / 4 + 1))
    VelErrorLogPrintf("システムファイルの読み込みに失敗。[memory allocate error : 0x01]");
  SettingsApply(d->settings);
  return 1;
}

int AdvSystemDataSave(RootTaskData* d) {
  SystemFileRecords& f = d->files;
  // Takes the mode from the window itself, so a switch that never went through the settings is
  // stored too.
  d->settings.nWindowMode = VelCheckWindowMode();
  platform::ByteWriter w;
  w.U16(kSystemDataVersion);
  FixedLayout(w, *d);
  // Each table follows its byte count, from which AdvSystemDataLoad knows how much to take.
  w.U32(f.dwReadFlagBitmapSize);
  w.Bytes(f.lpReadFlagBitmap, f.dwReadFlagBitmapSize);
  w.U32(f.dwAccessTableSize);
  w.Bytes(f.lpAccessTable, f.dwAccessTableSize);
  if (!platform::AtomicFileWrite(SaveFile("system.dat"), w.Data(), w.Pos())) {
    VelErrorLogPrintf("システムファイルの読み込みに失敗 [file open error]");
    return 0;
  }
  return 1;
}

// The list is made before the file is read, so names can be recorded even when there is no
// access.dat. Names are added through the bound records, so AdvSystemFilesBind must already have
// been given d->files. Duplicates are not checked, and a second call would add every name again.
void AdvAccessDataLoad(RootTaskData* d) {
  SystemFileRecords& f = d->files;
  if (f.hAccessNameList == 0) f.hAccessNameList = VelListCreate();
  std::vector<uint8_t> file;
  if (!platform::FileReadAll(SaveFile("access.dat"), &file)) return;
  AdvDataDescramble(file.data(), file.size());
  // The offset never passes the size, so the subtraction cannot wrap. A partial record at the end
  // is ignored: 70 bytes give two records and 4 unused bytes.
  for (size_t at = 0; file.size() - at >= kAccessRecordBytes; at += kAccessRecordBytes) {
    // The extra byte ends a name that fills all 32.
    char name[kAccessNameBytes + 1] = {};
    std::memcpy(name, file.data() + at, kAccessNameBytes);
    AdvAccessNameAdd(name, file[at + kAccessNameBytes]);
  }
}

int AdvAccessDataSave(RootTaskData* d) {
  SystemFileRecords& f = d->files;
  if (f.hAccessNameList == 0) return 0;
  std::vector<uint8_t> out;
  VelListPos pos;
  for (void* rec = VelListFind(f.hAccessNameList, 0, &pos); rec; rec = VelListFindNext(&pos)) {
    auto* b = static_cast<uint8_t*>(rec);
    out.insert(out.end(), b, b + kAccessRecordBytes);
  }
  // Scrambles the collected copy; the records in the list stay readable for the accessors.
  AdvDataScramble(out.data(), out.size());
  return platform::AtomicFileWrite(SaveFile("access.dat"), out.data(), out.size()) ? 1 : 0;
}

void AdvSystemDataFree(RootTaskData* d) {
  SystemFileRecords& f = d->files;
  TablesFree(f);
  // The list does not free its records, so each is popped and freed before the list is released.
  // The zeroed handle lets AdvAccessDataLoad make a new one.
  if (f.hAccessNameList) {
    while (void* rec = VelListPopFirst(f.hAccessNameList)) VelMemoryFree(rec);
    VelListRelease(f.hAccessNameList);
    f.hAccessNameList = 0;
  }
}
