// set_system_path on a real game folder: the loose data folder and the archives of one set of
// archive.dat replace the search paths, and a set the file lacks changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/script/interpreter.h"
#include "tests/support/engine_harness.h"
#include "tests/support/game_folder.h"
#include "tests/support/zip_builder.h"
#include "text/system_misc.h"
#include "vel/ui/ui_control.h"

namespace sysinput_test {
namespace {

using vel_file_test::BuildZip;
using vel_file_test::WriteFile;

// Calls the set_system_path handler directly, with its argument on the engine's stack, and judges
// the result by which of four probe files VEL can open afterwards. SetUp fills the folder before
// it builds the harness. A hook collects the text of message boxes in boxes_, so the test can also
// show that a refused set raises none.
class SystemPath : public sorvane_test::GameFolderFixture {
 protected:
  void SetUp() override {
    GameFolderFixture::SetUp();
    WriteFile(dir_ + "/one.pac", BuildZip({{"A.TXT", "a"}}));
    WriteFile(dir_ + "/two.pac", BuildZip({{"B.TXT", "b"}}));
    WriteFile(dir_ + "/three.pac", BuildZip({{"C.TXT", "c"}}));
    WriteFile(dir_ + "/data/LOOSE.TXT", "l");
    // Set 0 is one and two, set 1 is three, and there is no set 2. The blank after the bar and the
    // line breaks do not count as part of a name.
    WriteFile(dir_ + "/data/archive.dat", "one| two\r\n,three\r\n");
    VelHeadlessSetBoxHook(&SystemPath::OnBox, this);
    h_ = std::make_unique<sorvane_test::EngineHarness>();
  }
  void TearDown() override {
    // The harness goes first, while the hook and boxes_ can still take a box it raises. The hook
    // holds this, so it must be cleared before the fixture dies.
    h_.reset();
    VelHeadlessSetBoxHook(nullptr, nullptr);
    GameFolderFixture::TearDown();
  }
  static void OnBox(const char*, const char* text, int, void* user) {
    static_cast<SystemPath*>(user)->boxes_.push_back(text);
  }
  static bool Found(const char* name) {
    int h = VelFileCreate(name, nullptr);
    if (h >= 0) VelFileClose(h);
    return h >= 0;
  }
  int SetPath(int n) {
    AdvStackPush(h_->ctx(), n);
    return AdvCmdSetSystemPath(h_->ctx());
  }
  // One place per file in a fixed order, its first letter if it opens and a dash if not: "L--C"
  // means LOOSE.TXT and C.TXT only.
  std::string Paths() {
    std::string s;
    for (const char* f : {"LOOSE.TXT", "A.TXT", "B.TXT", "C.TXT"}) s += Found(f) ? f[0] : '-';
    return s;
  }
  std::unique_ptr<sorvane_test::EngineHarness> h_;
  std::vector<std::string> boxes_;
};

TEST_F(SystemPath, ASetReplacesTheArchivesAndAMissingSetChangesNothing) {
  EXPECT_EQ(SetPath(0), 1);
  EXPECT_EQ(Paths(), "LAB-");
  EXPECT_TRUE(Logged("set_system_path 0", 10));
  EXPECT_EQ(SetPath(1), 1);
  EXPECT_EQ(Paths(), "L--C") << "data first, then the set's one archive";
  // 7 lies far past the last set, 2 is the first index past it.
  for (int n : {7, 2}) {
    ClearLogs();
    ExpectError("archive.dat has no set");
    EXPECT_EQ(SetPath(n), 0) << n;
    EXPECT_EQ(Paths(), "L--C") << n;
    EXPECT_TRUE(Logged("set_system_path " + std::to_string(n) + " : archive.dat has no set", 0)) << n;
    EXPECT_FALSE(Logged("set_system_path " + std::to_string(n), 10)) << n;
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
  // Without archive.dat there is no set at all: the paths stay as well.
  std::filesystem::remove(dir_ + "/data/archive.dat");
  // Set 0 was accepted at the start, so this refusal shows that the command goes back to the file
  // on each call.
  EXPECT_EQ(SetPath(0), 0);
  EXPECT_EQ(Paths(), "L--C");
  EXPECT_TRUE(boxes_.empty());
}

}  // namespace
}  // namespace sysinput_test
