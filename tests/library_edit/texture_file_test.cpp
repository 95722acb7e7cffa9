// A sprite's pixels to and from image files: PNG exact both ways, JPEG close, a load of
// another size drawn at the top left, failures that leave files and pixels alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <vel/vel.h>
#include "tests/support/vel_fixture.h"

namespace edit_test {
namespace {

namespace fs = std::filesystem;

// Saves sprites to a fresh temporary folder, reads the files back and compares pixels. Sprite
// builds one with known pixels and Pixels copies them out again, while Decode reads a file through
// the image decoder alone, so a save is checked without relying on the sprite load. Files lists
// the folder, which shows leftovers. The renderer must exist before a sprite is made, and both it
// and the folder go away after each test.
class TextureFile : public sorvane_test::VelFixture {
 protected:
  void SetUp() override {
    VelFixture::SetUp();
    InitVel(320, 240);
    render_ = VelRenderInit();
    dir_ = sorvane_test::MakeTempDir("texture_file");
  }
  void TearDown() override {
    VelRenderUninit(render_);
    fs::remove_all(dir_);
    VelFixture::TearDown();
  }
  VelHandle Sprite(int w, int h, const std::vector<uint32_t>& px) {
    const VelHandle s = VelSpriteCreate(render_, w, h, 0);
    int lw = 0, lh = 0;
    uint32_t* p = VelSpriteLock(s, &lw, &lh);
    // Pixels are copied only when their count matches the locked size; otherwise the sprite keeps
    // what its creation gave it.
    if (p && px.size() == static_cast<size_t>(lw) * lh) std::copy(px.begin(), px.end(), p);
    VelSpriteUnlock(s);
    return s;
  }
  // Meant for sprites that have pixels of their own; the info sprite in the failure test does not
  // come through here.
  std::vector<uint32_t> Pixels(VelHandle s) {
    int w = 0, h = 0;
    const uint32_t* p = VelSpriteLock(s, &w, &h);
    std::vector<uint32_t> out(p, p + static_cast<size_t>(w) * h);
    VelSpriteUnlock(s);
    return out;
  }
  bool Decode(const std::string& path, int* w, int* h, std::vector<uint32_t>* px) {
    std::ifstream f(path, std::ios::binary);
    const std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    uint32_t* p = nullptr;
    // An absent or empty file counts as a failed decode, and px is then left as it was.
    if (b.empty() || !VelImageDecode(b.data(), b.size(), VEL_IMAGE_ANY, w, h, &p)) return false;
    px->assign(p, p + static_cast<size_t>(*w) * *h);
    // The decoder hands over a buffer that the caller frees, so the pixels are copied out first.
    std::free(p);
    return true;
  }
  // Directory order is unspecified, so a comparison by name suits a folder with one file; the
  // failure test compares the number only.
  std::vector<std::string> Files() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    return out;
  }
  VelHandle render_ = 0;
  std::string dir_;
};

// Straight alpha: translucent and fully transparent pixels keep their colour.
const std::vector<uint32_t> k4x2 = {0xFF102030u, 0x80FF0000u, 0x00123456u, 0xFFFFFFFFu,
                                    0x01000000u, 0xC000FF00u, 0xFF0000FFu, 0x7F7F7F7Fu};

TEST_F(TextureFile, PngRoundTripIsExact) {
  const VelHandle s = Sprite(4, 2, k4x2);
  const std::string path = dir_ + "/card.png";
  ASSERT_EQ(VelSpriteSaveTextureToPngFile(s, path.c_str()), 1);
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(Decode(path, &w, &h, &px));
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(px, k4x2);
  // And back into a sprite of that size.
  const VelHandle t = Sprite(4, 2, std::vector<uint32_t>(8, 0xFFABCDEFu));
  // The target starts as 0xFFABCDEF throughout, a value not found in k4x2, so each pixel has to be
  // overwritten for the comparison to hold.
  EXPECT_EQ(VelSpriteLoadTextureToFile(t, path.c_str()), 1);
  EXPECT_EQ(Pixels(t), k4x2);
  EXPECT_EQ(Files(), std::vector<std::string>{"card.png"}) << "no temporary left";
}

TEST_F(TextureFile, JpegHasTheSizeAndCloseColours) {
  // A smooth gradient suits JPEG, which loses most at hard edges. Red reaches 63 * 4 = 252 and
  // green 31 * 8 = 248, so neither spills into the next channel; the last pixel is 0xFFFCF880.
  std::vector<uint32_t> grad(64 * 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) grad[y * 64 + x] = 0xFF000000u | (x * 4) << 16 | (y * 8) << 8 | 0x80;
  const VelHandle s = Sprite(64, 32, grad);
  const std::string path = dir_ + "/card.jpg";
  ASSERT_EQ(VelSpriteSaveTextureToFile(s, path.c_str()), 1);
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  ASSERT_TRUE(Decode(path, &w, &h, &px));
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 32);
  // Holds the largest difference in any colour channel. The channels are cast to int before
  // subtracting, because an unsigned difference would wrap when the decoded value is the smaller
  // one.
  int worst = 0;
  for (size_t i = 0; i < px.size(); ++i)
    for (int sh : {0, 8, 16}) worst = std::max(worst, std::abs(int((px[i] >> sh) & 255) - int((grad[i] >> sh) & 255)));
  EXPECT_LE(worst, 12);
  // JPEG stores no alpha, so the decoder has to supply an opaque one.
  EXPECT_EQ(px[0] >> 24, 0xFFu);
}

TEST_F(TextureFile, ALoadOfAnotherSizeIsDrawnAtTheTopLeftClipped) {
  const std::string path = dir_ + "/small.png";
  ASSERT_EQ(VelSpriteSaveTextureToPngFile(Sprite(4, 2, k4x2), path.c_str()), 1);
  // Filled with white so that the row the picture does not reach shows whether it was cleared or
  // kept.
  const VelHandle s = Sprite(3, 3, std::vector<uint32_t>(9, 0xFFFFFFFFu));
  // The position on screen must not shift where the picture lands inside the sprite.
  VelSpriteSetPos(s, 7, 9, 0);
  EXPECT_EQ(VelSpriteLoadTextureToFile(s, path.c_str()), 1);
  EXPECT_TRUE(Logged("is 4x2, the sprite 3x3", 16));
  // The picture's rows are k4x2[0..3] and k4x2[4..7]. Three columns fit, so indices 3 and 7 are
  // cut off on the right, and the third row, which the picture lacks, becomes 0 instead of staying
  // white.
  const std::vector<uint32_t> want = {k4x2[0], k4x2[1], k4x2[2], k4x2[4], k4x2[5], k4x2[6], 0, 0, 0};
  EXPECT_EQ(Pixels(s), want);
  EXPECT_EQ(VelSpriteGetWidth(s), 3);
  EXPECT_EQ(VelSpriteGetHeight(s), 3);
}

TEST_F(TextureFile, FailuresLeaveFilesAndPixelsAlone) {
  // One sprite takes all the failing loads below and is compared once at the end, so a change made
  // by any of them would show.
  const VelHandle s = Sprite(4, 2, k4x2);
  const std::string path = dir_ + "/kept.png";
  { std::ofstream(path, std::ios::binary) << "old"; }
  // No folder to write into; no sprite; a sprite without pixels.
  EXPECT_EQ(VelSpriteSaveTextureToPngFile(s, (dir_ + "/missing/x.png").c_str()), 0);
  EXPECT_EQ(VelSpriteSaveTextureToPngFile(0, path.c_str()), 0);
  // This sprite has a size but no pixels, so there is nothing to save from it or to load into it.
  const VelHandle info = VelSpriteInfoCreate(nullptr, 4, 2, 0);
  EXPECT_EQ(VelSpriteSaveTextureToFile(info, path.c_str()), 0);
  EXPECT_EQ(VelSpriteLoadTextureToFile(info, path.c_str()), 0);
  std::ifstream f(path, std::ios::binary);
  // The refused saves aimed at this same file, so the old text proves that they fail before
  // touching their target.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()), "old");
  // A file that is no picture, a missing one, and a PNG whose header claims more than a sprite
  // may hold.
  const std::vector<uint8_t> huge = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                     0, 1, 0, 0, 0, 1, 0, 0, 8, 6, 0, 0, 0, 0, 0, 0, 0};
  { std::ofstream(dir_ + "/huge.png", std::ios::binary).write(reinterpret_cast<const char*>(huge.data()), huge.size()); }
  // kept.png still holds the text "old", which is no image format. huge.png ends with its header,
  // which states 0x00010000 = 65536 for both width and height, and the load has to refuse it.
  for (const std::string& name : {std::string("kept.png"), std::string("none.png"), std::string("huge.png")})
    EXPECT_EQ(VelSpriteLoadTextureToFile(s, (dir_ + "/" + name).c_str()), 0) << name;
  EXPECT_EQ(Pixels(s), k4x2);
  // The count also shows that the save into the missing folder did not create it.
  EXPECT_EQ(Files().size(), 2u) << "kept.png and huge.png only";
}

}  // namespace
}  // namespace edit_test
