// The window, display, cursor and settings-word commands of group 0x09, each run by a script
// on the root task: what they return or write, what VEL then holds, the settings word, the trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/config_file.h"
#include "engine/system/system_data.h"
#include "tests/text_system_window/system_window_fixture.h"
#include "vel/headless/control.h"

namespace syswin_test {
namespace {

VelInitParams Live() {
  VelInitParams p;
  VelGetSystemParameters(&p);
  return p;
}

struct Row {
  const char* name;
  const char* body;
  std::function<void()> check;
  const char* trace = nullptr;  // a level-10 line the run must log
  const char* error = nullptr;  // a level-0 line it must log (and is excused)
};

TEST_F(SystemWindow, EachCommandReachesVelAndTheSettingsWord) {
  const Row rows[] = {
      {"change_window_mode", "    call change_window_mode(1)\n    call get_window_mode -> r1\n",
       [this] {
         EXPECT_EQ(VelCheckWindowMode(), 1);
         EXPECT_EQ(S().nWindowMode, 1);
         EXPECT_EQ(R(1), 1);
       }},
      {"effect_enable", "    call effect_enable(0)\n    call is_effect_enable -> r1\n",
       [this] {
         EXPECT_EQ(VelEffectEnableIs(), 0);
         EXPECT_EQ(S().bEffectsOn, 0);
         EXPECT_EQ(R(1), 0);
       }},
      {"aspect_position_enable", "    call aspect_position_enable(0)\n    call is_aspect_position_enable -> r1\n",
       [this] {
         EXPECT_EQ(S().bAspectPosition, 0);
         EXPECT_EQ(R(1), 0);
       },
       "aspect_position_enable 0"},
      {"change_aspect_mode", "    call change_aspect_mode(2)\n    call get_aspect_mode -> r1\n",
       [this] {
         EXPECT_EQ(VelCheckAspectMode(), 2);
         EXPECT_EQ(Live().dwExtra[0], 2u);  // config.dat's word carries it
         EXPECT_EQ(R(1), 2);
       },
       "get_aspect_mode 2"},
      {"change_aspect_mode outside the table", "    call change_aspect_mode(4)\n    call get_aspect_mode -> r1\n",
       [this] {
         EXPECT_EQ(VelCheckAspectMode(), 0);
         EXPECT_EQ(R(1), 0);
       },
       "change_aspect_mode 4", "change_aspect_mode : index 4 outside 0..3"},
      {"change_window_size", "    call change_window_size(800, 450)\n",
       [] {
         int w = 0, h = 0;
         VelGetWindowSize(&w, &h);
         EXPECT_EQ(w, 800);
         EXPECT_EQ(h, 450);
         EXPECT_EQ(Live().nWindowWidth, 800);  // and so config.dat
         EXPECT_EQ(Live().nWindowHeight, 450);
       },
       "change_window_size 800, 450"},
      {"change_window_size of no size", "    call change_window_size(0, 450)\n",
       [] {
         EXPECT_EQ(Live().nWindowWidth, 1280);
         EXPECT_EQ(Live().nWindowHeight, 720);
       },
       nullptr, "change_window_size : 0 x 450 is no window size"},
      {"change_window_size too large", "    call change_window_size(5000, 4000)\n",
       [this] {
         EXPECT_EQ(Live().nWindowWidth, 1920);  // the headless display's usable area
         EXPECT_EQ(Live().nWindowHeight, 1080);
         EXPECT_TRUE(Logged("window size 5000x4000 clamped to 1920x1080", 16));
       }},
      {"change_window_size in full screen", "    call change_window_mode(1)\n    call change_window_size(1000, 600)\n"
       "    call change_window_mode(0)\n",
       [] {
         int w = 0, h = 0;
         VelGetWindowSize(&w, &h);
         EXPECT_EQ(w, 1000);  // kept for the return to a window
         EXPECT_EQ(h, 600);
       }},
      {"get_window_pos without x", "    mov r5, 10\n    mov temp[r5], 77\n    call get_window_pos(-1, 11)\n",
       [this] {
         EXPECT_EQ(T(10), 77);   // -1: not written, and nothing logged
         EXPECT_EQ(T(11), 180);  // centred on the 1920 x 1080 display
       }},
      {"get_window_pos outside TempMemory", "    call get_window_pos(5000, 11)\n", [this] { EXPECT_EQ(T(11), 180); },
       nullptr, "get_window_pos : variable 5000 outside 0..4095"},
      {"set_allmosaicthumbnail", "    call set_allmosaicthumbnail(1)\n",
       [this] { EXPECT_EQ(S().bAllMosaicThumbnails, 1); }, "set_allmosaicthumbnail 1"},
      {"enable_window_change", "    call enable_window_change(0)\n    call is_enable_window_change -> r1\n",
       [this] {
         EXPECT_EQ(VelWindowChangeEnableIs(), 0);
         EXPECT_EQ(R(1), 0);
       },
       "[0]is_enable_window_change"},
      {"set_hide_cursor_time", "    call set_hide_cursor_time(3000)\n    call get_hide_cursor_time -> r1\n",
       [this] {
         EXPECT_EQ(S().nCursorHideTime, 3000);
         EXPECT_EQ(R(1), 3000);
       },
       "[3000]get_hide_cursor_time"},
      {"set_cursor NULL", "    call set_cursor(0x0FFFFFFF, 5, 5)\n",
       [] {
         VelHeadlessCursor c{};
         VelHeadlessCursorGet(&c);
         EXPECT_EQ(c.nSystemId, 32512);  // the arrow, whatever the hot spot
         EXPECT_EQ(c.nHotX, 0);
         EXPECT_EQ(c.nHotY, 0);
         EXPECT_GE(c.dwSetCount, 1u);
       },
       "set_cursor NULL"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.error) ExpectError(row.error);
    Play("", row.body);
    row.check();
    if (row.trace) {
      EXPECT_TRUE(Logged(row.trace, 10)) << row.trace;
    }
    if (row.error) {
      EXPECT_TRUE(Logged(row.error, 0)) << row.error;
    }
    TearDown();
    SetUp();
  }
}

// The desktop metrics scripts ask for by their Windows numbers; an unknown number reads 0 and
// is logged once however often it is asked.
TEST_F(SystemWindow, SystemMetricsTable) {
  const VelRect monitors[] = {{0, 0, 1920, 1080}, {1920, -200, 4480, 1240}};
  VelHeadlessSetMonitors(monitors, 2);
  Play("",
       "    call get_system_metrics(0) -> r1\n    call get_system_metrics(1) -> r2\n"
       "    call get_system_metrics(16) -> r3\n    call get_system_metrics(29) -> r4\n"
       "    call get_system_metrics(76) -> r5\n    call get_system_metrics(77) -> r6\n"
       "    call get_system_metrics(78) -> r7\n    call get_system_metrics(79) -> r8\n"
       "    call get_system_metrics(80) -> r9\n    call get_system_metrics(43) -> r10\n"
       "    call get_system_metrics(13) -> r11\n    call get_system_metrics(0x1000) -> r12\n"
       "    call get_system_metrics(999) -> r13\n    call get_system_metrics(999) -> r14\n");
  const int32_t expected[] = {1920, 1080, 1920, 39, 0, -200, 4480, 1440, 2, 3, 32, 0, 0, 0};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(R(i + 1), expected[i]) << "r" << i + 1;
  EXPECT_TRUE(Logged("[2]get_system_metrics 80", 10));
  int warnings = 0;
  for (const auto& l : Logs())
    if (l.level == 16 && l.text.find("metric 999") != std::string::npos) ++warnings;
  EXPECT_EQ(warnings, 1);
  EXPECT_FALSE(Logged("metric 4096", 16));  // the known zero rows say nothing
}

// The monitor under the window's centre: with two displays, a window on the second gives its
// size; a centre in the gap between them gives the nearer one.
TEST_F(SystemWindow, MonitorSizeFollowsTheWindowCentre) {
  const VelRect monitors[] = {{0, 0, 1920, 1080}, {2200, 0, 4760, 1440}};
  struct Case {
    int x;  // window left (the window is 1280 x 720 at y 100)
    int w, h;
  } cases[] = {
      {2840, 2560, 1440},        // centred on the second
      {1950 - 640, 1920, 1080},  // centre at x 1950: 30 px from the first, 250 from the second
      {2100 - 640, 2560, 1440},  // centre at x 2100: nearer the second
      {100, 1920, 1080},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    VelHeadlessSetMonitors(monitors, 2);
    Play("", "    call get_monitor_size(20, 21)\n", 2, [&](VelInitParams* p) {
      p->nWindowX = c.x;
      p->nWindowY = 100;
    });
    EXPECT_EQ(T(20), c.w);
    EXPECT_EQ(T(21), c.h);
    EXPECT_TRUE(Logged("get_monitor_size " + std::to_string(c.w) + ", " + std::to_string(c.h), 10));
    TearDown();
    SetUp();
  }
}

// The aspect mode and the window size reach config.dat and come back at the next start; an
// aspect word VEL does not know starts in mode 0.
TEST_F(SystemWindow, ConfigDatCarriesTheAspectModeAndTheWindowSize) {
  Play("", "    call change_aspect_mode(2)\n    call change_window_size(1000, 600)\n");
  ASSERT_EQ(AdvConfigSave(), 1);
  VelHeadlessFinish();
  started_ = false;
  VelUninit();
  VelInitParams p;
  VelDefaultCreate(&p);
  ASSERT_EQ(AdvConfigLoad(&p), 1);
  EXPECT_EQ(p.dwExtra[0], 2u);
  EXPECT_EQ(p.nWindowWidth, 1000);
  EXPECT_EQ(p.nWindowHeight, 600);
  ASSERT_EQ(VelInit(&p), 1);
  EXPECT_EQ(VelCheckAspectMode(), 2);
  p.dwExtra[0] = 9;
  ASSERT_EQ(VelInit(&p), 1);
  EXPECT_EQ(VelCheckAspectMode(), 0);
  EXPECT_EQ(Live().dwExtra[0], 0u);
}

// A 32-bit TGA of w x h, top row first.
void WriteTga(const std::string& path, int w, int h) {
  std::vector<uint8_t> f(18, 0);
  f[2] = 2;
  f[12] = static_cast<uint8_t>(w), f[13] = static_cast<uint8_t>(w >> 8);
  f[14] = static_cast<uint8_t>(h), f[15] = static_cast<uint8_t>(h >> 8);
  f[16] = 32;
  f[17] = 0x28;
  f.resize(18 + static_cast<size_t>(w) * h * 4, 0xFF);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

// Image cursors: the hot spot kept (clamped into the picture), a picture over 256 x 256 and a
// missing file refused with the old cursor kept, and no access record for the file.
TEST_F(SystemWindow, CursorImages) {
  const char* decls = ".file cur \"cur\"\n.file big \"big\"\n.file gone \"gone\"\n";
  struct Case {
    const char* body;
    const char* name;  // the cursor after it ("" the arrow)
    int hot_x, hot_y;
    const char* warning;
  } cases[] = {
      {"    call set_cursor(cur, 3, 4)\n", "CUR.tga", 3, 4, "set_cursor CUR.tga, 3, 4"},
      {"    call set_cursor(cur, 40, -2)\n", "CUR.tga", 15, 0, nullptr},
      {"    call set_cursor(cur, 3, 4)\n    call set_cursor(big, 0, 0)\n", "CUR.tga", 3, 4,
       "cursor BIG.tga is 300x300, larger than 256x256"},
      {"    call set_cursor(cur, 3, 4)\n    call set_cursor(gone, 0, 0)\n", "CUR.tga", 3, 4, "cursor GONE.tga not found"},
      {"    call set_cursor(gone, 0, 0)\n", "", 0, 0, "cursor GONE.tga not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    WriteTga(dir_ + "/data/cur.tga", 16, 24);  // each run has a fresh folder
    WriteTga(dir_ + "/data/big.tga", 300, 300);
    Play(decls, c.body);
    VelHeadlessCursor cur{};
    VelHeadlessCursorGet(&cur);
    EXPECT_STREQ(cur.szName, c.name);
    EXPECT_EQ(cur.nSystemId, c.name[0] ? 0 : 32512);
    EXPECT_EQ(cur.nHotX, c.hot_x);
    EXPECT_EQ(cur.nHotY, c.hot_y);
    if (c.name[0]) {
      EXPECT_EQ(cur.nWidth, 16);
    }
    if (c.warning) {
      EXPECT_TRUE(Logged(c.warning)) << c.warning;
    }
    EXPECT_EQ(AdvAccessGet(0), 0);  // a cursor is not a picture the player has seen
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace syswin_test
