// A writer killed at any moment leaves the slot holding one whole save: never a torn file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <random>

#include "tests/save_files/save_files_fixture.h"

namespace save_files_test {
namespace {

using save_test::WordAt;

TEST_F(SaveFileTest, AWriterKilledMidSaveLeavesACompleteVersionThatLoads) {
  Assemble(kTwoPointScript);
  AdvScriptRun(ctx_);
  SaveContext& s = ctx_->saveContext;
  const std::string path = AdvSaveSlotPath(3, false);

  // Versions of different sizes (their thumbnails differ), tagged in user[0]; the largest
  // thumbnail first, so the child never grows a buffer.
  constexpr int kVersions = 6;
  std::vector<std::vector<uint8_t>> versions;
  for (int tag = 0; tag < kVersions; ++tag) {
    ASSERT_EQ(AdvSaveThumbnailSizeSet(ctx_, 256 - tag * 24, 72 + tag * 8), 1);
    ctx_->script.UserMemory[0] = 1000 + tag;
    ASSERT_EQ(AdvSavePointTake(ctx_, Label("saved")), 1);
    std::memcpy(s.szSaveText, s.lpSnapshot + 8, kSaveTextBytes);
    std::memcpy(s.lpThumbPixels, s.lpSnapshot + 0x1024, s.dwThumbBytes);
    ASSERT_EQ(AdvSaveFileWrite(ctx_, path.c_str()), 1);
    versions.push_back(Held());
    ASSERT_EQ(FileBytes(Slot(3)), versions.back());
  }

  std::mt19937 rng(20261219);
  constexpr int kRounds = 300;
  int loads = 0;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child saves the versions in turn, each exactly as it was taken.
      for (int i = 0; i < 1000000; ++i) {
        const std::vector<uint8_t>& v = versions[static_cast<size_t>(i % kVersions)];
        AdvSaveThumbnailSizeSet(ctx_, static_cast<int32_t>(WordAt(v, 0x1014)), static_cast<int32_t>(WordAt(v, 0x1018)));
        std::memcpy(s.lpSnapshot, v.data(), v.size());
        s.dwCursor = static_cast<uint32_t>(v.size());
        std::memcpy(s.szSaveText, v.data() + 8, kSaveTextBytes);
        std::memcpy(s.lpThumbPixels, v.data() + 0x1024, s.dwThumbBytes);
        AdvSaveFileWrite(ctx_, path.c_str());
      }
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(rng() % 15000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    const std::vector<uint8_t> file = FileBytes(Slot(3));
    ASSERT_GE(file.size(), 0x1024u + 4u) << "round " << round;
    SnapshotError why{};
    ASSERT_EQ(AdvSnapshotCheck(ctx_, file.data(), file.size(), &why), 1) << "round " << round << ": " << why.szWhat;
    int tag = -1;
    for (int t = 0; t < kVersions; ++t)
      if (file == versions[static_cast<size_t>(t)]) tag = t;
    ASSERT_GE(tag, 0) << "round " << round << ": the slot is no complete version";
    if (round % 10 == 0) {
      ASSERT_EQ(AdvSaveLoad(ctx_, 3), 1) << "round " << round;
      EXPECT_EQ(ctx_->script.UserMemory[0], 1000 + tag);
      ++loads;
    }
  }
  EXPECT_EQ(loads, kRounds / 10);
  // The next good save sweeps the killed writers' temporaries away.
  s.bSavePointHeld = 1;
  Cmd(AdvCmdSave, {3, 0});
  EXPECT_EQ(Listing(), std::vector<std::string>{"save003.dat"});
}

}  // namespace
}  // namespace save_files_test
