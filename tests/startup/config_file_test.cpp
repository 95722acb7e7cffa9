// config.dat: its layout, what counts as one, defaults and the window fitting.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/config_file.h"
#include "platform/file_io.h"
#include "tests/startup/startup_test_util.h"
#include "tests/support/vel_fixture.h"
#include "vel/ui/ui_control.h"

namespace {

using namespace startup_test;

// Checks config.dat from its bytes up to the file on disk. The first tests call the serialize,
// parse and window fitting functions on plain records, with no engine running. The ConfigFileLoad
// tests point the startup globals at a temporary folder, then let AdvConfigLoad or AdvConfigSave
// work on a real file there and parse what is left. The save tests need VelInit first, because the
// saved values come from the live parameters.
TEST(ConfigFile, LayoutIsNineLittleEndianWords) {
  // The negative position shows that signed fields are stored in two's complement: -20 becomes EC
  // FF FF FF.
  ConfigRecord r = {10, -20, 800, 600, 0x9, {1, 2, 3, 4}};
  std::vector<uint8_t> bytes = AdvConfigSerialize(r);
  ASSERT_EQ(bytes.size(), 36u);
  std::vector<uint8_t> want;
  for (uint32_t w : {10u, static_cast<uint32_t>(-20), 800u, 600u, 9u, 1u, 2u, 3u, 4u}) want = Cat(want, Le32(w));
  EXPECT_EQ(bytes, want);
  ConfigRecord back = {};
  ASSERT_TRUE(AdvConfigParse(bytes.data(), bytes.size(), &back));
  // No field of r is zero and back started as all zeros, so a word that parsing left out would
  // show here.
  EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
}

TEST(ConfigFile, OnlyExactly36BytesCount) {
  // One byte longer than a valid file, so the 37-byte call still points at real memory.
  std::vector<uint8_t> bytes(37, 0x11);
  for (size_t size : {0u, 35u, 37u}) {
    ConfigRecord r = {};
    EXPECT_FALSE(AdvConfigParse(bytes.data(), size, &r)) << size;
  }
  ConfigRecord r = {};
  EXPECT_TRUE(AdvConfigParse(bytes.data(), 36, &r));
}

TEST(ConfigFile, WindowFitsTheDisplay) {
  const VelRect usable = {0, 0, 1920, 1040};
  struct Case { ConfigRecord in; ConfigRecord out; };
  // A window past the right or bottom edge moves back by its own size: 1920 - 800 = 1120 and 1040
  // - 600 = 440. One larger than the display is first cut to 1920 by 1040, which leaves only 0, 0
  // as its position.
  const Case cases[] = {
      {{100, 100, 1280, 720, 9, {}}, {100, 100, 1280, 720, 9, {}}},
      {{100, 100, 50, 10, 9, {}}, {100, 100, 1280, 720, 9, {}}},     // below the minimum: base size
      {{-5000, 9000, 1280, 720, 9, {}}, {0, 320, 1280, 720, 9, {}}},  // off screen: pulled in
      {{0, 0, 4000, 3000, 9, {}}, {0, 0, 1920, 1040, 9, {}}},        // larger than the display
      {{1800, 1000, 800, 600, 9, {}}, {1120, 440, 800, 600, 9, {}}},
  };
  for (const Case& c : cases) {
    ConfigRecord r = c.in;
    // 136 by 39 is the smallest size accepted, and 1280 by 720 replaces what falls below it, as
    // with the 50 by 10 case.
    AdvConfigWindowFit(&r, usable, 136, 39, 1280, 720);
    EXPECT_EQ(r.nWindowX, c.out.nWindowX);
    EXPECT_EQ(r.nWindowY, c.out.nWindowY);
    EXPECT_EQ(r.nWindowWidth, c.out.nWindowWidth);
    EXPECT_EQ(r.nWindowHeight, c.out.nWindowHeight);
  }
}

class ConfigFileLoad : public sorvane_test::VelFixture {};

TEST_F(ConfigFileLoad, WrongSizedFilesAreReplacedByCentredDefaults) {
  std::string dir = sorvane_test::MakeTempDir("config");
  for (size_t size : {35u, 37u, 0u}) {
    SCOPED_TRACE(size);
    PointGlobalsAt(dir, dir);
    // Overwrites the good file that the previous pass made the loader write, so each size starts
    // from a bad one.
    WriteBytes(dir + "/config.dat", std::vector<uint8_t>(size, 0x7F));
    VelInitParams p;
    VelDefaultCreate(&p);
    // Marker values: the load has to replace them with the centred position even though it returns
    // 0.
    p.nWindowX = p.nWindowY = 3;
    EXPECT_EQ(AdvConfigLoad(&p), 0);
    // Asks VEL for the centre of the size the load chose, so the expected position does not depend
    // on the display.
    VelPoint centre = {};
    VelWindowGetPosCenter(&centre, p.nWindowWidth, p.nWindowHeight);
    EXPECT_EQ(p.nWindowX, centre.x);
    EXPECT_EQ(p.nWindowY, centre.y);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::FileReadAll(dir + "/config.dat", &bytes));
    ConfigRecord r = {};
    ASSERT_TRUE(AdvConfigParse(bytes.data(), bytes.size(), &r));
    EXPECT_EQ(r.nWindowX, centre.x);
    EXPECT_EQ(r.dwExtra[3], 1u);
    EXPECT_EQ(r.dwRenderFlags, 0x9u);
  }
}

TEST_F(ConfigFileLoad, A36ByteFileIsTakenAndFitted) {
  std::string dir = sorvane_test::MakeTempDir("config");
  PointGlobalsAt(dir, dir);
  // Only the height is too small here, so the width of 1024 must survive: each dimension is
  // checked by itself. Flags of 0x1 also show that loading does not add bit 3, which saving does.
  WriteBytes(dir + "/config.dat", AdvConfigSerialize({40, 50, 1024, 1, 0x1, {7, 8, 0, 9}}));
  VelInitParams p;
  VelDefaultCreate(&p);
  EXPECT_EQ(AdvConfigLoad(&p), 1);
  EXPECT_EQ(p.nWindowX, 40);
  EXPECT_EQ(p.nWindowY, 50);
  EXPECT_EQ(p.nWindowWidth, 1024);
  EXPECT_EQ(p.nWindowHeight, ScreenHeight);  // below the minimum height
  EXPECT_EQ(p.dwRenderFlags, 0x1u);
  EXPECT_EQ(p.dwExtra[0], 7u);
  EXPECT_EQ(p.dwExtra[3], 9u);
}

TEST_F(ConfigFileLoad, SaveSetsRenderBit3FromTheLiveParameters) {
  std::string dir = sorvane_test::MakeTempDir("config");
  PointGlobalsAt(dir, dir);
  VelInitParams p;
  VelDefaultCreate(&p);
  // Bit 3 is clear here, so the 0x9 read back below is 0x1 with 0x8 added by the save.
  p.dwRenderFlags = 0x1;
  p.nWindowX = 12;
  p.nWindowY = 34;
  ASSERT_EQ(VelInit(&p), 1);
  vel_initialised_ = true;
  ASSERT_EQ(AdvConfigSave(), 1);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(platform::FileReadAll(dir + "/config.dat", &bytes));
  ConfigRecord r = {};
  ASSERT_TRUE(AdvConfigParse(bytes.data(), bytes.size(), &r));
  EXPECT_EQ(r.dwRenderFlags, 0x9u);
  EXPECT_EQ(r.nWindowX, 12);
  EXPECT_EQ(r.nWindowY, 34);
}

// A save folder that is not there: the file cannot be created, and nothing is said. A file
// that was created but could not be put in place (config.dat is a folder here): the report box
// with the path.
TEST_F(ConfigFileLoad, SaveReportsAFailedWriteButNotAFailedCreate) {
  struct Boxes {
    static void Hook(const char* caption, const char* text, int, void* user) {
      // Caption and text are joined with a bar, so one string comparison covers both.
      static_cast<std::vector<std::string>*>(user)->push_back(std::string(caption) + "|" + text);
    }
  };
  std::vector<std::string> boxes;
  VelHeadlessSetBoxHook(&Boxes::Hook, &boxes);
  std::string dir = sorvane_test::MakeTempDir("config");
  VelInitParams p;
  VelDefaultCreate(&p);
  ASSERT_EQ(VelInit(&p), 1);
  vel_initialised_ = true;

  // The second folder is the save folder. The save must fail without creating it.
  PointGlobalsAt(dir, dir + "/missing");
  EXPECT_EQ(AdvConfigSave(), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));

  PointGlobalsAt(dir, dir);
  // A folder with something in it cannot be replaced by a file, so the new data can be written
  // beside it but the final step fails.
  std::filesystem::create_directories(dir + "/config.dat/inside");
  EXPECT_EQ(AdvConfigSave(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], std::string(u8"エラー報告|コンフィグ情報の保存に失敗しました。\n") + dir + "/config.dat");
  EXPECT_EQ(startup_test::FilesIn(dir), std::vector<std::string>{"config.dat"});  // no temporary left
  // The hook holds a pointer to the local vector and must be gone before that vector is.
  VelHeadlessSetBoxHook(nullptr, nullptr);
}

}  // namespace
