/*
 * Captures what VEL logs during a test and turns undeclared error lines into test failures. SetUp
 * installs the hook before InitVel starts the library, Hook stores lines under the mutex that the
 * query methods share, and TearDown shuts VEL down, removes the hook and then checks the stored
 * lines against the expected substrings. MakeTempDir registers its folders with a gtest listener,
 * which deletes or keeps them when the test or the program ends.
 */
#include "tests/support/vel_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "save/favourite_state.h"
#include "tests/support/root_folder_guard.h"

namespace sorvane_test {

void VelFixture::Hook(int level, const char* line, void* user) {
  auto* self = static_cast<VelFixture*>(user);
  std::lock_guard<std::mutex> lock(self->mutex_);
  // A null line is stored as an empty string, so the searches need no null check.
  self->lines_.push_back({level, line ? line : ""});
}

void VelFixture::SetUp() {
  RootFolderGuardLink();
  VelHeadlessEnable(1);
  VelHeadlessFailAllocAt(0);
  VelHeadlessSetLogHook(&VelFixture::Hook, this);
  Favourites = {};  // a process-wide store: each test starts with none
}

void VelFixture::TearDown() {
  // VelUninit runs with the hook still installed, so errors logged during shutdown are checked
  // too. It must also come before the lock below, because Hook takes the same non-recursive mutex.
  if (vel_initialised_) VelUninit();
  vel_initialised_ = false;
  VelHeadlessSetLogHook(nullptr, nullptr);
  VelHeadlessFailAllocAt(0);
  std::lock_guard<std::mutex> lock(mutex_);
  for (const LogLine& l : lines_) {
    if (l.level != 0) continue;
    bool ok = false;
    // One matching declaration excuses a line; a declaration that matches nothing is not a
    // failure.
    for (const std::string& e : expected_) ok = ok || l.text.find(e) != std::string::npos;
    if (!ok) ADD_FAILURE() << "unexpected error log line: " << l.text;
  }
}

void VelFixture::ExpectError(const std::string& substring) {
  std::lock_guard<std::mutex> lock(mutex_);
  expected_.push_back(substring);
}

bool VelFixture::Logged(const std::string& substring, int level) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const LogLine& l : lines_)
    if ((level < 0 || l.level == level) && l.text.find(substring) != std::string::npos) return true;
  return false;
}

std::vector<LogLine> VelFixture::Logs() {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_;
}

void VelFixture::ClearLogs() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
}

void VelFixture::InitVel(int width, int height, int (*start)()) {
  VelInitParams p;
  VelDefaultCreate(&p);
  p.nScreenWidth = p.nWindowWidth = width;
  p.nScreenHeight = p.nWindowHeight = height;
  p.lpStartFunc = start;
  // A failed ASSERT returns from this function only and the test body goes on; the flag then stays
  // false and TearDown skips VelUninit.
  ASSERT_EQ(VelInit(&p), 1);
  vel_initialised_ = true;
}

namespace {

// Removes the folders MakeTempDir made once their test has passed; a failed test's folders
// stay for a look and are named on stderr. Folders made outside a test go when the program ends.
class TempDirSweeper : public ::testing::EmptyTestEventListener {
 public:
  void Add(const std::string& dir, bool in_test) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& e : dirs_)
      if (e.dir == dir) return;
    dirs_.push_back({dir, in_test});
  }
  void OnTestEnd(const ::testing::TestInfo& info) override { Sweep(info.result()->Failed(), true); }
  void OnTestProgramEnd(const ::testing::UnitTest& unit) override { Sweep(unit.Failed(), false); }

 private:
  struct Entry {
    std::string dir;
    bool in_test;
  };
  void Sweep(bool keep, bool test_only) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Entry> left;
    for (const Entry& e : dirs_) {
      // At the end of a test, folders made outside any test are carried over to the sweep at
      // program end.
      if (test_only && !e.in_test) {
        left.push_back(e);
        continue;
      }
      std::error_code ec;
      if (keep)
        std::fprintf(stderr, "kept %s\n", e.dir.c_str());
      else
        std::filesystem::remove_all(e.dir, ec);
    }
    dirs_.swap(left);
  }
  std::mutex mutex_;
  std::vector<Entry> dirs_;
};

TempDirSweeper& Sweeper() {
  // gtest owns the listener once appended and deletes it when the program ends.
  static TempDirSweeper* sweeper = [] {
    auto* s = new TempDirSweeper;
    ::testing::UnitTest::GetInstance()->listeners().Append(s);
    return s;
  }();
  return *sweeper;
}

// Appended before the tests run, so the first test's folders are swept too.
const bool kSweeperInstalled = (Sweeper(), true);

}  // namespace

std::string MakeTempDir(const std::string& tag) {
  namespace fs = std::filesystem;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = tag;
  if (info) name += std::string("_") + info->test_suite_name() + "_" + info->name();
  // Parameterised tests have slashes in their names; "Reads/0" becomes "Reads_0" instead of a
  // nested folder.
  for (char& c : name)
    if (c == '/') c = '_';
  fs::path dir = fs::temp_directory_path() / ("sorvane_" + std::to_string(::getpid()) + "_" + name);
  std::error_code ec;
  // Clears leftovers under the same name, so a second call with the same tag in one test empties
  // the first folder and returns the same path. Errors are ignored here, but create_directories
  // throws if it fails.
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  Sweeper().Add(dir.string(), info != nullptr);
  return dir.string();
}

}  // namespace sorvane_test
