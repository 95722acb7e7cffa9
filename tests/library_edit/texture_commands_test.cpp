// save_jpeg, save_png and load_image_file on a layer: files in the save folder, the layer
// range line, a layer without a picture, and a path the gate refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <vel/vel.h>
#include "graphics/graph_object.h"
#include "tests/library/library_fixture.h"

namespace edit_test {
namespace {

using library_test::ReadBytes;

// Hangs a real 4x2 sprite on layer 5, runs the three commands on it through Call, and judges them
// by their results, the log lines and the sprite's own pixels. SetUp goes from the renderer to the
// graph object to the sprite and only then hooks the object into the layer table; TearDown unhooks
// it first. Layer 6 serves as the layer in range without a picture and layer 200 as the one out of
// range, so the tests can tell these two failures apart.
class TextureCommands : public library_test::LibraryCommands {
 protected:
  void SetUp() override {
    // The names declared here are what the tests pass to Id, and they are set before the base
    // SetUp runs. In t_up the script text has two backslashes, while the log line expected later
    // has one.
    prelude_ = u8R"(
.text t_png "card.png"
.text t_jpg "card.jpg"
.text t_up "..\\card.png"
.text t_missing "none.png"
)";
    LibraryCommands::SetUp();
    InitVel(320, 240);
    render_ = VelRenderInit();
    obj_ = AdvGraphObjectAlloc(1, kLayer);
    ASSERT_NE(obj_, nullptr);
    obj_->hSprite = VelSpriteCreate(render_, 4, 2, 0);
    int w = 0, h = 0;
    uint32_t* px = VelSpriteLock(obj_->hSprite, &w, &h);
    ASSERT_NE(px, nullptr);
    // Copies all eight values, so kPixels must stay as long as the sprite's 4 x 2 pixels.
    std::copy(kPixels.begin(), kPixels.end(), px);
    VelSpriteUnlock(obj_->hSprite);
    ctx()->layers[kLayer].lpImage = obj_;
  }
  void TearDown() override {
    // The layer lets go of the object before it is released, so the table never points at a freed
    // one.
    ctx()->layers[kLayer].lpImage = nullptr;
    AdvGraphObjectRelease(obj_);
    VelRenderUninit(render_);
    LibraryCommands::TearDown();
  }
  std::vector<uint32_t> Pixels() {
    int w = 0, h = 0;
    const uint32_t* p = VelSpriteLock(obj_->hSprite, &w, &h);
    // The copy is taken while the sprite is still locked; the pointer is not used after the
    // unlock.
    std::vector<uint32_t> out(p, p + static_cast<size_t>(w) * h);
    VelSpriteUnlock(obj_->hSprite);
    return out;
  }
  static constexpr int kLayer = 5;
  // Low alphas with colour under them show up any premultiplying: 0x00123456 would come back as 0.
  const std::vector<uint32_t> kPixels = {0xFF102030u, 0x80FF0000u, 0x00123456u, 0xFFFFFFFFu,
                                         0x01000000u, 0xC000FF00u, 0xFF0000FFu, 0x7F7F7F7Fu};
  VelHandle render_ = 0;
  GraphObject* obj_ = nullptr;
};

TEST_F(TextureCommands, SavedIntoTheSaveFolderAndLoadedBack) {
  Call("save_png", {kLayer, Id("t_png")});
  EXPECT_TRUE(Logged("Save Png 5, card.png", 10));
  Call("save_jpeg", {kLayer, Id("t_jpg")});
  EXPECT_TRUE(Logged("Save Jpeg 5, card.jpg", 10));
  const std::string jpg = ReadBytes(save_ + "/card.jpg");
  ASSERT_GE(jpg.size(), 3u);
  // A JPEG stream opens with the marker FF D8, and FF begins the next marker.
  EXPECT_EQ(jpg.substr(0, 3), "\xFF\xD8\xFF");
  // Pixels changed, then the PNG loads them back exactly.
  VelSpritePaint(obj_->hSprite, nullptr, 0xFF000000u);
  // The sprite is solid black at this point, so equal pixels can only come from the file.
  EXPECT_EQ(Call("load_image_file", {kLayer, Id("t_png")}), 1);
  EXPECT_TRUE(Logged("Load File 5, card.png", 10));
  EXPECT_EQ(Pixels(), kPixels);
  // A missing file: result 0, the pixels as they were.
  EXPECT_EQ(Call("load_image_file", {kLayer, Id("t_missing")}), 0);
  EXPECT_TRUE(Logged("Can't Load File 5, none.png", 10));
  EXPECT_EQ(Pixels(), kPixels);
}

TEST_F(TextureCommands, RangeEmptyLayersAndRefusedPaths) {
  ExpectError("graph error : 範囲外の値を指定しています。no = 200");
  ExpectError("内部エラー");  // the handlers answer 0 for a layer out of range
  ExpectError("Can't Save Jpeg 6, card.jpg");
  ExpectError("Can't Save Png 6, card.png");
  ExpectError("Can't Load File 6, card.png");
  ExpectError("script path refused");
  ExpectError("Can't Save Png 5, ..\\card.png");
  for (const char* command : {"save_jpeg", "save_png", "load_image_file"}) {
    // Cleared for each command, so a line logged by the one before cannot satisfy the checks.
    ClearLogs();
    const int32_t r = Call(command, {200, Id("t_png")});
    EXPECT_TRUE(Logged("graph error : 範囲外の値を指定しています。no = 200", 0)) << command;
    EXPECT_TRUE(Logged("内部エラー", 0)) << command;
    if (std::string(command) == "load_image_file") {
      // Out of range, the load sets no result at all; on layer 6 below it answers 0.
      EXPECT_EQ(r, library_test::kUntouched);
    }
  }
  Call("save_jpeg", {6, Id("t_jpg")});
  EXPECT_TRUE(Logged("Can't Save Jpeg 6, card.jpg", 0));
  Call("save_png", {6, Id("t_png")});
  EXPECT_TRUE(Logged("Can't Save Png 6, card.png", 0));
  EXPECT_EQ(Call("load_image_file", {6, Id("t_png")}), 0);
  EXPECT_TRUE(Logged("Can't Load File 6, card.png", 0));
  Call("save_png", {kLayer, Id("t_up")});
  EXPECT_TRUE(Logged("script path refused", 0));
  EXPECT_TRUE(Logged("Can't Save Png 5, ..\\card.png", 0));
  EXPECT_FALSE(library_test::ReadBytes(dir_ + "/card.png").size() > 0) << "nothing written outside the save folder";
}

}  // namespace
}  // namespace edit_test
