// The demo as a player runs it, headless: the opening clip plays before the title (and twice
// gives the same sound), /MOVIESKIP leaves it out, and the rain plays in its window and goes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/vel_fixture.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary because it serves the WAV comparison as well as the log. A file that can't be
// opened gives an empty string.
std::string ReadText(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets its own copy of the program, its dll and data folders in a temporary directory,
// and Play runs it there as a child process.
class DemoMovie : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = sorvane_test::MakeTempDir("demo_movie");
    game_ = root_ + "/game";
    fs::create_directories(game_);
    fs::create_directories(root_ + "/run");
    fs::copy_file(std::string(SORVANE_BUILD_DIR) + "/sorvane", game_ + "/sorvane");
    fs::copy_file(std::string(SORVANE_BUILD_DIR) + "/sorvane.ver", game_ + "/sorvane.ver");
    fs::copy(std::string(SORVANE_BUILD_DIR) + "/dll", game_ + "/dll", fs::copy_options::recursive);
    fs::copy(std::string(SORVANE_BUILD_DIR) + "/data", game_ + "/data", fs::copy_options::recursive);
  }
  void TearDown() override {
    // The error_code form keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Runs the demo headless for `frames`; its log (levels up to 10) comes back.
  std::string Play(int frames, const std::string& env, const std::string& args) {
    // Saves from an earlier Play would change how the next one starts, and two runs are compared
    // byte for byte.
    fs::remove_all(game_ + "/save");
    // env goes in among the variable assignments, so it must be NAME=value words, while args
    // follows the program name. The log is the child's stderr; its stdout is dropped.
    std::string cmd = "cd '" + game_ + "' && env HOME='" + root_ + "/home' XDG_CONFIG_HOME='" + root_ +
                      "/cfg' XDG_DATA_HOME='" + root_ + "/share' XDG_RUNTIME_DIR='" + root_ +
                      "/run' VEL_HEADLESS=1 VEL_LOG=10 VEL_FRAMES=" + std::to_string(frames) + " " + env +
                      " ./sorvane " + args + " 2>'" + root_ + "/log.txt' >/dev/null";
    int status = std::system(cmd.c_str());
    std::string log = ReadText(root_ + "/log.txt");
    // A child killed by a signal fails here too. The check doesn't stop the test, so the caller
    // still gets the log.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd << "\n" << log.substr(0, 2000);
    return log;
  }
  std::string root_, game_;
};

TEST_F(DemoMovie, TheIntroPlaysBeforeTheTitleAndSoundsTheSameTwice) {
  // No player: the clip plays to its end, then the title.
  const std::string wav = "VEL_AUDIO_WAV='" + root_ + "/a.wav'";
  std::string log = Play(400, wav, "");
  const size_t movie = log.find("movie_play  OP.wmv");
  ASSERT_NE(movie, std::string::npos) << log.substr(0, 2000);
  // The newline keeps save_point 10 and the like from matching.
  const size_t title = log.find("save_point 1\n");
  ASSERT_NE(title, std::string::npos) << "the title follows the clip";
  EXPECT_LT(movie, title);
  EXPECT_EQ(log.find("movie_play", movie + 1), std::string::npos) << "the clip plays once";
  EXPECT_EQ(log.find("[vel 0]"), std::string::npos) << log;
  const std::string first = ReadText(root_ + "/a.wav");
  // A plain WAV header takes 44 bytes, so a larger file holds samples. Without this check two
  // empty files would compare as equal.
  ASSERT_GT(first.size(), 44u);
  Play(400, wav, "");
  EXPECT_TRUE(first == ReadText(root_ + "/a.wav")) << "two runs give the same sound";
}

TEST_F(DemoMovie, MovieSkipOpensOnTheTitleAndTheRainPlaysInItsWindow) {
  std::string log = Play(1400, "VEL_INPUT='" + std::string(SORVANE_SOURCE_DIR) + "/examples/demo/input/extras.txt'",
                         "/MOVIESKIP");
  EXPECT_EQ(log.find("movie_play"), std::string::npos);
  const size_t set = log.find("msp_set loop[1], sp[0], ep[0]");
  // On failure prints the last 3000 characters of the log, or the whole of a shorter one, since
  // the unsigned subtraction would wrap.
  ASSERT_NE(set, std::string::npos) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
  // Searching from the msp_set hit proves the order: the rain is cleared after it was set.
  EXPECT_NE(log.find("msp_cls", set), std::string::npos);
  EXPECT_EQ(log.find("[vel 0]"), std::string::npos);
}

}  // namespace
