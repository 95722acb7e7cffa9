// The demo played with examples/demo/input/ending.txt: before the ending the diary dialog takes
// a line typed through the input method; diary.txt in the save folder gets it with CR LF, and
// the scene's background is saved as postcard.png, a picture that decodes at the screen's size.
#include <gtest/gtest.h>

#include <cstdlib>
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
  std::string Read(const std::string& name) {
    std::ifstream f(save_dir_ + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
};

TEST_F(DemoEnding, TheDiaryLineAndThePostcard) {
  Assemble();
  for (int frame = 1; frame <= 6000 && !Logged("Save Png 0, postcard.png", 10); ++frame) Step();
  ASSERT_TRUE(Logged("text dialog open: 今日のひとこと", 10)) << "the dialog was not reached";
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
