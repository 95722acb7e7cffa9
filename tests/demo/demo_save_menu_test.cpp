// The demo's save menu shows what a slot holds, read from its file: a first run saves slot 1
// from the menu; the file is then dated 2024-06-02 09:05:07 (a Sunday, TZ=UTC); a second run
// opens the menu, and slot 1's plate shows that date and time, drawn as the save font draws
// them, and the file's thumbnail.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "graphics/graph_object.h"
#include "tests/demo/demo_play.h"

namespace demo_test {
namespace {

// The menu's plates (menu.sasm): slot 1 on layer 103, 720 x 78 of #E0283850; its date at
// (440, 6) and time at (616, 6) in the save font's 22 px, its thumbnail at (40, 3).
constexpr int kSlotLayer = 103;
constexpr int kPlateW = 720, kPlateH = 78;
constexpr uint32_t kPlateColour = 0xE0283850u;
constexpr int kMenuOpenRegister = 59;

class DemoSaveMenu : public DemoPlay {
 protected:
  void SetUp() override {
    DemoPlay::SetUp();
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    if (had_tz_) old_tz_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  void TearDown() override {
    DemoPlay::TearDown();
    if (had_tz_)
      setenv("TZ", old_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  bool had_tz_ = false;
  std::string old_tz_;
};

std::vector<uint32_t> SpritePixels(VelHandle sprite, int* w, int* h) {
  const uint32_t* p = VelSpriteLock(sprite, w, h);
  if (p == nullptr) return {};
  std::vector<uint32_t> out(p, p + static_cast<size_t>(*w) * *h);
  VelSpriteUnlock(sprite);
  return out;
}

// The plate as the menu draws it, with only the date and time on it, in the save font.
std::vector<uint32_t> ReferencePlate(const char* date, const char* time) {
  const VelHandle ref = VelSpriteCreate(VelRenderGetActive(), kPlateW, kPlateH, 0);
  int w = 0, h = 0;
  uint32_t* p = VelSpriteLock(ref, &w, &h);
  if (p == nullptr) return {};
  std::fill(p, p + static_cast<size_t>(w) * h, kPlateColour);
  VelSpriteUnlock(ref);
  uint32_t colour = 0, edge = 0;
  VelFontGetColor(&colour, &edge);
  const int size = VelFontGetFontSize(), type = VelFontGetType(), effect = VelFontGetEffect();
  VelFontSetColor(0xFFFFFFFFu, 0xFF000000u);
  VelFontSetFontSize(22);
  VelFontSetType(0);
  VelFontSetEffect(0);
  VelSpriteCreateTextEx(ref, date, 440, 6, -1);
  VelSpriteCreateTextEx(ref, time, 616, 6, -1);
  VelFontSetColor(colour, edge);
  VelFontSetFontSize(size);
  VelFontSetType(type);
  VelFontSetEffect(effect);
  std::vector<uint32_t> out = SpritePixels(ref, &w, &h);
  VelSpriteRelease(VelRenderGetActive(), ref);
  return out;
}

TEST_F(DemoSaveMenu, SlotShowsTheFilesDateTimeAndThumbnail) {
  Play("save_menu", 1100);
  const std::string slot = dir_ + "/save/save001.dat";
  struct stat st{};
  ASSERT_EQ(stat(slot.c_str(), &st), 0) << "the first run saved no slot 1";

  std::tm when{};
  when.tm_year = 2024 - 1900;
  when.tm_mon = 5;
  when.tm_mday = 2;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 7;
  const timespec times[2] = {{timegm(&when), 0}, {timegm(&when), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, slot.c_str(), times, 0), 0);

  Start("save_menu");
  for (int f = 0; f < 1500 && Ctx() && Ctx()->script.RegisterFile[kMenuOpenRegister] != 1; ++f) Steps(1);
  ASSERT_EQ(Ctx()->script.RegisterFile[kMenuOpenRegister], 1) << "the menu did not open";
  const GraphObject* plate = Ctx()->layers[kSlotLayer].lpImage;
  ASSERT_NE(plate, nullptr);
  int w = 0, h = 0;
  const std::vector<uint32_t> shown = SpritePixels(plate->hSprite, &w, &h);
  ASSERT_EQ(w, kPlateW);
  ASSERT_EQ(h, kPlateH);

  // The date and time row, right of the title and above the saved line.
  const std::vector<uint32_t> want = ReferencePlate("2024/06/02 (日)", "09:05");
  ASSERT_EQ(want.size(), shown.size());
  size_t differ = 0, inked = 0;
  for (int y = 0; y < 36; ++y)
    for (int x = 440; x < kPlateW; ++x) {
      const size_t i = static_cast<size_t>(y) * kPlateW + x;
      if (shown[i] != want[i]) ++differ;
      if (want[i] != kPlateColour) ++inked;
    }
  EXPECT_EQ(differ, 0u) << "pixels of the date and time that differ from the reference";
  EXPECT_GT(inked, 500u) << "the reference holds the texts";

  // The thumbnail is the file's, pixel for pixel.
  std::ifstream in(slot, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 0x1024u);
  uint32_t tw = 0, th = 0;
  std::memcpy(&tw, bytes.data() + 0x1014, 4);
  std::memcpy(&th, bytes.data() + 0x1018, 4);
  ASSERT_EQ(tw, 128u);
  ASSERT_EQ(th, 72u);
  ASSERT_GE(bytes.size(), 0x1024u + tw * th * 4);
  size_t thumbDiffer = 0;
  for (uint32_t y = 0; y < th; ++y)
    for (uint32_t x = 0; x < tw; ++x) {
      uint32_t px = 0;
      std::memcpy(&px, bytes.data() + 0x1024 + (static_cast<size_t>(y) * tw + x) * 4, 4);
      if (shown[(y + 3) * kPlateW + x + 40] != px) ++thumbDiffer;
    }
  EXPECT_EQ(thumbDiffer, 0u);
  Finish();
}

}  // namespace
}  // namespace demo_test
