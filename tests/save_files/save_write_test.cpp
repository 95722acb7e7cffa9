// Writing a slot: what the file holds, the newest slot, and saves interrupted at every step.
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/save_files/save_files_fixture.h"

namespace save_files_test {
namespace {

using save_test::WordAt;

TEST_F(SaveFileTest, ASaveIsTheHeldSnapshotWithThisMomentsThumbnailAndText) {
  Assemble(kTwoPointScript);
  AdvScriptRun(ctx_);
  SaveContext& s = ctx_->saveContext;
  ASSERT_EQ(s.bSavePointHeld, 1u);
  const std::vector<uint8_t> held = Held();
  // The moment of saving has its own thumbnail and text; the title stays the save point's.
  std::memset(s.lpThumbPixels, 0x5A, s.dwThumbBytes);
  std::memset(s.szSaveText, 0, sizeof s.szSaveText);
  std::strcpy(s.szSaveText, "at the saving moment");
  s.dwTitleTextId = 77;
  Cmd(AdvCmdSave, {3, 1});
  const std::vector<uint8_t> file = FileBytes(Slot(3));
  ASSERT_EQ(file.size(), held.size());
  EXPECT_EQ(std::memcmp(file.data() + 0x1024, s.lpThumbPixels, s.dwThumbBytes), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 8), "at the saving moment");
  EXPECT_EQ(WordAt(file, 4), WordAt(held, 4)) << "the title id is the save point's";
  EXPECT_EQ(WordAt(file, 0), 0u) << "a save is unlocked";
  const size_t blocks = 0x1024 + s.dwThumbBytes;
  EXPECT_TRUE(std::equal(file.begin() + blocks, file.end(), held.begin() + blocks)) << "the state is the save point's";
  EXPECT_EQ(Newest(), 3);
  EXPECT_EQ(Listing(), std::vector<std::string>{"save003.dat"});

  // Without "set newest" the newest slot stays.
  Cmd(AdvCmdSave, {4, 0});
  EXPECT_TRUE(Exists(Slot(4)));
  EXPECT_EQ(Newest(), 3);
  // Loading the file returns to the save point's state.
  ASSERT_EQ(AdvSaveLoad(ctx_, 3), 1);
  EXPECT_EQ(ctx_->script.UserMemory[0], 11);
  EXPECT_EQ(ctx_->script.runner.dwPc, Label("saved"));
}

TEST_F(SaveFileTest, NothingIsSavedWithoutAHeldSavePointOrToASlotOutsideTheRange) {
  Assemble(kTwoPointScript);
  AdvScriptRun(ctx_);
  ExpectError("error : save file no [1000]");
  ExpectError("error : save file no [-1]");
  Cmd(AdvCmdSave, {1000, 1});
  Cmd(AdvCmdSave, {-1, 1});
  AdvCmdSavePointClear(ctx_);
  Cmd(AdvCmdSave, {3, 1});
  EXPECT_TRUE(Listing().empty());
  EXPECT_EQ(Newest(), -1);
}

TEST_F(SaveFileTest, AThumbnailResizedSinceTheSavePointIsFramedWithItsOwnSize) {
  Assemble(kTwoPointScript);
  AdvScriptRun(ctx_);
  SaveContext& s = ctx_->saveContext;
  const std::vector<uint8_t> held = Held();
  const uint32_t old_bytes = s.dwThumbBytes;
  ASSERT_EQ(AdvSaveThumbnailSizeSet(ctx_, 40, 20), 1);
  std::memset(s.lpThumbPixels, 0x33, s.dwThumbBytes);
  ASSERT_EQ(AdvSaveFileWrite(ctx_, AdvSaveSlotPath(3, false).c_str()), 1);
  const std::vector<uint8_t> file = FileBytes(Slot(3));
  ASSERT_EQ(file.size(), held.size() - old_bytes + 40 * 20 * 4);
  EXPECT_EQ(WordAt(file, 0x1014), 40u);
  EXPECT_EQ(WordAt(file, 0x1018), 20u);
  EXPECT_EQ(WordAt(file, 0x101C), 3200u);
  SnapshotError why{};
  EXPECT_EQ(AdvSnapshotCheck(ctx_, file.data(), file.size(), &why), 1) << why.szWhat;
  EXPECT_EQ(Held(), held) << "the held snapshot keeps its own frame";
  ASSERT_EQ(AdvSaveLoad(ctx_, 3), 1);
  EXPECT_EQ(s.nThumbWidth, 40);
  EXPECT_EQ(ctx_->script.UserMemory[0], 11);
}

TEST_F(SaveFileTest, ASuccessfulSaveRemovesTheSlotsTemporariesLeftByAKilledWriter) {
  Assemble(kTwoPointScript);
  AdvScriptRun(ctx_);
  FilePut(dir_ + "/save003.dat.tmp-99999", {1, 2, 3});
  FilePut(dir_ + "/save004.dat.tmp-99999", {1, 2, 3});
  Cmd(AdvCmdSave, {3, 1});
  EXPECT_EQ(Listing(), (std::vector<std::string>{"save003.dat", "save004.dat.tmp-99999"}));
}

// File calls that fail the way a full disk, a bad disk or a refused rename does.
struct Failure {
  const char* name;
  enum Kind { kCreate, kWrite, kSync, kRename } kind;
  long write_limit;  // kWrite: bytes written before the disk is full
};
Failure g_failure;
long g_written;

int FailCreate(const char* path) {
  if (g_failure.kind == Failure::kCreate) {
    errno = EACCES;
    return -1;
  }
  return platform::FileIoSystemSeam().create(path);
}
long FailWrite(int fd, const void* data, size_t size) {
  if (g_failure.kind == Failure::kWrite) {
    const long room = g_failure.write_limit - g_written;
    if (room <= 0) {
      errno = ENOSPC;
      return -1;
    }
    size = std::min(size, static_cast<size_t>(room));
  }
  long w = platform::FileIoSystemSeam().write(fd, data, size);
  if (w > 0) g_written += w;
  return w;
}
int FailSync(int fd) {
  if (g_failure.kind == Failure::kSync) {
    errno = EIO;
    return -1;
  }
  return platform::FileIoSystemSeam().sync(fd);
}
int FailRename(const char* from, const char* to) {
  if (g_failure.kind == Failure::kRename) {
    errno = EIO;
    return -1;
  }
  return platform::FileIoSystemSeam().rename(from, to);
}
const platform::FileIoSeam kFailingSeam{FailCreate, FailWrite, FailSync, FailRename,
                                        platform::FileIoSystemSeam().exchange};

TEST_F(SaveFileTest, AnInterruptedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  Assemble(kTwoPointScript);
  AdvScriptRun(ctx_);
  const long n = ctx_->saveContext.dwThumbBytes;
  const Failure table[] = {
      {"not created", Failure::kCreate, 0},
      {"full at 0 bytes", Failure::kWrite, 0},
      {"full at 100 bytes", Failure::kWrite, 100},
      {"full at the thumbnail", Failure::kWrite, 0x1024},
      {"full inside the blocks", Failure::kWrite, 0x1024 + n + 5000},
      {"flush fails", Failure::kSync, 0},
      {"rename fails", Failure::kRename, 0},
  };
  ExpectError("save error [");
  for (const Failure& f : table) {
    SCOPED_TRACE(f.name);
    platform::FileIoSeamSet(nullptr);
    std::memset(ctx_->saveContext.szSaveText, 0, kSaveTextBytes);
    std::strcpy(ctx_->saveContext.szSaveText, "old");
    Cmd(AdvCmdSave, {3, 1});
    root_->settings.nNewestSaveSlot = 8;
    const std::vector<uint8_t> old_file = FileBytes(Slot(3));
    ASSERT_FALSE(old_file.empty());

    std::strcpy(ctx_->saveContext.szSaveText, "new");
    g_failure = f;
    g_written = 0;
    boxes_.clear();
    ClearLogs();
    platform::FileIoSeamSet(&kFailingSeam);
    EXPECT_EQ(AdvSaveFileWrite(ctx_, AdvSaveSlotPath(3, false).c_str()), 0);
    Cmd(AdvCmdSave, {3, 1});
    platform::FileIoSeamSet(nullptr);

    EXPECT_EQ(FileBytes(Slot(3)), old_file);
    EXPECT_EQ(Listing(), std::vector<std::string>{"save003.dat"});
    EXPECT_EQ(Newest(), 8);
    if (f.kind == Failure::kCreate) {
      EXPECT_TRUE(boxes_.empty());
      EXPECT_TRUE(Logged("save error [", 0));
    } else {
      ASSERT_EQ(boxes_.size(), 2u);
      // The hook hands the box over in UTF-8.
      EXPECT_EQ(boxes_[0], std::string("sorvane test|") +
                               reinterpret_cast<const char*>(
                                   u8"セーブに失敗しました。\n保存先の容量が不足していないか確認してください。"));
    }
  }
}

}  // namespace
}  // namespace save_files_test
