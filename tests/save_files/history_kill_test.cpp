// History saves written by a process killed at random moments: every hist file standing under a
// final name is whole and holds the game its number names, and a restart on that folder (with
// system.dat's stale counter) writes under a free number, replaces nothing and sweeps the
// killed writes' temporaries.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <map>
#include <random>

#include "save/history_save.h"
#include "save/save_info_file.h"
#include "tests/save_files/save_files_fixture.h"

namespace save_files_test {
namespace {

// Under the sanitizers a fork of this process and each check of a half-megabyte file cost many
// times more: the same rounds, fewer of them, keep those passes within CI's time.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kRounds = 15;
#else
constexpr int kRounds = 150;
#endif

TEST_F(SaveFileTest, HistoryWritersKilledAtRandomLeaveOnlyWholeFilesUnderTheirNumbers) {
  Assemble(kTwoPointScript);
  AdvScriptRun(ctx_);
  ctx_->words.bFaceBtnEnable = 1;
  // A large snapshot: the full history block.
  HistoryLog& log = ctx_->historyLog;
  log.nHistCount = kHistoryEntryCount;
  for (HistoryEntry& e : log.Entry) std::memset(e.szHistText, 'x', sizeof e.szHistText - 1);
  uint32_t& counter = reinterpret_cast<uint32_t&>(ctx_->script.SystemMemory[kSystemWordHistoryCounter]);
  const uint32_t stale = counter;  // what system.dat says all along: the child never writes it

  std::mt19937 rng(4701);
  std::map<std::string, std::vector<uint8_t>> kept;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < 100000; ++i) {
        ctx_->script.UserMemory[0] = static_cast<int32_t>(counter + 1);  // the number it will get
        AdvSavePointTake(ctx_, Label("saved"));
        AdvHistorySave(ctx_);
      }
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(rng() % 12000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);

    // Every hist file present is whole and tagged with its own number.
    std::string newest;
    for (const std::string& name : Listing()) {
      if (name.size() != 16 || name.rfind("hist", 0) != 0) continue;
      const std::vector<uint8_t> file = FileBytes(dir_ + "/" + name);
      SnapshotError why{};
      ASSERT_EQ(AdvSnapshotCheck(ctx_, file.data(), file.size(), &why), 1) << name << ": " << why.szWhat;
      SaveInfoHeader h{};
      const char* what = "";
      ASSERT_TRUE(SaveInfoHeaderParse(file.data(), file.size(), file.size(), &h, &what)) << name << ": " << what;
      uint64_t at = 0;
      ASSERT_TRUE(SaveInfoUserWordAt(h, 0, &at));
      uint32_t tag = 0;
      std::memcpy(&tag, file.data() + at, 4);
      EXPECT_EQ(tag, std::stoul(name.substr(4, 8), nullptr, 16)) << name;
      if (!kept.count(name)) newest = std::max(newest, name);
    }
    // The round's newest file stays for the end; the others go, to keep the folder small.
    for (const std::string& name : Listing())
      if (name.rfind("hist", 0) == 0 && name.size() == 16 && !kept.count(name) && name != newest)
        ::unlink((dir_ + "/" + name).c_str());
    if (!newest.empty()) kept[newest] = FileBytes(dir_ + "/" + newest);
    // A restart: the stale counter from system.dat, raised by the listing.
    counter = stale;
    AdvHistoryCounterRaise(ctx_);
  }
  ASSERT_FALSE(kept.empty());
  ClearLogs();
  ctx_->script.UserMemory[0] = static_cast<int32_t>(counter + 1);
  AdvSavePointTake(ctx_, Label("saved"));
  AdvHistorySave(ctx_);
  char next[32];
  std::snprintf(next, sizeof next, "hist%08x.dat", counter);
  EXPECT_FALSE(kept.count(next)) << "a free number";
  EXPECT_TRUE(Exists(dir_ + "/" + next));
  for (const auto& [name, bytes] : kept) EXPECT_EQ(FileBytes(dir_ + "/" + name), bytes) << name;
  for (const std::string& name : Listing()) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

}  // namespace
}  // namespace save_files_test
