// The demo as ./run demo plays it without a display: the program itself in a copy of the built
// game folder (sorvane, dll/, sorvane.ver, data/, voice.pac), headless, with a scripted player.
// Its log shows each scene's line in order and no error but the first start's, and the sound
// it wrote has the title music in it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/vel_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// RMS of the first `seconds` of a 16-bit PCM WAV (all channels), -1 when it is not one.
double WavRms(const std::string& bytes, double seconds) {
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return -1;
  uint32_t rate = 0;
  uint16_t channels = 0;
  size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    uint32_t size = 0;
    std::memcpy(&size, bytes.data() + pos + 4, 4);
    const std::string id = bytes.substr(pos, 4);
    if (id == "fmt " && size >= 16) {
      std::memcpy(&channels, bytes.data() + pos + 10, 2);
      std::memcpy(&rate, bytes.data() + pos + 12, 4);
    } else if (id == "data" && rate && channels) {
      const size_t n = std::min<size_t>(std::min<size_t>(size, bytes.size() - pos - 8) / 2,
                                        static_cast<size_t>(seconds * rate) * channels);
      double sum = 0;
      for (size_t i = 0; i < n; ++i) {
        int16_t v;
        std::memcpy(&v, bytes.data() + pos + 8 + 2 * i, 2);
        sum += (v / 32768.0) * (v / 32768.0);
      }
      return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
    }
    pos += 8 + size + (size & 1);
  }
  return -1;
}

// Copies the built game into `root`/game and plays it headless with the input file for
// `frames` frames (/MOVIESKIP by default: the input files count from the title, not the
// opening clip); the program's exit status, its stderr in *err.
int PlayProgram(const std::string& root, const std::string& input_name, int frames, const std::string& env,
                std::string* err, const std::string& args = "/MOVIESKIP") {
  const std::string game = root + "/game", build = SORVANE_BUILD_DIR;
  fs::create_directories(game);
  fs::create_directories(root + "/run");
  fs::copy_file(build + "/sorvane", game + "/sorvane");
  fs::copy_file(build + "/sorvane.ver", game + "/sorvane.ver");
  fs::copy_file(build + "/voice.pac", game + "/voice.pac");
  fs::copy(build + "/dll", game + "/dll", fs::copy_options::recursive);
  fs::copy(build + "/data", game + "/data", fs::copy_options::recursive);
  const std::string input = std::string(SORVANE_SOURCE_DIR) + "/examples/demo/input/" + input_name;
  const std::string cmd = "cd '" + game + "' && env HOME='" + root + "/home' XDG_CONFIG_HOME='" + root +
                          "/cfg' XDG_RUNTIME_DIR='" + root + "/run' VEL_HEADLESS=1 VEL_FRAMES=" +
                          std::to_string(frames) + " VEL_BOX_ANSWER=yes VEL_INPUT='" + input + "' " + env +
                          " ./sorvane " + args + " 2>'" + root + "/err.txt'";
  const int status = std::system(cmd.c_str());
  *err = ReadAll(root + "/err.txt");
  return status;
}

TEST(DemoProgram, HeadlessPlayPrintsEachSceneAndWritesTheTitleMusic) {
  const std::string root = sorvane_test::MakeTempDir("demo_program");
  std::string err;
  const int status = PlayProgram(root, "play_a.txt", 2890, "VEL_LOG=16 VEL_AUDIO_WAV='" + root + "/audio.wav'", &err);
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 0) << err;

  std::vector<std::string> scenes, errors;
  std::istringstream lines(err);
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("[vel 10] save_point ", 0) == 0) scenes.push_back(l.substr(20));
    if (l.rfind("[vel  0] ", 0) == 0) errors.push_back(l.substr(9));
  }
  EXPECT_EQ(scenes, (std::vector<std::string>{"1", "2", "3", "9", "1"})) << err;
  // The first start has no system.dat; nothing else is an error (a voice missing from
  // voice.pac would be one: the demo asks for voice file checks).
  ASSERT_EQ(errors.size(), 1u) << err;
  EXPECT_NE(errors[0].find("[file open error]"), std::string::npos) << errors[0];

  const double rms = WavRms(ReadAll(root + "/audio.wav"), 2.0);
  EXPECT_GT(rms, 0.002) << "the title's first two seconds (silence is 0)";
  std::error_code ec;
  fs::remove_all(root, ec);
}

// The tour ./run demo plays (demo.txt): the opening clip, then the title, both branches and
// their ending, and the title again.
TEST(DemoProgram, TheTourOpensWithTheClipAndReachesTheEndingTwice) {
  const std::string root = sorvane_test::MakeTempDir("demo_tour");
  std::string err;
  const int status = PlayProgram(root, "demo.txt", 4400, "VEL_LOG=10", &err, "");
  ASSERT_TRUE(WIFEXITED(status)) << err;
  EXPECT_EQ(WEXITSTATUS(status), 0) << err;
  std::vector<std::string> steps;
  std::istringstream lines(err);
  for (std::string l; std::getline(lines, l);) {
    if (l.rfind("[vel 10] save_point ", 0) == 0) steps.push_back(l.substr(20));
    if (l.rfind("[vel 10] movie_play ", 0) == 0) steps.push_back("movie");
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"movie", "1", "2", "3", "9", "1", "4", "9", "1"})) << err;
  // The save and the load between the endings leave the option as the player had it: the next
  // start shows the clip again.
  const std::string ini = ReadAll(root + "/game/save/DEMO.INI");
  EXPECT_NE(ini.find("ShowOpening=1"), std::string::npos) << ini;
  std::error_code ec;
  fs::remove_all(root, ec);
}

// A debug run (VEL_DEBUG=1) prints each scene's title as the scene starts, at level 16 and
// again at level 0; a plain run prints none. F12 at the title dumps the interpreter's state.
TEST(DemoProgram, DebugRunsPrintEachScenesTitleAndF12DumpsTheState) {
  // The log prints UTF-8; this file is compiled to CP932, hence u8.
  const char* const want[] = {u8"タイトル", u8"丘の道", u8"駅前の喫茶店", u8"おしまい", u8"タイトル"};
  for (const bool debug : {true, false}) {
    SCOPED_TRACE(debug ? "VEL_DEBUG=1" : "plain");
    const std::string root = sorvane_test::MakeTempDir(debug ? "demo_debug" : "demo_plain");
    std::string err;
    const int status = PlayProgram(root, "read.txt", 3000, debug ? "VEL_LOG=16 VEL_DEBUG=1" : "VEL_LOG=16", &err);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(WEXITSTATUS(status), 0) << err;
    std::vector<std::string> titles16, titles0, bars, scenes, errors;
    std::istringstream lines(err);
    for (std::string l; std::getline(lines, l);) {
      const bool title = l.size() > 13 && l.compare(9, 3, "-- ") == 0 && l.find(" -- / mem_cnt=") != std::string::npos;
      const std::string name = title ? l.substr(12, l.find(" -- / mem_cnt=") - 12) : "";
      if (title && l.rfind("[vel 16] ", 0) == 0) titles16.push_back(name);
      if (l.rfind("[vel 10] save_point ", 0) == 0) scenes.push_back(l.substr(20));
      if (l.rfind("[vel 10] set_window_text ", 0) == 0) bars.push_back(l.substr(25));
      if (l.rfind("[vel  0] ", 0) != 0) continue;
      if (title) titles0.push_back(name);
      else errors.push_back(l.substr(9));
    }
    EXPECT_EQ(scenes, (std::vector<std::string>{"1", "2", "3", "9", "1"})) << err;
    std::vector<std::string> expected;
    if (debug) expected.assign(std::begin(want), std::end(want));
    EXPECT_EQ(titles16, expected) << err;
    EXPECT_EQ(titles0, expected) << err;
    // The window's title bar: the product's name, then the scene's.
    for (std::string& t : expected) t = "sorvane - " + t;
    EXPECT_EQ(bars, expected) << err;
    ASSERT_EQ(errors.size(), 1u) << err;  // the first start's missing system.dat
    EXPECT_NE(errors[0].find("[file open error]"), std::string::npos) << errors[0];
    // F12 at the title: the dump's first and last lines, the call stack between them.
    const size_t dump = err.find("[vel 10] -- debug_break --\n");
    ASSERT_NE(dump, std::string::npos) << err;
    EXPECT_NE(err.find("[vel 10] scrpt point: 0x", dump), std::string::npos);
    EXPECT_NE(err.find("[vel 10] btn [15] bInit=1 / bEnable=1\n", dump), std::string::npos) << "F12's own slot";
    EXPECT_NE(err.find("[vel 10] -----------------\n", dump), std::string::npos);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
}

}  // namespace
