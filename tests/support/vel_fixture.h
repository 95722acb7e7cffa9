// The base fixture of every test that touches VEL: headless drivers, log capture, and a
// failure for any level-0 (error) log line the test did not declare as expected.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include <vel/vel.h>
#include "vel/headless/control.h"

namespace sorvane_test {

struct LogLine {
  int level;
  std::string text;  // CP932, as logged
};

class VelFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Declares that a level-0 line containing `substring` is expected (each declaration
  // excuses any number of matching lines).
  void ExpectError(const std::string& substring);
  // True when some captured line of `level` (-1: any) contains `substring`.
  bool Logged(const std::string& substring, int level = -1);
  std::vector<LogLine> Logs();
  void ClearLogs();

  // VelDefaultCreate + VelInit on the headless drivers at the given base size.
  void InitVel(int width = 1280, int height = 720, int (*start)() = nullptr);
  bool vel_initialised_ = false;

 private:
  static void Hook(int level, const char* line, void* user);
  std::mutex mutex_;
  std::vector<LogLine> lines_;
  std::vector<std::string> expected_;
};

// A fresh empty temporary folder named after the running test.
std::string MakeTempDir(const std::string& tag);

}  // namespace sorvane_test
