#include "tests/support/vel_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "save/favourite_state.h"
#include "tests/support/root_folder_guard.h"

namespace sorvane_test {

void VelFixture::Hook(int level, const char* line, void* user) {
  auto* self = static_cast<VelFixture*>(user);
  std::lock_guard<std::mutex> lock(self->mutex_);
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
  if (vel_initialised_) VelUninit();
  vel_initialised_ = false;
  VelHeadlessSetLogHook(nullptr, nullptr);
  VelHeadlessFailAllocAt(0);
  std::lock_guard<std::mutex> lock(mutex_);
  for (const LogLine& l : lines_) {
    if (l.level != 0) continue;
    bool ok = false;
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
  ASSERT_EQ(VelInit(&p), 1);
  vel_initialised_ = true;
}

std::string MakeTempDir(const std::string& tag) {
  namespace fs = std::filesystem;
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = tag;
  if (info) name += std::string("_") + info->test_suite_name() + "_" + info->name();
  for (char& c : name)
    if (c == '/') c = '_';
  fs::path dir = fs::temp_directory_path() / ("sorvane_" + std::to_string(::getpid()) + "_" + name);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  return dir.string();
}

}  // namespace sorvane_test
