// The save-folder decision on given folder facts, its information box, and the folder creation.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>

#include "engine/save_folder.h"
#include "platform/folders.h"
#include "tests/startup/startup_test_util.h"
#include "tests/support/vel_fixture.h"
#include "vel/ui/ui_control.h"

namespace {

using namespace startup_test;

// Tests where saves go, in three stages. CSaveFolder decides from settings and an environment, and
// this fake environment supplies the facts, so no disk or real home folder is involved.
// AdvSaveFolderChoose puts the decision in the global SaveFolderPath and may show an information
// box. AdvFolderCreate then makes the folder named by that global, which is tested on a real
// temporary folder. Engine paths use backslashes, while the environment speaks in native slashes,
// so the expected strings differ by side.
struct FakeEnvironment : SaveFolderEnvironment {
  std::string config = "/home/u/.config";
  std::map<std::string, std::string> ini_files;  // path -> SaveFold value
  std::vector<std::string> folders;
  int drive = platform::kDriveFixed;
  bool protected_folder = false;
  std::string documents = "/home/u/Documents";

  std::string ConfigHome() override { return config; }
  std::string SharedConfig() override { return "/etc/xdg"; }
  // Presence is separate from content: an ini listed with an empty SaveFold still exists, which
  // the "ini empty" case relies on.
  bool FileExists(const std::string& p) override { return ini_files.count(p) != 0; }
  bool FolderExists(const std::string& p) override {
    // An exact string match, so entries must be in native slash form without a trailing separator.
    return std::find(folders.begin(), folders.end(), p) != folders.end();
  }
  std::string InstallerSaveFolder(const std::string& p) override { return ini_files[p]; }
  // The path is ignored: one drive type answers for whatever folder is asked about.
  int DriveType(const std::string&) override { return drive; }
  bool IsProtected(const std::string&) override { return protected_folder; }
  std::string Documents() override { return documents; }
};

SaveFolderSettings Settings(const char* sub = "demo", uint8_t skip_ini = 0) {
  SaveFolderSettings s = {};
  AdvStrCopy(s.szProgramFolder, kAdvPathMax, "\\games\\g");
  AdvStrCopy(s.szMakerFolder, kAdvPathMax, "maker");
  AdvStrCopy(s.szMakerSubFolder, kAdvPathMax, sub);
  AdvStrCopy(s.szProgramName, kAdvPathMax, "game.bin");
  AdvStrCopy(s.szProductName, kAdvPathMax, "Product");
  s.bSkipInstallerIni = skip_ini;
  return s;
}

TEST(SaveFolderDecision, Table) {
  // The name comes from "game.bin" with its extension replaced, under the config home and the
  // maker folder.
  const std::string ini = "/home/u/.config/maker/game.ini";
  struct Case {
    const char* name;
    bool ini_present;
    const char* ini_value;
    uint8_t skip_ini;
    int drive;
    bool is_protected;
    const char* documents;
    const char* sub;
    const char* path;
    int mode;
  };
  // The rows show the order of the decision. An ini that is present wins even over a protected
  // folder and even when its value is empty (mode 2), unless it is skipped. Next, a protected
  // folder on a fixed drive, or a disc, sends saves to the documents folder (mode 1). Everything
  // else, including a documents path that is empty or too long, falls back to the folder beside
  // the program (mode 0).
  const Case cases[] = {
      {"beside", false, "", 0, platform::kDriveFixed, false, "/home/u/Documents", "demo", "\\games\\g\\save", 0},
      {"ini", true, "/srv/saves", 0, platform::kDriveFixed, true, "/home/u/Documents", "demo", "/srv/saves", 2},
      {"ini empty", true, "", 0, platform::kDriveFixed, false, "/home/u/Documents", "demo", "", 2},
      {"-DL skips ini", true, "/srv/saves", 1, platform::kDriveFixed, false, "/d", "demo", "\\games\\g\\save", 0},
      {"protected", false, "", 0, platform::kDriveFixed, true, "/home/u/Documents", "demo",
       "\\home\\u\\Documents\\maker\\demo\\Product\\save", 1},
      {"no sub-folder", false, "", 0, platform::kDriveFixed, true, "/home/u/Documents", "",
       "\\home\\u\\Documents\\maker\\Product\\save", 1},
      {"disc", false, "", 0, platform::kDriveCdRom, false, "/home/u/Documents", "demo",
       "\\home\\u\\Documents\\maker\\demo\\Product\\save", 1},
      {"no documents", false, "", 0, platform::kDriveCdRom, false, "", "demo", "\\games\\g\\save", 0},
      {"unknown drive", false, "", 0, platform::kDriveUnknown, true, "/home/u/Documents", "demo", "\\games\\g\\save", 0},
      {"documents too long", false, "", 0, platform::kDriveFixed, true, nullptr, "demo", "\\games\\g\\save", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case, so an ini entry does not carry over to the next row.
    FakeEnvironment env;
    if (c.ini_present) env.ini_files[ini] = c.ini_value;
    env.drive = c.drive;
    env.protected_folder = c.is_protected;
    // A null in the table asks for a 251-character path. Adding \maker\demo\Product\save, 24 more,
    // gives 275 characters.
    env.documents = c.documents ? c.documents : "/" + std::string(250, 'd');
    CSaveFolder folder(Settings(c.sub, c.skip_ini), env);
    EXPECT_STREQ(folder.Path(), c.path);
    EXPECT_EQ(folder.Mode(), c.mode);
    if (c.mode == 2) {
      // With an ini the drive is not looked at, so the type stays -1 although the fake would
      // answer fixed.
      EXPECT_EQ(folder.DriveType(), -1);
    }
  }
}

class SaveFolderChoose : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    // The reset comes before the names are filled in, so that it cannot clear them. No maker
    // sub-folder is set, which is why the paths below go from maker straight to Product.
    AdvStartupGlobalsReset();
    AdvStrCopy(VersionInfoStrings.szMakerFolder, kAdvPathMax, "maker");
    AdvStrCopy(VersionInfoStrings.szProductName, kAdvPathMax, "Product");
    AdvStrCopy(VersionInfoStrings.szProgramName, kAdvPathMax, "game");
    VelHeadlessSetBoxHook(&SaveFolderChoose::Box, this);
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it is removed before the fixture goes away.
    VelHeadlessSetBoxHook(nullptr, nullptr);
    VelFixture::TearDown();
  }
  static void Box(const char* caption, const char* text, int, void* user) {
    static_cast<SaveFolderChoose*>(user)->boxes.push_back(std::string(caption) + "|" + text);
  }
  std::vector<std::string> boxes;
};

TEST_F(SaveFolderChoose, InformationBoxOnlyBeforeTheFolderExists) {
  FakeEnvironment env;
  env.protected_folder = true;
  // The fake's flag makes this a protected start; the /opt in the path plays no part.
  AdvSaveFolderChoose("\\opt\\g", 0, env);
  EXPECT_STREQ(SaveFolderPath, "\\home\\u\\Documents\\maker\\Product\\save");
  ASSERT_EQ(boxes.size(), 1u);
  // The box shows the native form with slashes, while SaveFolderPath keeps the backslashes.
  EXPECT_EQ(boxes[0], u8"システムフォルダからの起動|セーブフォルダを /home/u/Documents/maker/Product/save に作成します。");

  boxes.clear();
  // The decision is the same as before, but the target now exists, so there is nothing to
  // announce.
  env.folders.push_back("/home/u/Documents/maker/Product/save");
  AdvSaveFolderChoose("\\opt\\g", 0, env);
  EXPECT_TRUE(boxes.empty());

  boxes.clear();
  FakeEnvironment disc;
  disc.drive = platform::kDriveCdRom;
  AdvSaveFolderChoose("\\media\\cd", 0, disc);
  ASSERT_EQ(boxes.size(), 1u);
  // Only the caption is compared: it is what tells a disc start from a protected folder.
  EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), u8"ディスクメディアドライブからの起動");

  boxes.clear();
  FakeEnvironment plain;
  AdvSaveFolderChoose("\\games\\g", 0, plain);
  EXPECT_STREQ(SaveFolderPath, "\\games\\g\\save");
  // The folder does not exist here either, but saving beside the program needs no notice.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SaveFolderChoose, CreatesComponentByComponentOrReports) {
  std::string dir = sorvane_test::MakeTempDir("savefolder");
  // "表" is 0x95 0x5C in CP932: its trail byte must not split the name.
  std::string cp932 = platform::Cp932PathFromNative(dir) + "\\a\\\x95\x5C\\save";
  // AdvFolderCreate takes no argument and reads this global, which holds CP932 text; on disk the
  // names must come out as UTF-8.
  AdvStrCopy(SaveFolderPath, kAdvPathMax, cp932.c_str());
  EXPECT_EQ(AdvFolderCreate(), 1);
  EXPECT_TRUE(std::filesystem::is_directory(dir + u8"/a/表/save"));
  // 0x5C is also the code of the backslash. Splitting there would leave a broken name in this
  // folder instead of the one whole character.
  EXPECT_EQ(FilesIn(dir + "/a"), std::vector<std::string>{u8"表"});
  EXPECT_EQ(AdvFolderCreate(), 1);  // existing: nothing to do
  EXPECT_TRUE(boxes.empty());

  // An empty path (an installer ini without the key), a relative one, and one under a file fail.
  WriteText(dir + "/file", "x");
  const std::string bad[] = {"", "relative\\save", platform::Cp932PathFromNative(dir) + "\\file\\save"};
  for (const std::string& path : bad) {
    // Emptied for each path, so the count of one below means exactly one report per failure.
    boxes.clear();
    AdvStrCopy(SaveFolderPath, kAdvPathMax, path.c_str());
    EXPECT_EQ(AdvFolderCreate(), 0) << path;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, boxes[0].find('|')), u8"起動エラー");
    EXPECT_NE(boxes[0].find(u8"セーブフォルダの作成に失敗しました。"), std::string::npos);
  }
}

// A prefix counts only as whole components from the root: /optional does not match /opt, and a usr
// further down the path does not match /usr. A folder that does not exist is treated as protected,
// while a fresh temporary one is not.
TEST(Folders, SystemPrefixesAreProtected) {
  EXPECT_TRUE(platform::PathHasSystemPrefix("/usr/games/g"));
  EXPECT_TRUE(platform::PathHasSystemPrefix("/opt/g"));
  EXPECT_FALSE(platform::PathHasSystemPrefix("/optional/g"));
  EXPECT_FALSE(platform::PathHasSystemPrefix("/home/u/usr"));
  EXPECT_TRUE(platform::FolderIsProtected("/no/such/folder"));
  std::string dir = sorvane_test::MakeTempDir("folders");
  EXPECT_FALSE(platform::FolderIsProtected(dir));
  EXPECT_EQ(platform::FolderDriveType(dir + "/missing"), platform::kDriveNoRoot);
}

}  // namespace
