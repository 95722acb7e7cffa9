// The file commands on the slots: is_save, delete_file, move_file, copy_file, the lock word.
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/save_files/save_files_fixture.h"

namespace save_files_test {
namespace {

std::vector<uint8_t> Bytes(uint8_t tag, size_t n = 64) { return std::vector<uint8_t>(n, tag); }

TEST_F(SaveFileTest, IsSaveCountsNonEmptyFilesOnly) {
  EXPECT_EQ(Cmd(AdvCmdIsSave, {-1}), 0);
  FilePut(Slot(4), {});
  EXPECT_EQ(Cmd(AdvCmdIsSave, {4}), 0) << "a 0-byte file is no save";
  EXPECT_EQ(Cmd(AdvCmdIsSave, {-1}), 0);
  FilePut(Slot(999), Bytes(1, 1));
  EXPECT_EQ(Cmd(AdvCmdIsSave, {999}), 1);
  EXPECT_EQ(Cmd(AdvCmdIsSave, {-1}), 1);
  EXPECT_EQ(Cmd(AdvCmdIsSave, {1000}), 0);
}

TEST_F(SaveFileTest, DeleteFileForgetsTheNewestSlotWhetherOrNotAFileWentAway) {
  FilePut(Slot(4), Bytes(4));
  FilePut(dir_ + "/continue.dat", Bytes(9));
  root_->settings.nNewestSaveSlot = 4;
  EXPECT_EQ(Cmd(AdvCmdDeleteFile, {4}), 1);
  EXPECT_FALSE(Exists(Slot(4)));
  EXPECT_EQ(Cmd(AdvCmdGetNewSavefile, {}), -1);
  root_->settings.nNewestSaveSlot = 6;
  EXPECT_EQ(Cmd(AdvCmdDeleteFile, {6}), 0);
  EXPECT_EQ(Newest(), -1);
  EXPECT_EQ(Cmd(AdvCmdDeleteFile, {-1}), 1);
  EXPECT_FALSE(Exists(dir_ + "/continue.dat"));
  ExpectError("error : delete_file file no [1000]");
  EXPECT_EQ(Cmd(AdvCmdDeleteFile, {1000}), 0);
}

int RefuseExchange(const char*, const char*) {
  errno = EINVAL;
  return -1;
}

TEST_F(SaveFileTest, MoveFileSwapsMovesOrRefusesAndTheNewestFollowsItsGame) {
  struct Row {
    const char* name;
    bool a_present, b_present, stale_tmp, exchange_refused;
    int32_t a, b;
    int32_t result;
    int32_t newest_before, newest_after;
  };
  const Row rows[] = {
      {"both", true, true, false, false, 2, 5, 1, 5, 2},
      {"both, newest a", true, true, false, false, 2, 5, 1, 2, 5},
      {"a only", true, false, false, false, 2, 5, 1, 2, 5},
      {"b only", false, true, false, false, 2, 5, 1, 5, 2},
      {"neither", false, false, false, false, 2, 5, 0, 5, 5},
      {"no exchange: three renames", true, true, false, true, 2, 5, 1, 5, 2},
      {"no exchange, stale save_tmp.dat", true, true, true, true, 2, 5, 0, 5, 5},
      {"stale save_tmp.dat is ignored by the exchange", true, true, true, false, 2, 5, 1, 5, 2},
  };
  platform::FileIoSeam no_exchange = platform::FileIoSystemSeam();
  no_exchange.exchange = RefuseExchange;
  const std::string tmp = dir_ + "/save_tmp.dat";
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (const std::string& n : Listing()) ::unlink((dir_ + "/" + n).c_str());
    if (r.a_present) FilePut(Slot(r.a), Bytes(0xAA));
    if (r.b_present) FilePut(Slot(r.b), Bytes(0xBB, 80));
    if (r.stale_tmp) FilePut(tmp, Bytes(0xCC));
    root_->settings.nNewestSaveSlot = r.newest_before;
    platform::FileIoSeamSet(r.exchange_refused ? &no_exchange : nullptr);
    if (r.stale_tmp && r.exchange_refused) ExpectError("save_tmp.dat exists");
    EXPECT_EQ(Cmd(AdvCmdMoveFile, {r.a, r.b}), r.result);
    platform::FileIoSeamSet(nullptr);
    EXPECT_EQ(Newest(), r.newest_after);
    const bool moved = r.result == 1;
    const bool want_a = moved ? r.b_present : r.a_present;
    const bool want_b = moved ? r.a_present : r.b_present;
    EXPECT_EQ(Exists(Slot(r.a)), want_a);
    EXPECT_EQ(Exists(Slot(r.b)), want_b);
    if (want_a) {
      EXPECT_EQ(FileBytes(Slot(r.a)), moved ? Bytes(0xBB, 80) : Bytes(0xAA));
    }
    if (want_b) {
      EXPECT_EQ(FileBytes(Slot(r.b)), moved ? Bytes(0xAA) : Bytes(0xBB, 80));
    }
    if (r.stale_tmp)
      EXPECT_EQ(FileBytes(tmp), Bytes(0xCC)) << "a crashed swap's game is never overwritten";
    else
      EXPECT_FALSE(Exists(tmp));
  }
  ExpectError("error : move_file file no [-1, 5]");
  FilePut(Slot(5), Bytes(5));
  EXPECT_EQ(Cmd(AdvCmdMoveFile, {-1, 5}), 0);
  EXPECT_TRUE(Exists(Slot(5)));
}

TEST_F(SaveFileTest, CopyFileReplacesTheDestinationAndKeepsTheSavesDate) {
  FilePut(Slot(2), Bytes(2, 5000));
  MakeOld(Slot(2));
  FilePut(Slot(6), Bytes(6));
  root_->settings.nNewestSaveSlot = 2;
  EXPECT_EQ(Cmd(AdvCmdCopyFile, {6, 2}), 1);
  EXPECT_EQ(FileBytes(Slot(6)), Bytes(2, 5000));
  EXPECT_EQ(MtimeNs(Slot(6)), MtimeNs(Slot(2)));
  EXPECT_EQ(Newest(), 6);
  EXPECT_EQ(Cmd(AdvCmdCopyFile, {7, 3}), 0) << "no source";
  EXPECT_FALSE(Exists(Slot(7)));
  ExpectError("error : copy_file file no [-1, 2]");
  EXPECT_EQ(Cmd(AdvCmdCopyFile, {-1, 2}), 0);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"save002.dat", "save006.dat"}));
}

TEST_F(SaveFileTest, SaveLockWritesTheLockWordAndKeepsTheFilesDate) {
  Assemble(kTwoPointScript);
  AdvScriptRun(ctx_);
  Cmd(AdvCmdSave, {2, 0});
  MakeOld(Slot(2));
  const int64_t mtime = MtimeNs(Slot(2));
  std::vector<uint8_t> before = FileBytes(Slot(2));
  EXPECT_EQ(Cmd(AdvCmdIsSaveLock, {2}), 0);
  Cmd(AdvCmdSaveLock, {2, 1});
  EXPECT_EQ(Cmd(AdvCmdIsSaveLock, {2}), 1);
  EXPECT_EQ(MtimeNs(Slot(2)), mtime);
  before[0] = 1;
  EXPECT_EQ(FileBytes(Slot(2)), before) << "only the lock word changed";
  // The locked file still loads.
  EXPECT_EQ(AdvSaveLoad(ctx_, 2), 1);

  Cmd(AdvCmdSaveLock, {9, 1});
  EXPECT_TRUE(Logged("No SaveData. Therefore disregards", 10));
  EXPECT_TRUE(Logged("save_lock not open SaveFileNo(9)", 10));
  EXPECT_FALSE(Exists(Slot(9)));
  EXPECT_EQ(Cmd(AdvCmdIsSaveLock, {9}), 0);
  FilePut(Slot(8), {7, 7});
  EXPECT_EQ(Cmd(AdvCmdIsSaveLock, {8}), 0) << "under 4 bytes";
  FilePut(dir_ + "/continue.dat", Bytes(0, 8));
  Cmd(AdvCmdSaveLock, {-1, 5});
  EXPECT_EQ(Cmd(AdvCmdIsSaveLock, {-1}), 5);
  ExpectError("error : save_lock file no [1000]");
  ExpectError("error : is_save_lock file no [-2]");
  Cmd(AdvCmdSaveLock, {1000, 1});
  EXPECT_EQ(Cmd(AdvCmdIsSaveLock, {-2}), 0);
}

}  // namespace
}  // namespace save_files_test
