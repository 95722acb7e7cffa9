// The demo played with examples/demo/input/ending.txt: before the ending the diary dialog takes
// a line typed through the input method; diary.txt in the save folder gets it with CR LF, and
// the scene's background is saved as postcard.png, a picture that decodes at the screen's size.
// Every tenth frame is kept (VEL_SHOTS): the dialog's frames are frames of the run, drawn over
// the game's picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/frame/demo_replay_fixture.h"

namespace edit_test {
namespace {

class DemoEnding : public frame_test::DemoReplay {
 protected:
  DemoEnding() : DemoReplay("ending.txt") {}
  void SetUp() override {
    shots_ = sorvane_test::MakeTempDir("ending_shots");
    setenv("VEL_SHOTS", shots_.c_str(), 1);
    setenv("VEL_SHOT_EVERY", "10", 1);
    DemoReplay::SetUp();
  }
  void TearDown() override {
    DemoReplay::TearDown();
    unsetenv("VEL_SHOTS");
    unsetenv("VEL_SHOT_EVERY");
    std::error_code ec;
    std::filesystem::remove_all(shots_, ec);
  }
  struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * w + x] & 0xFFFFFF; }
    // Dark pixels in a box: text.
    int Dark(int x0, int y0, int x1, int y1) const {
      int n = 0;
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += (At(x, y) & 0xFF) < 0x60 && ((At(x, y) >> 8) & 0xFF) < 0x60;
      return n;
    }
  };
  bool Load(uint32_t frame, Shot* out) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%06u.png", frame);
    std::ifstream f(shots_ + name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    uint32_t* px = nullptr;
    if (bytes.empty() || VelImageDecode(bytes.data(), bytes.size(), VEL_IMAGE_ANY, &out->w, &out->h, &px) != 1)
      return false;
    out->px.assign(px, px + static_cast<size_t>(out->w) * out->h);
    std::free(px);
    return true;
  }
  std::string shots_;
  std::string Read(const std::string& name) {
    std::ifstream f(save_dir_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
};

TEST_F(DemoEnding, TheDiaryLineAndThePostcard) {
  Assemble();
  // The dialog runs nested in one engine frame: the frames before and after that step.
  uint32_t before = 0, after = 0;
  for (int frame = 1; frame <= 6000 && !Logged("Save Png 0, postcard.png", 10); ++frame) {
    const uint32_t at = VelHeadlessFrameCount();
    const bool open = Logged("text dialog open: 今日のひとこと", 10);
    Step();
    if (!open && Logged("text dialog open: 今日のひとこと", 10)) before = at, after = VelHeadlessFrameCount();
  }
  ASSERT_TRUE(Logged("text dialog open: 今日のひとこと", 10)) << "the dialog was not reached";
  // Each dialog tick is a frame: the input's section lasts 140 of them, up to Enter on OK.
  EXPECT_GE(after - before, 140u);
  EXPECT_LT(after - before, 150u);
  // The shots go on through the dialog and after it, one each tenth frame.
  for (uint32_t f = 10; f <= VelHeadlessFrameCount(); f += 10) {
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%06u.png", f);
    ASSERT_TRUE(std::filesystem::exists(shots_ + name)) << name;
  }
  // Before it, the café at the screen's centre; during it, the dialog's white edit there, the
  // typed line growing in it; after it, the café again.
  Shot s;
  ASSERT_TRUE(Load(before / 10 * 10, &s));
  const int cx = s.w / 2, cy = s.h / 2;
  EXPECT_NE(s.At(cx, cy), 0xFFFFFFu) << "frame " << before;
  uint32_t dialog_frames = 0;
  int first_ink = -1, last_ink = 0;
  for (uint32_t f = (before / 10 + 1) * 10; f < after; f += 10) {
    ASSERT_TRUE(Load(f, &s)) << f;
    EXPECT_EQ(s.At(cx, cy), 0xFFFFFFu) << "frame " << f << ": no dialog at the centre";
    // The edit's first line: from the dialog's left third to the centre, above the centre.
    const int ink = s.Dark(cx - s.w / 3, cy - 40, cx, cy - 14);
    if (first_ink < 0) first_ink = ink;
    last_ink = ink;
    ++dialog_frames;
  }
  EXPECT_GE(dialog_frames, 13u);
  EXPECT_GT(last_ink, first_ink + 100) << "the typed line";
  for (int i = 0; i < 30; ++i) Step();
  ASSERT_TRUE(Load((after / 10 + 2) * 10, &s));
  EXPECT_NE(s.At(cx, cy), 0xFFFFFFu) << "the dialog stays after it closed";
  ASSERT_TRUE(Logged("Save Png 0, postcard.png", 10));
  // The typed line (Shift-JIS), then CR LF.
  EXPECT_TRUE(Logged("edit また来よう、二人で。 See you!", 10));
  EXPECT_EQ(Read("diary.txt"), "また来よう、二人で。 See you!\r\n");
  const std::string png = Read("postcard.png");
  int w = 0, h = 0;
  uint32_t* px = nullptr;
  ASSERT_EQ(VelImageDecode(png.data(), png.size(), VEL_IMAGE_ANY, &w, &h, &px), 1);
  std::free(px);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  EXPECT_FALSE(Logged("no more input", 16));
}

}  // namespace
}  // namespace edit_test
