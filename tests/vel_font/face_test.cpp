// The real faces: IPAGothic and IPAMincho advances, ink, code-page corners, .dat loading and the
// picture sheet.
#include <string>

#include "tests/vel_font/font_test_util.h"

namespace {

using font_test::Canvas;
using font_test::FontFixture;

// Both files must be installed at these paths. The loading tests use them differently: the Mincho
// file's bytes become a .dat, while the Gothic path is written as text inside one.
const char* kGothicPath = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const char* kMinchoPath = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf";

// Works on the fixture's real faces, where glyph shapes are not known in advance. Tests therefore
// compare whole pictures with each other, or ink with its rect, instead of listing pixels.
class FaceTest : public FontFixture {
 protected:
  // The margin of 8 px keeps ink that strays left of or above the pen visible instead of clipped.
  // The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns
  // a value.
  static Canvas Draw(const char* text, int x = 8, int y = 8) {
    Canvas cv(96, 64);
    EXPECT_EQ(VelFontDrawText(cv.Data(), text, x, y, cv.w, cv.h), 1) << text;
    return cv;
  }
  static int Width(const char* text) {
    int w = 0, h = 0;
    VelFontGetSize(text, &w, &h);
    return w;
  }
};

// Full-width characters advance by the font size and half-width ones by half of it, and advances
// simply add up: 24 + 12 + 24 = 60.
TEST_F(FaceTest, GothicAdvancesAreFullAndHalfWidth) {
  EXPECT_EQ(Width("あ"), 24);
  EXPECT_EQ(Width("漢"), 24);
  EXPECT_EQ(Width("A"), 12);
  EXPECT_EQ(Width(" "), 12);
  EXPECT_EQ(Width("ｱ"), 12);
  EXPECT_EQ(Width("あA漢"), 60);
}

TEST_F(FaceTest, InkStaysInsideTheGlyphBox) {
  for (int effect : {0, 3}) {
    VelFontSetEffect(effect);
    for (const char* t : {"あ", "漢", "g", "」", "ー", "ｱ", "W", "j"}) {
      Canvas cv = Draw(t);
      // The rect belongs to the latest draw, so it is read before anything else is drawn.
      VelRect box{};
      ASSERT_EQ(VelFontGetDrawTextRect(&box), 1);
      VelRect ink = cv.Ink();
      EXPECT_GT(cv.InkCount(), 0) << t;
      EXPECT_GE(ink.left, box.left) << t;
      EXPECT_GE(ink.top, box.top) << t;
      EXPECT_LE(ink.right, box.right) << t;
      EXPECT_LE(ink.bottom, box.bottom) << t;
    }
  }
  // A descender reaches below a letter's baseline, a high glyph starts near the top.
  EXPECT_GT(Draw("g").Ink().bottom, Draw("a").Ink().bottom);
}

TEST_F(FaceTest, CodePageCorners) {
  // 0x5C is a backslash: ink runs from the top left to the bottom right.
  Canvas bs = Draw("\x5C");
  VelRect ink = bs.Ink();
  ASSERT_GT(ink.bottom - ink.top, 8);
  int top_x = -1, bottom_x = -1;
  // Keeps the first strong column of the top row and the last strong one of the bottom row.
  // Coverage of 128 or less is passed over, so soft borders do not decide the slant.
  for (int x = ink.left; x < ink.right; ++x) {
    if (top_x < 0 && (bs.At(x, ink.top) >> 24) > 128) top_x = x;
    if ((bs.At(x, ink.bottom - 1) >> 24) > 128) bottom_x = x;
  }
  EXPECT_LT(top_x, bottom_x);
  EXPECT_EQ(Width("\x81\x60"), 24);
  EXPECT_GT(Draw("\x81\x60").InkCount(), 0) << "0x8160 is U+FF5E";
  EXPECT_GT(Draw("\x87\x40").InkCount(), 0) << "0x8740 is a circled one";
  EXPECT_EQ(Draw("\xF0\x40").InkCount(), 0) << "user-defined area: blank";
  // A code that draws nothing still advances by a full cell.
  EXPECT_EQ(Width("\xF0\x40"), 24);
  EXPECT_EQ(Draw("\\\\").px, Draw("\x5C").px) << "an escaped backslash";
}

// Type 1 draws other shapes than type 0 but keeps the same advances.
TEST_F(FaceTest, MinchoIsTypeOneWithCellAdvances) {
  Canvas gothic = Draw("漢");
  VelFontSetType(1);
  Canvas mincho = Draw("漢");
  EXPECT_NE(gothic.px, mincho.px);
  EXPECT_EQ(Width("A"), 12);
  EXPECT_EQ(Width("漢A"), 36);
  VelFontSetType(5);
  EXPECT_EQ(Draw("漢").px, gothic.px) << "types without a face of their own use type 0's";
}

// Draws one reference character in each face before any .dat is loaded, so a test can tell by
// pixels which face is in use. Set-up ends on type 0, which the tests rely on.
class FontLoadTest : public FaceTest {
 protected:
  void SetUp() override {
    FaceTest::SetUp();
    dir_ = sorvane_test::MakeTempDir("font_load");
    VelFontSetType(1);
    mincho_ = Draw("漢");
    VelFontSetType(0);
    gothic_ = Draw("漢");
  }
  std::string Dat(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    font_test::WriteFile(path, bytes);
    return path;
  }
  std::string dir_;
  // Placeholders of 1 x 1 until SetUp assigns the reference pictures.
  Canvas mincho_{1, 1}, gothic_{1, 1};
};

// A .dat may be a font file itself. It takes over type 0 until VelFontUnload brings the default
// face back.
TEST_F(FontLoadTest, AFontFileDatBecomesTypeZero) {
  std::string dat = Dat("m.dat", font_test::ReadFile(kMinchoPath));
  ASSERT_EQ(VelFontLoad(dat.c_str()), 1);
  EXPECT_EQ(Draw("漢").px, mincho_.px);
  EXPECT_EQ(VelFontGetType(), 0) << "loading changes no state";
  VelFontUnload();
  EXPECT_EQ(Draw("漢").px, gothic_.px);
}

TEST_F(FontLoadTest, ATextDatNamesAFaceForEachType) {
  std::string one = Dat("one.dat", "IPAMincho\r\n");
  ASSERT_EQ(VelFontLoad(one.c_str()), 1);
  EXPECT_EQ(Draw("漢").px, mincho_.px);
  // Line 1 names type 1; a file path works as well as a family.
  std::string two = Dat("two.dat", std::string("\n") + kGothicPath + "\n");
  ASSERT_EQ(VelFontLoad(two.c_str()), 1);
  EXPECT_EQ(Draw("漢").px, gothic_.px) << "type 0 back to its default";
  VelFontSetType(1);
  EXPECT_EQ(Draw("漢").px, gothic_.px);
}

// Mincho is loaded first so that a refused file which reset type 0 to its default would show up as
// Gothic.
TEST_F(FontLoadTest, AnythingElseIsRefusedAndTheFacesKept) {
  std::string m = Dat("m.dat", "IPAMincho");
  ASSERT_EQ(VelFontLoad(m.c_str()), 1);
  // The explicit length of 11 keeps the bytes after the leading zero, which would otherwise end
  // the string at once.
  const std::string bad[] = {
      std::string("\x00\x01\x02garbage\xFF", 11),  // binary
      "1\n2\n3\n4\n5\n6\n7\n8\n9\n",                  // more than eight lines
      "\n\n",                                        // names nothing
  };
  for (const std::string& b : bad) {
    std::string p = Dat("bad.dat", b);
    EXPECT_EQ(VelFontLoad(p.c_str()), 0);
    EXPECT_EQ(Draw("漢").px, mincho_.px);
  }
  EXPECT_EQ(VelFontLoad((dir_ + "/missing.dat").c_str()), 0);
  EXPECT_EQ(VelFontLoad(nullptr), 0);
  EXPECT_TRUE(Logged("font load error", 16));
}

TEST_F(FaceTest, PictureSheetCellsAreDrawnInTheirOwnColours) {
  // 32 x 32 sheet: cells of 2 x 2; cell 17 (row 1, column 1) opaque red, the rest clear.
  std::string tga(18, '\0');
  tga[2] = 2;
  tga[12] = 32;
  tga[14] = 32;
  tga[16] = 32;
  tga[17] = 0x28;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // The sheet has 16 cells a row, so cell 17 is 16 + 1 and covers x and y 2 to 3.
      bool red = x >= 2 && x < 4 && y >= 2 && y < 4;
      tga += red ? std::string("\x00\x00\xFF\xFF", 4) : std::string(4, '\0');
    }
  std::string dir = sorvane_test::MakeTempDir("exfont");
  font_test::WriteFile(dir + "/sheet.tga", tga);
  ASSERT_EQ(VelExFontLoad((dir + "/sheet.tga").c_str()), 1);
  VelFontSetFontSize(4);
  // Green text would show at once if the font colour tinted the red cell.
  VelFontSetColor(0xFF00FF00, 0xFF00FF00);
  Canvas cv(12, 4);
  // The 2 x 2 cell is scaled to the font size, giving 4 x 4 = 16 inked pixels. Cell 1 is clear and
  // 999 lies beyond the 256 cells, so neither adds ink.
  ASSERT_EQ(VelFontDrawText(cv.Data(), "%17%1%999", 0, 0, cv.w, cv.h), 1);
  EXPECT_EQ(cv.InkCount(), 16);
  EXPECT_EQ(cv.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(cv.At(3, 3), 0xFFFF0000u);
  EXPECT_EQ(VelExFontLoad((dir + "/none.tga").c_str()), 0);
  Canvas again(12, 4);
  VelFontDrawText(again.Data(), "%17", 0, 0, again.w, again.h);
  EXPECT_EQ(again.InkCount(), 16) << "a failed load keeps the sheet";
}

}  // namespace
