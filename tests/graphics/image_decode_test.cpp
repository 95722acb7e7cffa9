// Decoding in-memory BMP and TGA files to ARGB, through VEL's own readers.
#include <cstdlib>

#include "graphics/image_decode.h"
#include "tests/graphics/graphics_fixture.h"
#include "tests/graphics/image_files.h"

namespace {

using graphics_test::GraphicsTest;
using graphics_test::Bmp;
using graphics_test::Tga;

// Feeds BMP and TGA files built in memory to AdvImageDecode and compares the result with expected
// ARGB words, top row first. Decode handles the files that must succeed: it checks the sizes,
// copies the pixels out and frees the image. The refusal test calls the decoder directly, because
// there the state of the image after a failure is what counts. The last test goes one level down,
// to VelImageDecode and its choice of format.
class ImageDecodeTest : public GraphicsTest {
 protected:
  std::vector<uint32_t> Decode(const std::vector<uint8_t>& file, uint32_t w, uint32_t h) {
    ArgbImage img;
    EXPECT_EQ(AdvImageDecode(&img, file.data(), file.size()), 1);
    EXPECT_EQ(img.dwWidth, w);
    EXPECT_EQ(img.dwHeight, h);
    EXPECT_EQ(img.dwSize, w * h * 4);
    std::vector<uint32_t> px;
    // After a failed decode the pointer is null and the vector stays empty, so the caller sees a
    // mismatch instead of a crash. The copy has to be made before AdvImageFree.
    if (img.lpPixels) px.assign(img.lpPixels, img.lpPixels + img.dwWidth * img.dwHeight);
    AdvImageFree(&img);
    EXPECT_EQ(img.lpPixels, nullptr);
    return px;
  }
};

// Two rows of three BGR pixels; the file's first row is the picture's bottom row.
const std::vector<uint8_t> kBottomRow = {1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::vector<uint8_t> kTopRow = {10, 11, 12, 13, 14, 15, 16, 17, 18};
// File bytes are B, G, R and alpha is set to FF, so 10, 11, 12 becomes 0xFF0C0B0A. The row stored
// last comes out first.
const std::vector<uint32_t> kRgbPicture = {0xFF0C0B0A, 0xFF0F0E0D, 0xFF121110,
                                           0xFF030201, 0xFF060504, 0xFF090807};

TEST_F(ImageDecodeTest, TwentyFourBitBmpRowsArePaddedAndStoredBottomUp) {
  std::vector<uint8_t> rows = kBottomRow;
  rows.insert(rows.end(), {0, 0, 0});  // rows of 9 bytes padded to 12
  rows.insert(rows.end(), kTopRow.begin(), kTopRow.end());
  rows.insert(rows.end(), {0, 0, 0});
  EXPECT_EQ(Decode(Bmp(3, 2, 24, rows), 3, 2), kRgbPicture);
}

TEST_F(ImageDecodeTest, TwentyFourBitTgaRowsAreNotPadded) {
  std::vector<uint8_t> rows = kBottomRow;
  rows.insert(rows.end(), kTopRow.begin(), kTopRow.end());
  EXPECT_EQ(Decode(Tga(3, 2, 24, rows), 3, 2), kRgbPicture);
}

TEST_F(ImageDecodeTest, EightBitPaletteBmpAndGreyTga) {
  // Rows of 3 indexes padded to 4; palette entries are B, G, R, unused.
  const std::vector<uint32_t> palette = {0x00112233, 0x00445566, 0x00778899};
  // The second stored row, 2 2 1 plus a padding byte, is the top of the picture, so the result
  // starts with entries 2, 2, 1. The palette's high byte of 00 comes out as FF.
  EXPECT_EQ(Decode(Bmp(3, 2, 8, {0, 1, 2, 0, 2, 2, 1, 0}, palette), 3, 2),
            (std::vector<uint32_t>{0xFF778899, 0xFF778899, 0xFF445566, 0xFF112233, 0xFF445566, 0xFF778899}));
  EXPECT_EQ(Decode(Tga(2, 1, 8, {0x00, 0x7F}), 2, 1), (std::vector<uint32_t>{0xFF000000, 0xFF7F7F7F}));
}

TEST_F(ImageDecodeTest, ThirtyTwoBitWordsAreKeptAsStored) {
  const std::vector<uint8_t> rows = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x00};
  // Bytes 10 20 30 40 read as the little-endian word 0x40302010. The second pixel keeps its alpha
  // of 00, where the 24-bit and palette forms get FF.
  const std::vector<uint32_t> px = {0x40302010, 0x00706050};
  EXPECT_EQ(Decode(Tga(2, 1, 32, rows), 2, 1), px);
  EXPECT_EQ(Decode(Bmp(2, 1, 32, rows), 2, 1), px);
}

TEST_F(ImageDecodeTest, RefusalsSayWhyAndLeaveNoPixels) {
  struct Case {
    std::vector<uint8_t> file;
    const char* text;
  } cases[] = {
      {Tga(1, 1, 24, {1, 2, 3}, 1, /*map_type=*/1), "err : match / tga index color"},
      {Tga(1, 1, 16, {1, 2}), "err : load memory / bloken?"},
      {Tga(4, 4, 24, {1, 2, 3}), "err : load memory / bloken?"},  // pixels missing
      {Bmp(3, 2, 24, {1, 2, 3}), "err : load memory / bloken?"},
      {Bmp(1, 1, 16, {0, 0, 0, 0}), "err : load memory / bloken?"},
      {{'B', 'M'}, "err : load memory / bloken?"},
      {{}, "err : load memory / bloken?"},
  };
  for (const Case& c : cases) {
    ClearLogs();
    ArgbImage img;
    // The 0xAB fill proves that a refusal itself resets the pointer and the width.
    std::memset(&img, 0xAB, sizeof img);
    EXPECT_EQ(AdvImageDecode(&img, c.file.data(), c.file.size()), 0) << c.text;
    EXPECT_EQ(img.lpPixels, nullptr);
    EXPECT_EQ(img.dwWidth, 0u);
    EXPECT_TRUE(Logged(c.text, 16)) << c.text;
  }
}

TEST_F(ImageDecodeTest, VelDecodesAnyFormatByContentOrOneKindOnly) {
  const std::vector<uint8_t> png = graphics_test::Png(2, 3, 0x80FF0000);
  int w = 0, h = 0;
  uint32_t* px = nullptr;
  ASSERT_EQ(VelImageDecode(png.data(), png.size(), VEL_IMAGE_ANY, &w, &h, &px), 1);
  EXPECT_EQ(w, 2);
  EXPECT_EQ(h, 3);
  // Index 5 is the last of the 2 x 3 pixels.
  EXPECT_EQ(px[5], 0x80FF0000u);
  // The pixels belong to the caller, who releases them with free. The pointer is then cleared so
  // that the final check shows the three refusals wrote nothing to it.
  std::free(px);
  px = nullptr;
  EXPECT_EQ(VelImageDecode(png.data(), png.size(), VEL_IMAGE_BMP, &w, &h, &px), 0);
  EXPECT_EQ(VelImageDecode(png.data(), png.size(), VEL_IMAGE_TGA, &w, &h, &px), 0);
  EXPECT_EQ(VelImageDecode(png.data(), png.size(), 7, &w, &h, &px), 0);
  EXPECT_EQ(px, nullptr);
}

}  // namespace
