// Loading the script and the data lists, their accessors, archive.dat, system.dat and
// access.dat, on fixtures assembled by sasm into a temporary game folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/data_lists.h"
#include "engine/engine_context.h"
#include "engine/script/data_scramble.h"
#include "engine/startup/startup_globals.h"
#include "engine/system/system_data.h"
#include "platform/file_io.h"
#include "tests/support/engine_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/vel_fixture.h"
#include "tests/support/zip_builder.h"
#include "tools/sasm/sasm.h"
#include "vel/file/file_control.h"
#include "vel/ui/ui_control.h"

namespace {

namespace fs = std::filesystem;
using vel_file_test::BuildZip;
using vel_file_test::WriteFile;

// Built from the iterator range rather than a C string, so zero bytes inside a binary file are
// kept and sizes and offsets can be checked.
std::string ReadAll(const std::string& path) {
  std::vector<uint8_t> v;
  platform::FileReadAll(path, &v);
  return std::string(v.begin(), v.end());
}

using GameFolder = sorvane_test::GameFolderFixture;

// The values asserted below come from here. Both mov instructions take 12 bytes, so second lies at
// 12 and third at 24. The 3 after hello is its read mark, and tab is the base index of 7, 8, 9, so
// mem[r0 + tab] reads 7 while r0 is 0. Changing a line here moves those numbers.
const char* kGame = u8R"(
.stamp 0x11223344
.text hello 3 "こんにちは"
.text last "end"
.file bg "bg01.png"
.file se "se/Door.ogg"
.mem tab 7, 8, 9
first:
    mov r1, 1
second:
    mov r2, mem[r0 + tab]
third:
)";

// Loads the lists from the folder that Assemble filled. A test assembles first, then calls
// LoadInto, and calls Free before its harness goes out of scope.
class DataLists : public GameFolder {
 protected:
  void LoadInto(sorvane_test::EngineHarness& h) {
    // The loader reports failure through err, which may still be null, hence the guard in the
    // message. A failed ASSERT returns from this helper alone; the calling test goes on.
    const char* err = nullptr;
    ASSERT_EQ(AdvDataListsLoad(h.ctx(), &err), 1) << (err ? err : "");
  }
  // Releases both the script image and the lists. It is also called after a load that failed
  // partway, so both calls have to cope with lists that were not filled.
  void Free(sorvane_test::EngineHarness& h) {
    AdvScriptImageFree(h.ctx());
    AdvDataListsFree(h.ctx());
  }
};

// Runs the same checks on the plain and the scrambled form, so both must decode to identical data.
TEST_F(DataLists, LoadsPlainAndScrambledListsAlike) {
  for (bool scramble : {false, true}) {
    sasm::Images im = Assemble(std::string(scramble ? ".scramble\n" : "") + kGame);
    // A leading '$' marks a scrambled list. Without this check the second pass could go through on
    // plain files and prove nothing about descrambling.
    if (scramble) {
      EXPECT_EQ(im.vText[0], '$');
    }
    sorvane_test::EngineHarness h;
    LoadInto(h);
    EngineContext* ctx = h.ctx();
    // The program counter counts from the start of the script file, past its three header words,
    // while label offsets count from the first code word. That is why the pc is 12 here and the
    // label first gives 0.
    EXPECT_EQ(ctx->script.runner.dwPc, 12u);
    EXPECT_STREQ(AdvTextPtr(ctx, im.mSymbols["hello"]), "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD");
    EXPECT_EQ(AdvTextReadMarkGet(ctx, im.mSymbols["hello"]), 3);
    char name[kFileNameBytes + 1] = {};
    AdvFileNameGet(ctx, name, im.mSymbols["se"], 0);
    EXPECT_STREQ(name, "SE/DOOR.OGG");
    EXPECT_EQ(AdvMemTableWords(ctx), 3u);
    // Id 0 stands for no label and also answers 0.
    EXPECT_EQ(AdvLabelOffsetGet(ctx, 0), 0u);
    EXPECT_EQ(AdvLabelOffsetGet(ctx, static_cast<int32_t>(im.mSymbols["second"])), 12u);
    EXPECT_EQ(AdvLabelOffsetGet(ctx, static_cast<int32_t>(im.mSymbols["third"])), 24u);
    ASSERT_EQ(h.Run(), 1);
    // The first value of tab, so the running script sees the loaded table and not just the
    // accessors.
    EXPECT_EQ(ctx->script.RegisterFile[2], 7);
    Free(h);
  }
}

// A real label can give 0 as well, so the return value cannot tell a bad id from label 1. The log
// line is what separates them.
TEST_F(DataLists, LabelsOutsideTheTableAreNone) {
  ExpectError("label");
  Assemble(kGame);
  sorvane_test::EngineHarness h;
  LoadInto(h);
  EXPECT_EQ(AdvLabelOffsetGet(h.ctx(), 1), 0u);  // label 1 = "first" at the first code word
  EXPECT_EQ(AdvLabelOffsetGet(h.ctx(), 4), 0u);  // one past the last
  EXPECT_EQ(AdvLabelOffsetGet(h.ctx(), -1), 0u);
  EXPECT_TRUE(Logged("label 4 out of range", 0));
  EXPECT_TRUE(Logged("label -1 out of range", 0));
  Free(h);
}

// AdvTextGet puts the text at offset 4 of the buffer, so the size passed in has to cover those 4
// bytes, the text and its terminator.
TEST_F(DataLists, TextGetStaysInsideItsBuffers) {
  ExpectError("text id out of range");
  sasm::Images im = Assemble(kGame);
  sorvane_test::EngineHarness h;
  LoadInto(h);
  EngineContext* ctx = h.ctx();
  // The last record: only the bytes up to the end of Text.dat are copied.
  char buf[256];
  // Filled with a nonzero byte so that the zero expected at buf[255] must have been written by the
  // call.
  std::memset(buf, 'x', sizeof buf);
  AdvTextGet(ctx, buf, im.mSymbols["last"], sizeof buf);
  EXPECT_STREQ(buf + 4, "end");
  EXPECT_EQ(buf[255], 0);
  // A full 2046-byte slot into a 256-byte buffer is cut and terminated.
  std::memset(ctx->stringVariables.szSlots[3], 'a', kStringSlotBytes - 1);
  ctx->stringVariables.szSlots[3][kStringSlotBytes - 1] = 0;
  struct {
    char b[64];
    char guard[8];
  } g;
  std::memcpy(g.guard, "GUARDGU", 8);
  // Ids from 0x10000000 up name a string variable, the low part being the slot: 0x10000003 is slot
  // 3.
  AdvTextGet(ctx, g.b, 0x10000003, sizeof g.b);
  // 64 bytes less the 4 in front and the terminator leave 59 characters. The guard lies right
  // behind b, so a write past the end would change it.
  EXPECT_EQ(std::strlen(g.b + 4), 59u);
  EXPECT_STREQ(g.guard, "GUARDGU");
  // Ids outside Text.dat and none give empty texts.
  AdvTextGet(ctx, buf, 0x0FFFFFFF, sizeof buf);
  // 0x0FFFFFFF is the last value below the string variable range, so it is looked up as a text id.
  // The buffer held other text before, so the zero shows that an empty text was written.
  EXPECT_EQ(buf[4], 0);
  AdvTextGet(ctx, buf, 4, sizeof buf);  // inside the header
  EXPECT_EQ(buf[4], 0);
  EXPECT_STREQ(AdvTextPtr(ctx, 0x7FFFFF), "");
  Free(h);
}

// Adds bound access records to the list tests, so that name lookups have somewhere to leave their
// marks: the table for names in File.dat, the name list for others.
class FileNames : public DataLists {
 protected:
  void SetUp() override {
    DataLists::SetUp();
    // Access marks take 2 bits a file, so 4 bytes hold 16 files, more than kGame lists.
    records_.lpAccessTable = static_cast<uint8_t*>(VelMemoryAlloc(4, 1));
    records_.dwAccessTableSize = 4;
    records_.hAccessNameList = VelListCreate();
    AdvSystemFilesBind(&records_);
  }
  void TearDown() override {
    // Unbound before anything is freed, so the accessors do not keep a pointer to released memory.
    // The name records are separate allocations and are freed one by one before the list itself.
    AdvSystemFilesBind(nullptr);
    VelMemoryFree(records_.lpAccessTable);
    while (void* r = VelListPopFirst(records_.hAccessNameList)) VelMemoryFree(r);
    VelListRelease(records_.hAccessNameList);
    DataLists::TearDown();
  }
  SystemFileRecords records_{};
};

TEST_F(FileNames, StringReferencesAreUpperCasedFoundAndMarked) {
  sasm::Images im = Assemble(kGame);
  sorvane_test::EngineHarness h;
  LoadInto(h);
  EngineContext* ctx = h.ctx();
  char name[kFileNameBytes + 1] = {};
  // Written in lower case on purpose: File.dat holds the upper-cased name, so the lookup succeeds
  // only if the conversion comes first.
  std::strcpy(ctx->stringVariables.szSlots[0], "bg01.png");
  AdvFileNameGet(ctx, name, 0x10000000, 1);
  EXPECT_STREQ(name, "BG01.PNG");
  // 3 is both bits of the entry, entered and new. The last argument of AdvFileNameGet, 1 here,
  // asks for the mark.
  EXPECT_EQ(AdvAccessGet(static_cast<int32_t>(im.mSymbols["bg"])), 3);
  AdvFileNameGet(ctx, name, 0x10000000, 1);  // the second time only "entered" stays
  // Still 3: asking for the same name again changes neither bit.
  EXPECT_EQ(AdvAccessGet(static_cast<int32_t>(im.mSymbols["bg"])), 3);
  // An address stays as written and is never marked.
  std::strcpy(ctx->stringVariables.szSlots[1], "http://example.org/a");
  AdvFileNameGet(ctx, name, 0x10000001, 1);
  EXPECT_STREQ(name, "http://example.org/a");
  // Covers both calls so far: a name found in File.dat is marked in the table and gets no list
  // record, and an address gets none either.
  EXPECT_EQ(VelListGetDataCount(records_.hAccessNameList, 0), 0);
  // A name that is not in File.dat goes to the name list; only 31 bytes of a slot are taken.
  std::strcpy(ctx->stringVariables.szSlots[2], "abcdefghijklmnopqrstuvwxyz0123456789");
  AdvFileNameGet(ctx, name, 0x10000002, 1);
  // 26 letters and the digits 0 to 4 make 31 bytes, leaving the last byte of a 32-byte name for
  // the terminator.
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
  EXPECT_NE(AdvAccessNameFind("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"), nullptr);
  // Half-width kana take the next byte with them: 0xB1 'a' keeps its 'a'.
  std::strcpy(ctx->stringVariables.szSlots[4], "\xB1" "a.png");
  AdvFileNameGet(ctx, name, 0x10000004, 0);
  EXPECT_STREQ(name, "\xB1" "a.PNG");
  Free(h);
}

// The search needs the list in unsigned byte order. With signed chars 0x81 and 0x95 would sort
// before "A", and a search through this list would go wrong.
TEST_F(FileNames, FindComparesAllBytesUnsigned) {
  // Hand-made File.dat: names sorted by unsigned bytes, two differing only in byte 31.
  std::vector<std::string> names = {"A", std::string(31, 'B') + "\x01", std::string(31, 'B') + "\x02",
                                    "Z", "\x81\x40X", "\x95\x5C"};
  // Names start after a 16-byte header, each padded with zeros to 32 bytes, so entry i begins at
  // 16 + 32 * i.
  std::vector<uint8_t> list(16, 0);
  for (const std::string& n : names) {
    std::string padded = n;
    padded.resize(32, '\0');
    list.insert(list.end(), padded.begin(), padded.end());
  }
  sorvane_test::EngineHarness h;
  // A minimal script: the bytes "Sv20", a zero word, start offset 12 and one code word, which is
  // where that offset points.
  h.Load(sorvane_test::WordsToBytes({0x30327653u, 0, 12, 0x00010016}), list);
  for (size_t i = 0; i < names.size(); ++i) {
    char key[32] = {};
    // Copied by length, since two of the names fill all 32 bytes and leave no terminator. The
    // search has to stop at the record size by itself.
    std::memcpy(key, names[i].data(), names[i].size());
    EXPECT_EQ(AdvFileListFind(h.ctx(), key), static_cast<int32_t>(i)) << i;
  }
  char missing[32] = {};
  std::memcpy(missing, std::string(31, 'B').data(), 31);
  // Shares its first 31 bytes with two entries and differs in the last alone. A comparison that
  // left out that byte would report a match.
  EXPECT_EQ(AdvFileListFind(h.ctx(), missing), -1);
  ExpectError("file id out of range");
  char out[32];
  AdvFileNameGet(h.ctx(), out, 6, 1);  // one past the names
  EXPECT_EQ(out[0], 0);
}

// A bad or absent file must make the load return 0 and name the list at fault, whatever was loaded
// before it.
TEST_F(DataLists, BrokenFilesEndTheInitWithTheirLogLine) {
  ExpectError("too short");
  ExpectError("start offset");
  struct Case {
    const char* file;
    // A case given as a plain literal ends at its first zero byte: "Sv20\1\0\0\0" becomes 5 bytes,
    // less than a script header. The cases built from script keep their zeros.
    std::string bytes;
    const char* error;
  };
  sasm::Images good = Assemble(kGame);
  std::string script(good.vScript.begin(), good.vScript.end());
  std::string bad_start = script;
  // Byte 8 is the low byte of the start offset, so 12 becomes 240, past the end of this short
  // script.
  bad_start[8] = static_cast<char>(0xF0);  // start offset far outside
  const std::vector<Case> cases = {
      {"Script.src", "Sv21" + script.substr(4), "script load error"},
      {"Script.src", "Sv20\1\0\0\0", "script load error"},
      {"Script.src", bad_start, "script load error"},
      {"File.dat", "$short", "filelist load error"},
      {"Text.dat", "", "textlist load error"},
      {"Mem.dat", "0123456789", "tablelist load error"},
      {"Point.dat", "x", "pointlist load error"},
  };
  for (const Case& c : cases) {
    // Writes a good set again, undoing the file the previous pass broke, so each pass has a single
    // bad file.
    Assemble(kGame);
    WriteFile(dir_ + "/data/" + c.file, c.bytes);
    sorvane_test::EngineHarness h;
    const char* err = nullptr;
    EXPECT_EQ(AdvDataListsLoad(h.ctx(), &err), 0) << c.file;
    EXPECT_STREQ(err, c.error) << c.file;
    Free(h);
  }
  // The last pass damaged only Point.dat, so removing it leaves the other lists good. Absent and
  // too short give the same error.
  fs::remove(dir_ + "/data/Point.dat");
  sorvane_test::EngineHarness h;
  const char* err = nullptr;
  EXPECT_EQ(AdvDataListsLoad(h.ctx(), &err), 0);
  EXPECT_STREQ(err, "pointlist load error");
  Free(h);
}

// ---- archive.dat -----------------------------------------------------------------------------

class ArchiveList : public GameFolder {
 protected:
  // Three archives with one distinct entry each, so finding an entry tells which archive is
  // registered. The search paths are cleared first so that nothing registered earlier can answer.
  void SetUp() override {
    GameFolder::SetUp();
    VelSystemPathClear();
    WriteFile(dir_ + "/a.pac", BuildZip({{"A.TXT", "a"}}));
    WriteFile(dir_ + "/b.pac", BuildZip({{"B.TXT", "b"}}));
    WriteFile(dir_ + "/c.pac", BuildZip({{"C.TXT", "c"}}));
    VelHeadlessSetBoxHook(&ArchiveList::OnBox, this);
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture and has to go before the object does.
    VelHeadlessSetBoxHook(nullptr, nullptr);
    GameFolder::TearDown();
  }
  static void OnBox(const char* caption, const char* text, int, void* user) {
    static_cast<ArchiveList*>(user)->boxes_.push_back(std::string(caption) + ": " + text);
  }
  // Handles are zero or above when the open succeeds, and are closed at once so that no archive
  // stays in use between cases.
  bool Found(const char* name) {
    int h = VelFileCreate(name, nullptr);
    if (h >= 0) VelFileClose(h);
    return h >= 0;
  }
  std::vector<std::string> boxes_;
};

TEST_F(ArchiveList, FieldsNameTheArchivesInOrder) {
  // A comma separates fields and a bar the archives within one; blanks and line ends around names
  // are dropped. Field 0 is a and b, field 1 is c, though the comma starts the second line, and
  // field 2 does not exist.
  WriteFile(dir_ + "/data/archive.dat", "a| b\r\n,c\r\n");
  struct Case {
    int field;
    int result;
    bool a, b, c;
  };
  for (const Case& t : std::vector<Case>{{0, 1, true, true, false}, {1, 1, false, false, true}, {2, 0, false, false, false}}) {
    // Registered paths outlast a load, so without this the archives of field 0 would still be
    // found while field 1 is checked.
    VelSystemPathClear();
    boxes_.clear();
    EXPECT_EQ(AdvArchiveDataLoad(t.field), t.result) << t.field;
    EXPECT_EQ(Found("A.TXT"), t.a) << t.field;
    EXPECT_EQ(Found("B.TXT"), t.b) << t.field;
    EXPECT_EQ(Found("C.TXT"), t.c) << t.field;
    EXPECT_TRUE(Found("archive.dat"));  // "data" is registered in every case
    if (t.result == 0) {
      ASSERT_EQ(boxes_.size(), 1u);
      // The file was there but lacked the field. When neither folder has the file the text is
      // "ArchiveData Fail", as the next test expects.
      EXPECT_EQ(boxes_[0], "error: ArchiveData Read Fail");
    } else {
      EXPECT_TRUE(boxes_.empty());
    }
  }
}

TEST_F(ArchiveList, FallsBackToTheCsvFolderThenFails) {
  fs::create_directories(dir_ + "/csv");
  WriteFile(dir_ + "/csv/archive.dat", "c");
  EXPECT_EQ(AdvArchiveDataLoad(0), 1);
  EXPECT_TRUE(Found("C.TXT"));
  fs::remove(dir_ + "/csv/archive.dat");
  VelSystemPathClear();
  EXPECT_EQ(AdvArchiveDataLoad(0), 0);
  // Exactly one box for both loads, so the fallback that worked stayed silent.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "error: ArchiveData Fail");
}

// ---- system.dat and access.dat -----------------------------------------------------------------

class SystemFiles : public GameFolder {
 protected:
  void SetUp() override {
    GameFolder::SetUp();
    // 16 read marks (0..15) and 4 names: tables of 3 and 2 bytes.
    std::string src = ".stamp 0x0BADF00D\n";
    // Text i carries read mark i. The table sizes follow from count / 8 + 1 for marks and count /
    // 4 + 1 for files.
    for (int i = 0; i < 16; ++i) src += ".text t" + std::to_string(i) + " " + std::to_string(i) + " \"x\"\n";
    for (int i = 0; i < 4; ++i) src += ".file f" + std::to_string(i) + " \"f" + std::to_string(i) + ".png\"\n";
    src += "nop\n";
    Assemble(src);
    d_ = static_cast<RootTaskData*>(std::calloc(1, sizeof(RootTaskData)));
    AdvSystemFilesBind(&d_->files);
  }
  void TearDown() override {
    // The tables inside the block are freed while it is still bound and allocated; the block
    // itself goes last.
    AdvSystemDataFree(d_);
    AdvSystemFilesBind(nullptr);
    std::free(d_);
    GameFolder::TearDown();
  }
  // Stands in for a restart: memory is released and zeroed while the files in save stay. What a
  // later load shows can therefore only have come from disk.
  RootTaskData* Fresh() {
    AdvSystemDataFree(d_);
    std::memset(static_cast<void*>(d_), 0, sizeof(RootTaskData));
    AdvSystemFilesBind(&d_->files);
    return d_;
  }
  std::string SystemDat() { return ReadAll(dir_ + "/save/system.dat"); }
  RootTaskData* d_ = nullptr;
};

TEST_F(SystemFiles, DefaultsAreMadeAndRoundTripByteExactly) {
  ASSERT_EQ(AdvSystemDataLoad(d_), 1);  // no file: defaults, written at once
  EXPECT_TRUE(Logged("[file open error]", 0));
  ExpectError("[file open error]");
  std::string first = SystemDat();
  ASSERT_EQ(first.size(), kSystemDataFixedBytes + 3 + 2);
  EXPECT_EQ(d_->settings.dwScriptStamp, 0x0BADF00Du);
  EXPECT_EQ(d_->settings.nAutoSpeed, 50);
  EXPECT_EQ(d_->settings.nNewestSaveSlot, -1);
  EXPECT_EQ(static_cast<uint8_t>(first[0]), 0x1A);
  uint32_t stamp;
  // The stamp starts at offset 2, which is not aligned for a 32-bit read, so it is copied out.
  std::memcpy(&stamp, first.data() + 2, 4);
  EXPECT_EQ(stamp, 0x0BADF00Du);
  // Marks, memory and settings survive a save and a load, byte for byte.
  AdvReadFlagSet(15);
  AdvAccessSet(3);
  d_->ctx.script.SystemMemory[1023] = -5;
  d_->settings.nTextSpeed = 77;
  // No later line reads this byte directly. It is covered by the comparison of the second save
  // with the first, which would differ if the sound block were not restored whole.
  d_->ctx.soundState.voiceCategories[0].szKey[12] = static_cast<char>(0xAB);  // byte 100 of the sound block
  ASSERT_EQ(AdvSystemDataSave(d_), 1);
  std::string saved = SystemDat();
  Fresh();
  ASSERT_EQ(AdvSystemDataLoad(d_), 1);
  EXPECT_EQ(AdvReadFlagIs(15), 1);
  // The neighbouring mark stays clear, so setting 15 touched its own bit only.
  EXPECT_EQ(AdvReadFlagIs(14), 0);
  EXPECT_EQ(AdvAccessGet(3), 3);
  EXPECT_EQ(d_->ctx.script.SystemMemory[1023], -5);
  EXPECT_EQ(d_->settings.nTextSpeed, 77);
  ASSERT_EQ(AdvSystemDataSave(d_), 1);
  EXPECT_EQ(SystemDat(), saved);
  for (auto& e : fs::directory_iterator(dir_ + "/save"))  // no temporary left behind
    EXPECT_TRUE(e.path().filename() == "system.dat") << e.path();
}

// The length must match the stored table sizes exactly: one byte less, one more, a cut at 100, or
// a wrong count each discard the whole file. The load still returns 1 and writes defaults back.
TEST_F(SystemFiles, DamagedFilesCountAsMissing) {
  ExpectError("[file open error]");
  ExpectError("do not hold its tables");
  ASSERT_EQ(AdvSystemDataLoad(d_), 1);
  AdvReadFlagSet(2);
  ASSERT_EQ(AdvSystemDataSave(d_), 1);
  const std::string good = SystemDat();
  std::string wrong_n = good;
  // The length stays right here, so only the check of the count against the bytes present can
  // catch it.
  wrong_n[7858] = 9;  // n says 9, the file holds 3
  for (const std::string& bad : {good.substr(0, good.size() - 1), good + "x", good.substr(0, 100), wrong_n}) {
    WriteFile(dir_ + "/save/system.dat", bad);
    Fresh();
    ASSERT_EQ(AdvSystemDataLoad(d_), 1);
    // The good file had this mark set, so 0 shows that nothing was taken over from the damaged
    // copy.
    EXPECT_EQ(AdvReadFlagIs(2), 0);  // fresh defaults
    EXPECT_EQ(SystemDat().size(), good.size());
  }
}

// A file with smaller tables is not damaged as long as its own sizes agree. The tables grow from 3
// and 2 bytes to 6 and 6, and the old marks keep their places.
TEST_F(SystemFiles, TablesGrowWithTheListsKeepingTheirMarks) {
  ExpectError("[file open error]");
  ASSERT_EQ(AdvSystemDataLoad(d_), 1);
  AdvReadFlagSet(9);
  AdvAccessSet(1);
  ASSERT_EQ(AdvSystemDataSave(d_), 1);
  // Same stamp, more texts and files.
  std::string src = ".stamp 0x0BADF00D\n";
  for (int i = 0; i < 40; ++i) src += ".text t" + std::to_string(i) + " " + std::to_string(i) + " \"x\"\n";
  for (int i = 0; i < 20; ++i) src += ".file f" + std::to_string(i) + " \"f" + std::to_string(i) + ".png\"\n";
  src += "nop\n";
  Assemble(src);
  Fresh();
  ASSERT_EQ(AdvSystemDataLoad(d_), 1);
  EXPECT_EQ(d_->files.dwReadFlagBitmapSize, 40u / 8 + 1);
  EXPECT_EQ(d_->files.dwAccessTableSize, 20u / 4 + 1);
  EXPECT_EQ(AdvReadFlagIs(9), 1);
  EXPECT_EQ(AdvAccessGet(1), 3);
  AdvReadFlagSet(39);
  // Mark 39 falls in byte 4, beyond the 3 bytes of the saved table, so this fails unless the table
  // really grew.
  EXPECT_EQ(AdvReadFlagIs(39), 1);
}

// set_access_all marks every file entered and new (the padding entries of the last byte too);
// the marks are kept by the next save.
TEST_F(SystemFiles, SetAccessAllMarksEveryFile) {
  ExpectError("[file open error]");
  ASSERT_EQ(AdvSystemDataLoad(d_), 1);
  ASSERT_EQ(d_->files.dwAccessTableSize, 2u);
  AdvAccessSet(1);
  // File 1 starts with a mark that was set and then cleared, so the call has to raise it again and
  // not just fill untouched entries.
  AdvAccessClear(1);
  // The harness has a context of its own; the script reaches the table in d_ through the records
  // bound in SetUp.
  sorvane_test::EngineHarness h;
  h.Assemble("call set_access_all\nmov r1, 1\n");
  h.Run();
  EXPECT_EQ(h.ctx()->script.RegisterFile[1], 1);  // handled: no internal-error line, went on
  for (int id = 0; id < 4; ++id) EXPECT_EQ(AdvAccessGet(id), 3) << id;
  EXPECT_EQ(d_->files.lpAccessTable[0], 0xFF);
  // Four files at 2 bits each fill byte 0, so byte 1 is padding alone and is still set.
  EXPECT_EQ(d_->files.lpAccessTable[1], 0xFF);
  ASSERT_EQ(AdvSystemDataSave(d_), 1);
  std::string file = SystemDat();
  EXPECT_EQ(file.substr(file.size() - 2), "\xFF\xFF");
}

TEST_F(SystemFiles, AccessDatKeepsItsPlainTailAndReversesOrder) {
  d_->files.hAccessNameList = VelListCreate();
  // Each name is added at the head, so ONE ends up as the tail and is the last record written.
  for (const char* n : {"ONE", "TWO", "THREE", "FOUR", "FIVE"}) ASSERT_EQ(AdvAccessNameAdd(n, 3), 1);
  EXPECT_EQ(AdvAccessNameAdd("123456789012345678901234567890123", 3), 0);  // 33 bytes
  AdvAccessNameFlagClear("ONE");
  ASSERT_EQ(AdvAccessDataSave(d_), 1);
  std::string file = ReadAll(dir_ + "/save/access.dat");
  // Five records of 33 bytes, a 32-byte name field and a flag byte. The last flag is at 4 * 33 +
  // 32 = 164.
  ASSERT_EQ(file.size(), 165u);
  EXPECT_EQ(file[164], 0);  // the flag of ONE (the tail record): the last byte stays plain
  std::string plain = file;
  AdvDataDescramble(plain.data(), plain.size());
  EXPECT_EQ(plain.substr(0, 4), std::string("FIVE"));
  // This zeroes the list handle, and no new list is made here, so the load has to provide one.
  Fresh();
  AdvAccessDataLoad(d_);
  // Each record goes to the head, so the list comes back reversed.
  std::vector<std::string> order;
  VelListPos pos;
  for (void* r = VelListFind(d_->files.hAccessNameList, 0, &pos); r; r = VelListFindNext(&pos))
    order.push_back(static_cast<char*>(r));
  EXPECT_EQ(order, (std::vector<std::string>{"ONE", "TWO", "THREE", "FOUR", "FIVE"}));
  // Offset 32 is the flag behind the name field. The cleared flag of ONE and the 3 of TWO both
  // come back with their own names despite the changed order.
  EXPECT_EQ(AdvAccessNameFind("ONE")[32], 0);
  EXPECT_EQ(AdvAccessNameFind("TWO")[32], 3);
}

}  // namespace
