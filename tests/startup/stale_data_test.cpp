// The stale-data check on fixture files: stamps, the question, what is deleted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/startup/stale_data.h"
#include "tests/startup/startup_test_util.h"
#include "tests/support/vel_fixture.h"
#include "vel/ui/ui_control.h"

namespace {

using namespace startup_test;

// Runs the start-up stale-data check on a temporary program folder and compares the return value,
// the message boxes and the files left in the save folder. Before each test, SetUp builds the
// folder, points the engine globals at it and installs Box as the headless box hook, so each box
// is recorded in `boxes` and not shown. A test then writes system.dat and data/Script.src with
// chosen stamps and sets the answer the next box will get before it calls the check.
class StaleData : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    dir = sorvane_test::MakeTempDir("stale");
    save = dir + "/save";
    std::filesystem::create_directories(save);
    PointGlobalsAt(dir, save);
    VelHeadlessSetBoxHook(&StaleData::Box, this);
  }
  void TearDown() override {
    // The hook holds a pointer to this fixture, so it has to go before the fixture is destroyed;
    // the answer is reset so that it does not carry over into the next test.
    VelHeadlessSetBoxHook(nullptr, nullptr);
    VelHeadlessSetBoxAnswer(-1);
    VelFixture::TearDown();
  }
  // Caption and text are joined with '|' so that one string comparison covers both.
  static void Box(const char* caption, const char* text, int, void* user) {
    static_cast<StaleData*>(user)->boxes.push_back(std::string(caption) + "|" + text);
  }
  std::string dir, save;
  std::vector<std::string> boxes;
};

TEST_F(StaleData, Matrix) {
  const std::string question = std::string(u8"検証結果|スクリプトファイルが更新されています。\nシステムデータ/セーブデータを削除しますか？");
  const std::vector<std::string> player_files = {"access.dat", "config.dat", "save000.dat", "system.dat"};
  struct Case {
    const char* name;
    bool system_dat;       // present
    // SystemDat gives 2 version bytes, 4 stamp bytes and 64 zeros; cut to 5 bytes, the stamp lacks
    // its last byte, so the question comes up although both stamps are 7.
    bool short_system;     // present but 5 bytes
    bool script;           // Script.src present
    uint32_t system_stamp, script_stamp;
    bool fixed;            // -DISWND
    int answer;            // VEL_BOX_YES / VEL_BOX_NO
    int result;
    bool asked;
    bool deleted;
  };
  const Case cases[] = {
      {"no system.dat", false, false, true, 0, 7, false, VEL_BOX_NO, 1, false, false},
      {"equal", true, false, true, 7, 7, false, VEL_BOX_NO, 1, false, false},
      {"different, yes", true, false, true, 6, 7, false, VEL_BOX_YES, 1, true, true},
      {"different, no", true, false, true, 6, 7, false, VEL_BOX_NO, 0, true, false},
      {"no Script.src, yes", true, false, false, 7, 0, false, VEL_BOX_YES, 1, true, true},
      {"no Script.src, no", true, false, false, 7, 0, false, VEL_BOX_NO, 0, true, false},
      {"short system.dat", true, true, true, 7, 7, false, VEL_BOX_YES, 1, true, true},
      {"-DISWND deletes unasked", true, false, true, 6, 7, true, VEL_BOX_NO, 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from empty folders, or a Script.src left by the row before would decide the
    // "no Script.src" rows.
    std::filesystem::remove_all(save);
    std::filesystem::remove_all(dir + "/data");
    std::filesystem::create_directories(save);
    PointGlobalsAt(dir, save);
    // Has to follow PointGlobalsAt, which resets the start-up globals.
    bFixedScreenMode = c.fixed ? 1 : 0;
    for (const std::string& f : player_files) WriteText(save + "/" + f, "x");
    if (c.system_dat) {
      std::vector<uint8_t> sys = SystemDat(c.system_stamp);
      if (c.short_system) sys.resize(5);
      WriteBytes(save + "/system.dat", sys);
    } else {
      std::filesystem::remove(save + "/system.dat");
    }
    if (c.script) WriteBytes(dir + "/data/Script.src", ScriptImage(c.script_stamp));
    boxes.clear();
    VelHeadlessSetBoxAnswer(c.answer);
    EXPECT_EQ(AdvStaleDataCheck(), c.result);
    EXPECT_EQ(boxes, c.asked ? std::vector<std::string>{question} : std::vector<std::string>{});
    std::vector<std::string> left = FilesIn(save);
    if (c.deleted) {
      EXPECT_TRUE(left.empty());
    } else if (c.system_dat) {
      // FilesIn returns sorted names, so player_files must stay in sorted order.
      EXPECT_EQ(left, player_files);
    }
  }
}

// A directory by that name counts as no system data: the check returns 1 without asking, like the
// "no system.dat" row above.
TEST_F(StaleData, AFolderNamedSystemDatIsNoSystemData) {
  std::filesystem::create_directories(save + "/system.dat");
  uint32_t stamp = 0;
  EXPECT_EQ(AdvSystemStampRead(&stamp), StampRead::kMissing);
  EXPECT_EQ(AdvStaleDataCheck(), 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(StaleData, DeletionKeepsFilesThatAreNotTheEngines) {
  const std::vector<std::string> engine_files = {
      "access.dat", "config.dat", "continue.dat", "continue.jpg", "hist0000abcd.dat", "save000.dat",
      "save000.jpg", "save1234.dat", "save_tmp.dat", "save_tmp.jpg", "system.dat"};
  const std::vector<std::string> other_files = {
      "Config.dat", "hist0000ABCD.dat", "hist12.dat", "notes.txt", "photo.jpg", "save01.dat", "savex00.dat",
      "system.dat.bak", "world.dat"};
  for (const std::string& f : engine_files) WriteText(save + "/" + f, "x");
  for (const std::string& f : other_files) WriteText(save + "/" + f, "x");
  // A folder inside the save folder must survive and must not turn the result into a failure.
  std::filesystem::create_directories(save + "/sub.dat");
  for (const std::string& f : engine_files) EXPECT_TRUE(AdvSaveFileIsEngineOwn(f.c_str())) << f;
  for (const std::string& f : other_files) EXPECT_FALSE(AdvSaveFileIsEngineOwn(f.c_str())) << f;
  EXPECT_EQ(AdvSaveFilesDelete(), 1);
  std::vector<std::string> want = other_files;
  want.push_back("sub.dat");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(FilesIn(save), want);
}

TEST_F(StaleData, FailedDeletionIsReportedAndEndsStartUp) {
  if (::geteuid() == 0) GTEST_SKIP() << "root can list any folder";
  WriteBytes(save + "/system.dat", SystemDat(1));
  WriteBytes(dir + "/data/Script.src", ScriptImage(2));
  ::chmod(save.c_str(), 0300);  // system.dat opens, the folder cannot be listed
  VelHeadlessSetBoxAnswer(VEL_BOX_YES);
  // The result is kept until the folder mode is restored, because a failing ASSERT returns at once
  // and would leave a folder that cannot be listed.
  int result = AdvStaleDataCheck();
  ::chmod(save.c_str(), 0755);
  EXPECT_EQ(result, 0);
  // The question comes first, the failure message second; ASSERT guards the index below.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1], std::string(u8"予期せぬエラー|データの削除に失敗しました。\n手動で削除してください。"));
}

}  // namespace
