// The program as a player starts it: a game folder holding sorvane, dll/ and sorvane.ver.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/config_file.h"
#include "platform/file_io.h"
#include "platform/single_instance.h"
#include "tests/startup/startup_test_util.h"
#include "tests/support/vel_fixture.h"
#include "tools/sasm/sasm.h"

namespace {

namespace fs = std::filesystem;
using namespace startup_test;

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root = sorvane_test::MakeTempDir("program");
    game = root + "/game";
    fs::create_directories(game);
    fs::copy_file(std::string(SORVANE_BUILD_DIR) + "/sorvane", game + "/sorvane");
    fs::copy(std::string(SORVANE_BUILD_DIR) + "/dll", game + "/dll", fs::copy_options::recursive);
    WriteVer("");
    WriteGame(0x5EED);
    fs::create_directories(root + "/run");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void WriteVer(const std::string& comments) {
    WriteText(game + "/sorvane.ver",
              "CompanyName=sorvane/test\nProductName=sorvane-test\nOriginalFilename=sorvane\nComments=" + comments + "\n");
  }
  // The smallest playable data: a script that waits a frame at a time, and its lists.
  void WriteGame(uint32_t stamp) {
    std::string err;
    ASSERT_TRUE(sasm::Assemble(".stamp " + std::to_string(stamp) +
                                   "\n.text t \"x\"\n.file f \"f.png\"\nloop:\n call wait_frame\n goto loop\n",
                               game + "/data", &err))
        << err;
  }
  // Runs the program headless; returns its exit code, stderr in err.
  int Run(const std::string& extra_env = "", const std::string& args = "") {
    std::string cmd = "cd '" + game + "' && env HOME='" + root + "/home' XDG_CONFIG_HOME='" + root +
                      "/cfg' XDG_RUNTIME_DIR='" + root + "/run' VEL_HEADLESS=1 VEL_FRAMES=10 " + extra_env +
                      " ./sorvane " + args + " 2>'" + root + "/err.txt'";
    int status = std::system(cmd.c_str());
    std::ifstream in(root + "/err.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    err = ss.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string root, game, err;
};

TEST_F(ProgramRun, RunsTenFramesAndLeavesA36ByteConfig) {
  ASSERT_EQ(Run(), 0) << err;
  EXPECT_EQ(fs::file_size(game + "/save/config.dat"), 36u);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::FileReadAll(game + "/save/config.dat", &bytes));
  ConfigRecord r = {};
  ASSERT_TRUE(AdvConfigParse(bytes.data(), bytes.size(), &r));
  EXPECT_EQ(r.dwRenderFlags & 0x8u, 0x8u);
  // First start: the window question was put (and answered with its default, a window).
  EXPECT_NE(err.find(u8"初起動時のウインドウモードを設定します。"), std::string::npos) << err;
}

// Headless, nothing asks for a window, a sound device or a box: SDL and the dozens of
// libraries behind it stay unopened. The first frame is traced once, not every frame.
TEST_F(ProgramRun, HeadlessStartOpensNoSdlAndTracesTheFirstFrameOnce) {
  std::string asm_error;
  ASSERT_TRUE(sasm::Assemble(".stamp 7\nstart:\n call sp_set_ex(f\"#FFFF8000\", 0, 0, 0, 0)\n call run_no_wait\n"
                             "loop:\n call wait_frame\n goto loop\n",
                             game + "/data", &asm_error))
      << asm_error;
  ASSERT_EQ(Run("LD_DEBUG=files VEL_LOG=10"), 0) << err;
  ASSERT_NE(err.find("libpng16"), std::string::npos) << "the loader's report is there";
  EXPECT_EQ(err.find("libSDL2"), std::string::npos);
  size_t n = 0;
  for (size_t at = 0; (at = err.find("vel: first frame shown", at)) != std::string::npos; ++at) ++n;
  EXPECT_EQ(n, 1u) << err.substr(err.find("[vel"));
}

TEST_F(ProgramRun, MissingVersionFileIsStartupError0001) {
  fs::remove(game + "/sorvane.ver");
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(err.find(u8"起動エラー"), std::string::npos) << err;
  EXPECT_NE(err.find(u8"ファイル情報が見つかりませんでした。[0x0001]"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(game + "/save"));
}

TEST_F(ProgramRun, SecondInstanceExitsSilentlyUnlessBoot2Skip) {
  ::setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
  int fd = -1;
  ASSERT_EQ(platform::SingleInstanceAcquire("sorvane-test", &fd), platform::InstanceLock::kAcquired);
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(err, "");
  WriteVer("-BOOT2SKIP");
  EXPECT_EQ(Run(), 0) << err;
  platform::SingleInstanceRelease(&fd);
  WriteVer("");
  EXPECT_EQ(Run(), 0) << err;
  ::unsetenv("XDG_RUNTIME_DIR");
}

// The data is stale (system.dat keeps stamp 1, the script has 2): deleting it plays the game,
// which writes a fresh system.dat with the new stamp; keeping it ends before the game.
TEST_F(ProgramRun, StaleDataExitCodesAndFilesLeft) {
  struct Case { const char* name; const char* comments; const char* answer; bool deleted; };
  const Case cases[] = {
      {"yes deletes and plays", "", "VEL_BOX_ANSWER=yes", true},
      {"no ends, data kept", "", "VEL_BOX_ANSWER=no", false},
      {"-DISWND deletes unasked", "-DISWND", "VEL_BOX_ANSWER=no", true},
  };
  WriteGame(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteVer(c.comments);
    WriteBytes(game + "/save/system.dat", SystemDat(1));
    WriteText(game + "/save/save001.dat", "slot");
    WriteText(game + "/save/mine.txt", "player's own file");
    EXPECT_EQ(Run(c.answer), 0) << err;
    std::vector<uint8_t> system;
    ASSERT_TRUE(platform::FileReadAll(game + "/save/system.dat", &system));
    ASSERT_GE(system.size(), 6u);
    EXPECT_EQ(system[2], c.deleted ? 2 : 1);  // the stamp after the version word
    EXPECT_EQ(fs::exists(game + "/save/save001.dat"), !c.deleted);
    EXPECT_TRUE(fs::exists(game + "/save/mine.txt"));
    EXPECT_EQ(err.find(u8"検証結果") != std::string::npos, std::string(c.comments).empty()) << err;
  }
}

// A game that cannot start says why in the log and exits with a failure status, whatever
// stopped it: a damaged script, a missing list, no script at all.
TEST_F(ProgramRun, FailedEngineInitExitsNonZero) {
  struct Case { const char* name; const char* file; std::vector<uint8_t> bytes; bool remove; const char* line; };
  const Case cases[] = {
      {"damaged Script.src", "Script.src", Cat({'S', 'v', '2', '0'}, Le32(0x5EED)), false, "script load error"},
      {"Script.src of another format", "Script.src", Cat(Cat({'X', 'X', 'X', 'X'}, Le32(0x5EED)), Le32(12)), false,
       "script load error"},
      {"no Point.dat", "Point.dat", {}, true, "pointlist load error"},
      {"no Script.src", "Script.src", {}, true, u8"システムファイルの作成に失敗。[Script.rc]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteGame(0x5EED);
    fs::remove_all(game + "/save");
    if (c.remove) fs::remove(game + "/data/" + c.file);
    else WriteBytes(game + "/data/" + c.file, c.bytes);
    EXPECT_EQ(Run(), 1) << err;
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
  }
  // The same folder mended plays and ends well.
  WriteGame(0x5EED);
  EXPECT_EQ(Run(), 0) << err;
}

TEST_F(ProgramRun, InstallerIniChoosesTheSaveFolder) {
  WriteText(root + "/cfg/sorvane/sorvane.ini", "[INSTALL]\nSaveFold=" + root + "/elsewhere/save\n");
  ASSERT_EQ(Run(), 0) << err;
  EXPECT_EQ(fs::file_size(root + "/elsewhere/save/config.dat"), 36u);
  EXPECT_FALSE(fs::exists(game + "/save"));
  WriteVer(" -DL");
  ASSERT_EQ(Run(), 0) << err;
  EXPECT_TRUE(fs::exists(game + "/save/config.dat"));
}

// The movie volume lives in system.dat: set in one run, it is what the next run reads, and a
// fresh game reads 0 until a volume command sets it.
TEST_F(ProgramRun, TheMovieVolumeIsKeptInSystemDatAcrossRuns) {
  std::string asm_err;
  ASSERT_TRUE(sasm::Assemble(".stamp 24301\n.text t \"x\"\n.file f \"f.png\"\n"
                             "    call movie_get_volume -> r1\n"
                             "    call movie_mute(1)\n"
                             "    call movie_set_volume(100)\n"
                             "loop:\n call wait_frame\n goto loop\n",
                             game + "/data", &asm_err))
      << asm_err;
  ASSERT_EQ(Run("VEL_LOG=10"), 0) << err;
  EXPECT_NE(err.find("[0] movie_get_volume"), std::string::npos) << err;
  EXPECT_NE(err.find("movie_set_volume  10000"), std::string::npos) << err;
  ASSERT_EQ(Run("VEL_LOG=10"), 0) << err;
  EXPECT_NE(err.find("[100] movie_get_volume"), std::string::npos) << err;
}

}  // namespace
