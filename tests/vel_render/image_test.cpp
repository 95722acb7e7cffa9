// Image decoders (TGA, BMP, PNG, .krx) and the load entry points, on fixtures built here.
#include <cstdlib>
#include <filesystem>
#include <cstring>

#include "tests/support/zip_builder.h"
#include "tests/vel_render/render_test_util.h"
#include "vel/file/file_control.h"

namespace {

using render_test::Le16;
using render_test::Le32;
using render_test::Png;
using render_test::RenderFixture;
using render_test::WriteFile;
using Bytes = std::vector<uint8_t>;

// The 3 x 2 test picture, top row first.
const uint32_t kPicture[6] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF010203};

// Builds a BMP as a 14-byte file header, a 40-byte info header, the palette and the rows, with no
// checks. The caller supplies the rows bottom-up and already padded to four bytes. Sizes and
// palette count are written as given, so a test can make the header disagree with the data.
Bytes Bmp(int w, int h, int depth, const Bytes& rows, uint32_t palette_count = 0, const Bytes& palette = {}) {
  Bytes b = {'B', 'M'};
  // The pixels start after both headers and the palette: three palette entries of four bytes put
  // them at 54 + 12 = 66.
  uint32_t data_at = 54 + static_cast<uint32_t>(palette.size());
  Le32(b, data_at + static_cast<uint32_t>(rows.size()));
  Le32(b, 0);
  Le32(b, data_at);
  Le32(b, 40);
  // The cast keeps the bit pattern of a negative width, so -3 goes into the header as 0xFFFFFFFD,
  // which a reader taking the field as signed sees as -3 again.
  Le32(b, static_cast<uint32_t>(w));
  Le32(b, static_cast<uint32_t>(h));
  Le16(b, 1);
  Le16(b, static_cast<uint32_t>(depth));
  Le32(b, 0);  // BI_RGB
  Le32(b, static_cast<uint32_t>(rows.size()));
  Le32(b, 2835);
  Le32(b, 2835);
  Le32(b, palette_count);
  Le32(b, 0);
  b.insert(b.end(), palette.begin(), palette.end());
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

// Builds a TGA: an 18-byte header, then the data untouched. Descriptor 0 means the rows run
// bottom-up, and 0x20 means top-down. A map_type of 1 only sets the header byte; no colour map is
// written, and its length fields stay zero.
Bytes Tga(int type, int w, int h, int depth, const Bytes& data, uint8_t descriptor = 0, uint8_t map_type = 0) {
  Bytes t = {0, map_type, static_cast<uint8_t>(type), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Le16(t, static_cast<uint32_t>(w));
  Le16(t, static_cast<uint32_t>(h));
  t.push_back(static_cast<uint8_t>(depth));
  t.push_back(descriptor);
  t.insert(t.end(), data.begin(), data.end());
  return t;
}

// Appends the low three bytes, lowest first, and drops alpha: 0xFF102030 becomes 30 20 10.
void Bgr(Bytes& b, uint32_t p) {
  b.push_back(static_cast<uint8_t>(p));
  b.push_back(static_cast<uint8_t>(p >> 8));
  b.push_back(static_cast<uint8_t>(p >> 16));
}

// The picture's rows bottom-up as 24-bit BGR, each padded to `pad` bytes.
Bytes Rows24(size_t pad) {
  // Padding is counted on the whole buffer, which works because each finished row leaves its size
  // a multiple of `pad`. With 4, the 9 bytes of a row grow to 12 and the second row ends at 24;
  // with 1, nothing is added. The filler is 0xEE, so a decoder that took padding for pixels would
  // fail the comparison.
  Bytes r;
  for (int y = 1; y >= 0; --y) {
    for (int x = 0; x < 3; ++x) Bgr(r, kPicture[y * 3 + x]);
    while (r.size() % pad) r.push_back(0xEE);
  }
  return r;
}

struct Decoded {
  int code = -1, w = 0, h = 0;
  std::vector<uint32_t> px;
};
// Offers the decoder room for 4096 pixels, then resizes to the reported w x h so that whole
// pictures compare with ==. A picture larger than 4096 pixels gets a zero-filled tail from the
// resize, so tests of such pictures compare only the code and the size.
Decoded Decode(const Bytes& b, const char* name) {
  Decoded d;
  d.px.resize(64 * 64);
  d.code = VelImageTestDecode(b.data(), b.size(), name, &d.w, &d.h, d.px.data(), d.px.size());
  d.px.resize(static_cast<size_t>(d.w) * d.h);
  return d;
}

std::vector<uint32_t> Picture() { return std::vector<uint32_t>(kPicture, kPicture + 6); }

TEST(ImageDecodeTest, BmpAndTgaOfThePicture) {
  Decoded bmp = Decode(Bmp(3, 2, 24, Rows24(4)), "a.bmp");
  ASSERT_EQ(bmp.code, VEL_LOAD_OK);
  EXPECT_EQ(bmp.w, 3);
  EXPECT_EQ(bmp.h, 2);
  EXPECT_EQ(bmp.px, Picture()) << "rows padded to 12 bytes, last file row on top";

  Decoded tga = Decode(Tga(2, 3, 2, 24, Rows24(1)), "a.tga");
  ASSERT_EQ(tga.code, VEL_LOAD_OK);
  EXPECT_EQ(tga.px, Picture()) << "TGA rows are 9 bytes";

  // Top-down TGA (origin bit) and run-length TGA give the same picture.
  Bytes top;
  // kPicture is already top row first, so with the origin bit set its pixels go out in plain
  // order.
  for (int i = 0; i < 6; ++i) Bgr(top, kPicture[i]);
  EXPECT_EQ(Decode(Tga(2, 3, 2, 24, top, 0x20), "a.tga").px, Picture());
  Bytes rle;
  // The packets carry the same 18 bytes as the uncompressed file: 9 for the bottom row, then 3 and
  // 6 for the top one. A packet byte holds the count less one in its low seven bits, and its high
  // bit marks a run.
  Bytes rows = Rows24(1);
  rle.push_back(0x02);  // raw packet of 3
  rle.insert(rle.end(), rows.begin(), rows.begin() + 9);
  rle.push_back(0x80);  // run of 1, then raw of 2
  rle.insert(rle.end(), rows.begin() + 9, rows.begin() + 12);
  rle.push_back(0x01);
  rle.insert(rle.end(), rows.begin() + 12, rows.end());
  EXPECT_EQ(Decode(Tga(10, 3, 2, 24, rle), "a.tga").px, Picture());
  // 0x85 is a run of 5 + 1 = 6 pixels, so it goes on from the first row of three into the second:
  // a decoder may not end a packet at the row's edge.
  Bytes runs = {0x85, 0x30, 0x20, 0x10};  // one run of 6
  EXPECT_EQ(Decode(Tga(10, 3, 2, 24, runs), "a.tga").px, std::vector<uint32_t>(6, 0xFF102030u));
}

TEST(ImageDecodeTest, PaletteGreyAnd32Bit) {
  Bytes pal;
  const uint32_t colours[3] = {0xFF0000, 0x00FF00, 0x123456};
  // Little-endian words give the blue, green, red, reserved order of BMP palette entries. The
  // reserved byte is 0 here while the expected pixels have alpha 0xFF, so it must not be taken for
  // alpha.
  for (uint32_t c : colours) Le32(pal, c);
  Bytes idx = {2, 0, 1, 0, 1, 1, 2, 0};  // bottom row 2 0 1, top row 1 1 2 (each padded to 4)
  Decoded p = Decode(Bmp(3, 2, 8, idx, 3, pal), "p.bmp");
  ASSERT_EQ(p.code, VEL_LOAD_OK);
  EXPECT_EQ(p.px, (std::vector<uint32_t>{0xFF00FF00, 0xFF00FF00, 0xFF123456, 0xFF123456, 0xFFFF0000, 0xFF00FF00}));

  // One byte a pixel, bottom row first and, unlike the BMP above, without padding. Each value is
  // copied to all three channels, so 0x80 becomes 0xFF808080.
  Bytes grey = {0x00, 0x80, 0xFF, 0x10, 0x20, 0x30};
  Decoded g = Decode(Tga(3, 3, 2, 8, grey), "g.tga");
  ASSERT_EQ(g.code, VEL_LOAD_OK);
  EXPECT_EQ(g.px, (std::vector<uint32_t>{0xFF101010, 0xFF202020, 0xFF303030, 0xFF000000, 0xFF808080, 0xFFFFFFFF}));

  Bytes bgra = {1, 2, 3, 0x40, 4, 5, 6, 0x80};  // one row of two, alpha kept
  EXPECT_EQ(Decode(Tga(2, 2, 1, 32, bgra), "c.tga").px, (std::vector<uint32_t>{0x40030201, 0x80060504}));
  EXPECT_EQ(Decode(Bmp(2, 1, 32, bgra), "c.bmp").px, (std::vector<uint32_t>{0x40030201, 0x80060504}));
  // This BMP has the same header as the one above, so only the fourth bytes can tell them apart:
  // with all of them zero the picture must come out opaque, not invisible.
  Bytes no_alpha = {1, 2, 3, 0, 4, 5, 6, 0};  // the usual 32-bit BMP: fourth byte unused
  EXPECT_EQ(Decode(Bmp(2, 1, 32, no_alpha), "c.bmp").px, (std::vector<uint32_t>{0xFF030201, 0xFF060504}));
}

// Every input here must end in VEL_LOAD_BAD. Where a header claims a large picture, the data
// behind it is tiny, so the claim has to be checked against the bytes that are there.
TEST(ImageDecodeTest, RefusesWhatItCannotReadSafely) {
  Bytes rows = Rows24(4);
  Bytes pal;
  Le32(pal, 0xFF0000);
  struct Case {
    const char* what;
    Bytes bytes;
    const char* name;
  };
  // Rows24(4) ends in padding, so the byte removed here is filler and no pixel is lost: the file
  // is refused because the last padded row is incomplete. The TGA below has no padding and loses
  // the red byte of its last pixel.
  Bytes truncated_bmp = Bmp(3, 2, 24, rows);
  truncated_bmp.pop_back();
  Bytes truncated_tga = Tga(2, 3, 2, 24, Rows24(1));
  truncated_tga.pop_back();
  // 8192 is the largest side allowed, so this one has to fail on its data: it claims about 201
  // million bytes of rows and brings 24.
  Bytes huge_bmp = Bmp(8192, 8192, 24, rows);
  Bytes too_wide = Bmp(8193, 1, 24, rows);
  Bytes negative_w = Bmp(-3, 2, 24, rows);
  // In 32 bits, 0x7FFFFFFF x 0x7FFFFFFF wraps to 1, and times 4 gives 4. A size computed that way
  // would find the 24 bytes of rows more than enough.
  Bytes overflow_bmp = Bmp(0x7FFFFFFF, 0x7FFFFFFF, 32, rows);
  // 2 x 128 pixels need two run packets: one is not enough.
  Bytes short_rle = Tga(11, 2, 128, 8, Bytes{0xFF, 0x40});
  // A PNG whose header claims 8192 x 8192 over a few bytes of data.
  Bytes tiny_idat = Png(Picture(), 3, 2);
  // In a PNG the big-endian width is at offset 16 and the height at 20. Their upper two bytes are
  // already zero for a 3 x 2 picture, so changing the lower two gives 0x2000 = 8192.
  for (int at : {16, 20}) {
    tiny_idat[at + 2] = 0x20;  // 0x2000 wide and high
    tiny_idat[at + 3] = 0x00;
  }
  // The header chunk's checksum covers its type and 13 data bytes, offsets 12 to 28, and is stored
  // big-endian at 29. It must be made anew after the edit, or the file could be refused for a bad
  // checksum and the size check would go untested.
  uint32_t crc = vel_file_test::Crc32(std::string(tiny_idat.begin() + 12, tiny_idat.begin() + 29));
  for (int i = 0; i < 4; ++i) tiny_idat[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  // A JPEG whose frame header claims 8192 x 8192.
  std::vector<uint32_t> flat(16 * 8, 0xFF4080C0);
  // Called without a buffer, the encoder returns the size needed. The second call must have the
  // same picture and quality for that size to fit.
  Bytes big_jpeg(VelImageTestEncodeJpeg(flat.data(), 16, 8, 90, nullptr, 0));
  VelImageTestEncodeJpeg(flat.data(), 16, 8, 90, big_jpeg.data(), big_jpeg.size());
  // Looks for the baseline frame header, FF C0. After the marker come two length bytes and one of
  // precision, so the height is at i + 5 and the width at i + 7, both big-endian. The loop bound
  // keeps i + 8 inside the buffer.
  for (size_t i = 2; i + 8 < big_jpeg.size(); ++i)
    if (big_jpeg[i] == 0xFF && big_jpeg[i + 1] == 0xC0) {
      big_jpeg[i + 5] = 0x20, big_jpeg[i + 6] = 0, big_jpeg[i + 7] = 0x20, big_jpeg[i + 8] = 0;
      break;
    }
  // Cases about an unsupported depth bring all their pixel bytes, so that only the depth is at
  // fault: 3 x 2 x 2 = 12 for the TGA, two rows padded to 8 for the BMP. In the run-length cases,
  // 0x86 is a run of 7 over 6 pixels, and 0x02 promises three pixels, 9 bytes, but brings 3. The
  // palette case has one entry and uses index 1.
  const Case cases[] = {
      {"colour-mapped TGA", Tga(1, 3, 2, 8, Bytes(6), 0, 1), "m.tga"},
      {"colour map on a true-colour TGA", Tga(2, 3, 2, 24, Rows24(1), 0, 1), "m.tga"},
      {"16-bit TGA", Tga(2, 3, 2, 16, Bytes(12)), "s.tga"},
      {"16-bit BMP", Bmp(3, 2, 16, Bytes(16)), "s.bmp"},
      {"truncated BMP", truncated_bmp, "t.bmp"},
      {"truncated TGA", truncated_tga, "t.tga"},
      {"TGA header only", Bytes(10), "h.tga"},
      {"RLE run past the image", Tga(10, 3, 2, 24, Bytes{0x86, 1, 2, 3}), "r.tga"},
      {"RLE data cut short", Tga(10, 3, 2, 24, Bytes{0x02, 1, 2, 3}), "r.tga"},
      {"palette index past the palette", Bmp(3, 2, 8, Bytes{0, 0, 1, 0, 0, 0, 0, 0}, 1, pal), "p.bmp"},
      {"8192 x 8192 BMP without its pixels", huge_bmp, "b.bmp"},
      {"BMP wider than 8192", too_wide, "b.bmp"},
      {"BMP with negative width", negative_w, "b.bmp"},
      {"BMP whose w x h x 4 overflows", overflow_bmp, "b.bmp"},
      {"8192 x 8192 TGA header alone", Tga(2, 8192, 8192, 32, Bytes()), "h.tga"},
      {"8192 x 8192 RLE TGA with one packet", Tga(10, 8192, 8192, 24, Bytes{0xFF, 1, 2, 3}), "h.tga"},
      {"RLE TGA with too few packets for the picture", short_rle, "r.tga"},
      {"8192 x 8192 PNG over a tiny IDAT", tiny_idat, "x.png"},
      {"8192 x 8192 JPEG of a few hundred bytes", big_jpeg, "x.jpg"},
      {"empty file", Bytes(), "e.bmp"},
      {"not an image", Bytes{'h', 'e', 'l', 'l', 'o'}, "x.png"},
      {"PNG signature only", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, "x.png"},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes, c.name).code, VEL_LOAD_BAD) << c.what;
}

// The checks that refuse a picture its data cannot fill must pass the most compressible
// pictures real encoders make.
TEST(ImageDecodeTest, FlatPicturesAtTheLimitsOfTheirDataStillLoad) {
  // Run-length TGA: 128 pixels in every two bytes, no more.
  Bytes rle;
  // Each 0xFF packet is a run of 127 + 1 = 128 pixels, so two of them fill 2 x 128 exactly. The
  // refusal test uses the same picture with one packet, which puts the two tests on either side of
  // the limit.
  for (int i = 0; i < 2; ++i) rle.insert(rle.end(), {0xFF, 0x40});
  Decoded t = Decode(Tga(11, 2, 128, 8, rle), "r.tga");
  ASSERT_EQ(t.code, VEL_LOAD_OK);
  EXPECT_EQ(t.px, std::vector<uint32_t>(256, 0xFF404040u));

  // libpng's own output of one colour: deflate near its best ratio.
  std::vector<uint32_t> flat(1024 * 1024, 0xFF336699);
  Bytes png = Png(flat, 1024, 1024);
  Decoded p = Decode(png, "x.png");
  EXPECT_EQ(p.code, VEL_LOAD_OK) << png.size() << " bytes";
  EXPECT_EQ(p.w, 1024);

  // A flat JPEG at the lowest quality.
  Bytes jpeg(VelImageTestEncodeJpeg(flat.data(), 1024, 1024, 1, nullptr, 0));
  VelImageTestEncodeJpeg(flat.data(), 1024, 1024, 1, jpeg.data(), jpeg.size());
  EXPECT_EQ(Decode(jpeg, "x.jpg").code, VEL_LOAD_OK) << jpeg.size() << " bytes";
}

TEST(ImageDecodeTest, PngRoundTripKeepsStraightAlpha) {
  // The pixel 0x01020304 is the strict one: at alpha 1, premultiplying would round its small
  // colours to zero and nothing could bring them back. Equality therefore shows that the colours
  // are kept as stored.
  std::vector<uint32_t> px = {0x00000000, 0x80FF0000, 0xFF00FF00, 0x01020304, 0xFFFFFFFF, 0x7F102030};
  Decoded d = Decode(Png(px, 3, 2), "x.png");
  ASSERT_EQ(d.code, VEL_LOAD_OK);
  EXPECT_EQ(d.px, px);
}

// ---- .krx and the load entry points --------------------------------------------------------

struct KrxParams {
  // Size of the whole picture, which for a difference image is the size of the result and not of
  // the patch. An empty base marks a complete picture; base must not be null, as Krx reads its
  // first character.
  int w = 0, h = 0;
  const char* base = "";
  int origin_x = 0, origin_y = 0, cell_w = 0, cell_h = 0, cells = 0, ms = 0;
  uint32_t colour = 0xFFFFFFFF;
  int diff_x = 0, diff_y = 0;
};

// Writes the header field by field and then the PNG. The fields add up to 66 bytes (14 before the
// name, 32 of name, 20 after), the same number the header itself carries, so adding or resizing a
// field means changing that number too.
Bytes Krx(const KrxParams& p, const Bytes& png) {
  Bytes k = {'K', 'R', 'X', '3'};
  Le16(k, 1);
  Le16(k, *p.base ? 1 : 0);
  Le16(k, static_cast<uint32_t>(p.w));
  Le16(k, static_cast<uint32_t>(p.h));
  Le16(k, 66);
  char name[32] = {};
  // At most 31 characters are copied into a zeroed array of 32, so the name always ends in a zero
  // and always fills its 32 bytes, which keeps the later fields at fixed offsets.
  std::strncpy(name, p.base, 31);
  k.insert(k.end(), name, name + 32);
  // Negative positions are stored as 16-bit two's complement: -5 becomes 0xFFFB, and the loader
  // has to read it as signed to give -5 back.
  Le16(k, static_cast<uint16_t>(p.origin_x));
  Le16(k, static_cast<uint16_t>(p.origin_y));
  Le16(k, static_cast<uint32_t>(p.cell_w));
  Le16(k, static_cast<uint32_t>(p.cell_h));
  Le16(k, static_cast<uint32_t>(p.cells));
  Le16(k, static_cast<uint32_t>(p.ms));
  Le32(k, p.colour);
  Le16(k, static_cast<uint16_t>(p.diff_x));
  Le16(k, static_cast<uint16_t>(p.diff_y));
  k.insert(k.end(), png.begin(), png.end());
  return k;
}

class ImageLoadTest : public RenderFixture {
 protected:
  void SetUp() override {
    RenderFixture::SetUp();
    dir_ = sorvane_test::MakeTempDir("vel_render");
  }
  std::string Put(const std::string& name, const Bytes& b) {
    std::string p = dir_ + "/" + name;
    WriteFile(p, b);
    return p;
  }
  // Copies the pixels out before unlocking, so the result does not depend on the locked pointer. A
  // sprite that cannot be locked gives an empty vector, which no expected picture equals.
  std::vector<uint32_t> Pixels(VelHandle s) {
    int w = 0, h = 0;
    uint32_t* px = VelSpriteLock(s, &w, &h);
    if (!px) return {};
    std::vector<uint32_t> out(px, px + static_cast<size_t>(w) * h);
    VelSpriteUnlock(s);
    return out;
  }
  std::string dir_;
};

TEST_F(ImageLoadTest, LoadsEachFormatFromDiskAndMissingFilesQuietly) {
  VelHandle b = VelSpriteLoad(render_, Put("pic.bmp", Bmp(3, 2, 24, Rows24(4))).c_str(), 10);
  VelHandle t = VelSpriteLoad(render_, Put("pic.tga", Tga(2, 3, 2, 24, Rows24(1))).c_str(), 10);
  VelHandle p = VelSpriteLoad(render_, Put("pic.png", Png(Picture(), 3, 2)).c_str(), 10);
  for (VelHandle s : {b, t, p}) {
    ASSERT_NE(s, 0u);
    EXPECT_EQ(Pixels(s), Picture());
    EXPECT_EQ(VelSpriteGetWidth(s), 3);
  }
  // Clears what the successful loads may have logged, so that the check below speaks of the failed
  // ones alone. The error code belongs to the latest load, so it is read straight after each.
  ClearLogs();
  EXPECT_EQ(VelSpriteLoad(render_, (dir_ + "/none.png").c_str(), 0), 0u);
  EXPECT_EQ(VelSpriteLoadErrorGet(nullptr, 0), VEL_LOAD_MISSING);
  EXPECT_EQ(VelSpriteLoad(render_, Put("bad.png", Bytes{1, 2, 3}).c_str(), 0), 0u);
  EXPECT_EQ(VelSpriteLoadErrorGet(nullptr, 0), VEL_LOAD_BAD);
  EXPECT_TRUE(Logs().empty()) << "failed loads log nothing";
  EXPECT_EQ(VelSpriteLoad(render_, nullptr, 0), 0u);

  // Info sprites read only the header.
  VelHandle info = VelSpriteInfoCreate((dir_ + "/pic.bmp").c_str(), 0, 0, 3);
  ASSERT_NE(info, 0u);
  EXPECT_EQ(VelSpriteGetWidth(info), 3);
  EXPECT_EQ(VelSpriteGetHeight(info), 2);
  // An info sprite knows its size but has no pixels to lock.
  EXPECT_EQ(VelSpriteLock(info, nullptr, nullptr), nullptr);
  EXPECT_EQ(VelSpriteInfoCreate((dir_ + "/none.png").c_str(), 10, 10, 0), 0u);
}

// An info sprite costs the header, not the file: a picture past the whole-file limit still
// gives its size, and a JPEG whose frame header follows long metadata is still found.
TEST_F(ImageLoadTest, InfoSpritesReadTheHeaderAlone) {
  std::string big = Put("huge.png", Png(Picture(), 3, 2));
  std::filesystem::resize_file(big, uint64_t{600} << 20);  // sparse: nothing is written
  VelHandle info = VelSpriteInfoCreate(big.c_str(), 0, 0, 0);
  ASSERT_NE(info, 0u);
  EXPECT_EQ(VelSpriteGetWidth(info), 3);
  EXPECT_EQ(VelSpriteGetHeight(info), 2);
  EXPECT_EQ(VelSpriteLoad(render_, big.c_str(), 0), 0u) << "too large to load whole";

  std::vector<uint32_t> px(24 * 16, 0xFF808080);
  Bytes jpeg(VelImageTestEncodeJpeg(px.data(), 24, 16, 90, nullptr, 0));
  VelImageTestEncodeJpeg(px.data(), 24, 16, 90, jpeg.data(), jpeg.size());
  Bytes meta;
  for (int i = 0; i < 2; ++i) {  // two APP1 segments of 65000 bytes after the start marker
    // The segment length FD E8 is 65000 and counts its own two bytes, so 64998 bytes of filler
    // follow. With the markers, the two segments push the frame header 130004 bytes further into
    // the file.
    meta.insert(meta.end(), {0xFF, 0xE1, 0xFD, 0xE8});
    meta.resize(meta.size() + 64998, 'm');
  }
  // The first two bytes of a JPEG are its start marker and must stay first, so the segments go in
  // right behind them.
  jpeg.insert(jpeg.begin() + 2, meta.begin(), meta.end());
  info = VelSpriteInfoCreate(Put("meta.jpg", jpeg).c_str(), 0, 0, 0);
  ASSERT_NE(info, 0u);
  EXPECT_EQ(VelSpriteGetWidth(info), 24);
  EXPECT_EQ(VelSpriteGetHeight(info), 16);
}

TEST_F(ImageLoadTest, RelativeNamesComeFromTheSearchLocations) {
  std::string data = dir_ + "/data";
  ASSERT_EQ(std::system(("mkdir -p '" + data + "'").c_str()), 0);
  WriteFile(data + "/Chara.png", Png(Picture(), 3, 2));
  VelFileSetProgramFolder(dir_.c_str());
  // "data" is relative, so the program folder has to be set first for it to mean the directory
  // made above.
  ASSERT_EQ(VelSystemPathSet("data"), 1);
  VelHandle s = VelSpriteLoad(render_, "chara.png", 0);  // names match in any case
  EXPECT_NE(s, 0u);
  EXPECT_EQ(Pixels(s), Picture());
  EXPECT_EQ(VelSpriteLoad(render_, "absent.png", 0), 0u);
  // Puts the program folder back, so that later tests do not look in this test's directory.
  VelFileSetProgramFolder(nullptr);
}

TEST_F(ImageLoadTest, KrxCarriesPositionCellsAndColour) {
  std::vector<uint32_t> sheet(8 * 4);
  // Columns 0 to 3 are red and 4 to 7 blue: two cells of 4 x 4 side by side.
  for (int i = 0; i < 32; ++i) sheet[i] = (i % 8) < 4 ? 0xFFFF0000 : 0xFF0000FF;
  KrxParams kp;
  kp.w = 8;
  kp.h = 4;
  kp.origin_x = -5;
  kp.origin_y = 7;
  kp.cell_w = 4;
  kp.cell_h = 4;
  kp.cells = 2;
  kp.ms = 100;
  kp.colour = 0xC0FFFFFF;
  std::string path = Put("sheet.krx", Krx(kp, Png(sheet, 8, 4)));
  VelHandle s = VelSpriteLoad(render_, path.c_str(), 0);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(Pixels(s), sheet);
  VelSpriteInfo info;
  VelSpriteGetInfo(s, &info);
  float x, y;
  // The position is kept as the bits of a float in an integer word. Copying the bytes recovers it;
  // a cast would convert the integer's value instead.
  std::memcpy(&x, &info.dwWord[2], 4);
  std::memcpy(&y, &info.dwWord[3], 4);
  EXPECT_EQ(x, -5.0f);
  EXPECT_EQ(y, 7.0f);
  EXPECT_EQ(info.dwWord[1], 0xC0FFFFFFu);
  EXPECT_EQ(VelSpriteGetWidth(s), 4) << "one cell";
  // Column 1 of 4-pixel cells spans 4 to 8. The rect moves over the sheet, while the pixels
  // compared above are the whole 8 x 4.
  VelSpriteRectSetPos(s, 1, 0);
  VelRect r;
  VelSpriteGetRect(s, &r);
  EXPECT_EQ(r.left, 4);
  EXPECT_EQ(r.right, 8);
  VelHandle info_only = VelSpriteInfoCreate(path.c_str(), 0, 0, 0);
  EXPECT_NE(info_only, 0u);
  // The info sprite reports the full sheet width, not the single cell that the loaded sprite
  // shows.
  EXPECT_EQ(VelSpriteGetWidth(info_only), 8);

  // A PNG of the wrong size for its header is refused.
  kp.w = 9;
  EXPECT_EQ(VelSpriteLoad(render_, Put("wrong.krx", Krx(kp, Png(sheet, 8, 4))).c_str(), 0), 0u);
  EXPECT_EQ(VelSpriteLoadErrorGet(nullptr, 0), VEL_LOAD_BAD);
}

TEST_F(ImageLoadTest, KrxDifferenceImageOverItsBase) {
  std::vector<uint32_t> base(6 * 4, 0xFF202020);
  Put("face_base.png", Png(base, 6, 4));
  std::vector<uint32_t> patch = {0xFFFF0000, 0x00000000, 0x80FFFFFF, 0xFF00FF00};
  KrxParams kp;
  kp.w = 6;
  kp.h = 4;
  // Given without an extension, yet it has to find face_base.png, which lies in the same folder as
  // the .krx.
  kp.base = "face_base";
  kp.diff_x = 4;
  kp.diff_y = 3;  // the patch's second row falls off the bottom: clipped
  VelHandle s = VelSpriteLoad(render_, Put("face_a.krx", Krx(kp, Png(patch, 2, 2))).c_str(), 0);
  ASSERT_NE(s, 0u);
  std::vector<uint32_t> px = Pixels(s);
  // The 2 x 2 patch starts at column 4 of row 3, the last row, so only its first two pixels land,
  // at indexes 22 and 23.
  EXPECT_EQ(px[3 * 6 + 4], 0xFFFF0000u);
  EXPECT_EQ(px[3 * 6 + 5], 0xFF202020u) << "a transparent patch pixel keeps the base";
  EXPECT_EQ(px[0], 0xFF202020u);

  // With the base gone the load fails and says which base was missing.
  kp.base = "gone_base";
  std::string missing = Put("face_b.krx", Krx(kp, Png(patch, 2, 2)));
  EXPECT_EQ(VelSpriteLoad(render_, missing.c_str(), 0), 0u);
  // Room for all 32 bytes of the header's name field and a closing zero.
  char name[33] = {};
  EXPECT_EQ(VelSpriteLoadErrorGet(name, sizeof name), VEL_LOAD_BASE_MISSING);
  EXPECT_STREQ(name, "gone_base");
  // The engine goes on probing other extensions of the same name: the reason stays.
  std::string stem = missing.substr(0, missing.size() - 4);
  EXPECT_EQ(VelSpriteLoad(render_, (stem + ".tga").c_str(), 0), 0u);
  EXPECT_EQ(VelSpriteLoadErrorGet(name, sizeof name), VEL_LOAD_BASE_MISSING);
  // Another name starts afresh.
  EXPECT_EQ(VelSpriteLoad(render_, (dir_ + "/other.tga").c_str(), 0), 0u);
  EXPECT_EQ(VelSpriteLoadErrorGet(name, sizeof name), VEL_LOAD_MISSING);

  // A base name that would leave the folder is never looked up.
  Put("escape_base.png", Png(base, 6, 4));
  kp.base = "../escape_base.png";
  EXPECT_EQ(VelSpriteLoad(render_, Put("face_c.krx", Krx(kp, Png(patch, 2, 2))).c_str(), 0), 0u);
  EXPECT_EQ(VelSpriteLoadErrorGet(nullptr, 0), VEL_LOAD_BASE_MISSING);
  // Two difference images naming each other end, refused.
  kp.base = "loop_b.krx";
  Put("loop_a.krx", Krx(kp, Png(patch, 2, 2)));
  kp.base = "loop_a.krx";
  // A base may itself be a difference image, so loading follows the chain from loop_b to loop_a
  // and back. What matters is that the call returns, and with no sprite.
  EXPECT_EQ(VelSpriteLoad(render_, Put("loop_b.krx", Krx(kp, Png(patch, 2, 2))).c_str(), 0), 0u);
}

// Runs the real krxconv from the build directory, so the tool must be built before this test.
// Loading its output checks that the tool and the loader agree on the format, which the hand-made
// Krx files cannot show.
TEST_F(ImageLoadTest, KrxconvBuildsWhatTheLoaderReads) {
  std::vector<uint32_t> px(4 * 2, 0xFF336699);
  // One translucent pixel off the corner makes lost alpha or a changed pixel order visible in an
  // otherwise flat picture.
  px[1] = 0x40ABCDEF;
  std::string in = Put("conv.png", Png(px, 4, 2));
  std::string out = dir_ + "/conv.krx";
  std::string tool = std::string(SORVANE_BUILD_DIR) + "/tools/krxconv";
  std::string cmd = tool + " --origin 12,-4 --cell 2,2 --cells 2 --frame-ms 80 --colour 80FFFFFF " + in + " " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  VelHandle s = VelSpriteLoad(render_, out.c_str(), 0);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(Pixels(s), px);
  EXPECT_EQ(VelSpriteGetWidth(s), 2);
  VelSpriteInfo info;
  VelSpriteGetInfo(s, &info);
  float y;
  std::memcpy(&y, &info.dwWord[3], 4);
  EXPECT_EQ(y, -4.0f);
  EXPECT_EQ(info.dwWord[1], 0x80FFFFFFu);

  // A difference image over the first one.
  std::string patch = Put("dot.png", Png(std::vector<uint32_t>{0xFFFFFFFF}, 1, 1));
  std::string diff = dir_ + "/conv_b.krx";
  cmd = tool + " --base conv.krx --size 4,2 --diff 3,1 " + patch + " " + diff;
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  VelHandle d = VelSpriteLoad(render_, diff.c_str(), 0);
  ASSERT_NE(d, 0u);
  std::vector<uint32_t> want = px;
  // The dot at column 3 of row 1 in a picture 4 wide is index 1 x 4 + 3 = 7. All other pixels, the
  // translucent one included, must come through from the base unchanged.
  want[7] = 0xFFFFFFFF;
  EXPECT_EQ(Pixels(d), want);
  // Bad parameters are refused with a usage line, not a file.
  EXPECT_NE(std::system((tool + " --base ../x --size 4,2 " + patch + " " + dir_ + "/no.krx 2>/dev/null").c_str()), 0);
  // A missing input must also give a failing exit status. The tool's messages are discarded in
  // both calls, so only the status is checked.
  EXPECT_NE(std::system((tool + " " + dir_ + "/none.png " + dir_ + "/no.krx 2>/dev/null").c_str()), 0);
}

}  // namespace

namespace {

TEST(ImageDecodeTest, JpegDecodesOpaqueNearTheOriginal) {
  std::vector<uint32_t> px(16 * 8, 0xFF4080C0);
  size_t n = VelImageTestEncodeJpeg(px.data(), 16, 8, 95, nullptr, 0);
  ASSERT_GT(n, 0u);
  Bytes jpeg(n);
  VelImageTestEncodeJpeg(px.data(), 16, 8, 95, jpeg.data(), jpeg.size());
  Decoded d = Decode(jpeg, "x.jpg");
  ASSERT_EQ(d.code, VEL_LOAD_OK);
  ASSERT_EQ(d.w, 16);
  ASSERT_EQ(d.h, 8);
  for (uint32_t p : d.px) {
    EXPECT_EQ(p >> 24, 0xFFu);
    // JPEG is lossy, so each channel may be off by up to 3, while alpha, which the format does not
    // store, must be exactly 0xFF.
    EXPECT_NEAR(static_cast<int>((p >> 16) & 255), 0x40, 3);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 255), 0x80, 3);
    EXPECT_NEAR(static_cast<int>(p & 255), 0xC0, 3);
  }
  jpeg.resize(jpeg.size() / 2);  // cut in half: refused
  EXPECT_EQ(Decode(jpeg, "x.jpg").code, VEL_LOAD_BAD);
}

}  // namespace
