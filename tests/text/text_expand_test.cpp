// Text expansion, the box wrapper and the tail cut: bounded writes and whole characters.
#include <climits>
#include <string>

#include "tests/text/text_test_util.h"
#include "text/text_expand.h"

namespace {

using text_test::TextFixture;

class ExpandTest : public TextFixture {
 protected:
  std::string Expand(const std::string& src, size_t size = 4096) {
    // The 16 bytes after the stated size are guards; any that is no longer 'Z' shows a write past
    // the destination.
    std::vector<char> buf(size + 16, 'Z');
    AdvTextExpand(ctx_, buf.data(), size, src.c_str());
    for (size_t i = size; i < buf.size(); ++i) EXPECT_EQ(buf[i], 'Z') << "write past the destination at " << i;
    return std::string(buf.data());
  }
};

TEST_F(ExpandTest, VariablesBecomeFullWidthDigits) {
  ctx_->script.UserMemory[3] = -12;
  ctx_->script.SystemMemory[0] = 905;
  // INT_MIN is the edge case for the sign, since its magnitude 2147483648 does not fit in an int.
  ctx_->script.TempMemory[4095] = INT_MIN;
  // Full-width digits are 0x82 followed by 0x4F plus the digit, and 0x81 0x7C is the minus, so -12
  // becomes 817C 8250 8251.
  EXPECT_EQ(Expand("&m[3]"), "\x81\x7C\x82\x50\x82\x51");
  EXPECT_EQ(Expand("a&f[0]b"), "a\x82\x58\x82\x4F\x82\x54" "b");
  EXPECT_EQ(Expand("&t[4095]"), "\x81\x7C\x82\x51\x82\x50\x82\x53\x82\x56\x82\x53\x82\x57\x82\x52\x82\x55\x82\x53\x82\x57");
  EXPECT_EQ(Expand("&m[0]"), "\x82\x4F");
}

TEST_F(ExpandTest, BadReferencesAreLoggedAndExpandToNothing) {
  // One declaration covers the four bad references below: index too large, unknown letter,
  // negative index and empty brackets. Each vanishes whole and the text around it stays.
  ExpectError("text expand error");
  EXPECT_EQ(Expand("a&m[1024]b"), "ab");
  EXPECT_EQ(Expand("a&x[1]b"), "ab");
  EXPECT_EQ(Expand("a&m[-1]b"), "ab");
  EXPECT_EQ(Expand("a&m[]b"), "ab");
  EXPECT_TRUE(Logged("text expand error : &x[1]", 0));
  EXPECT_EQ(Expand("a&m[3"), "a&m[3") << "no ']': copied as it is";
  EXPECT_EQ(Expand("&"), "&");
}

TEST_F(ExpandTest, NamesTagsAndCharactersAreCopiedWhole) {
  EXPECT_EQ(Expand("/nさん"), "さん") << "no player name yet";
  EXPECT_EQ(Expand("<c#FF0000>&m[0]</c>"), "<c#FF0000>\x82\x4F</c>");
  EXPECT_EQ(Expand("<r&m[0]"), "<r&m[0]") << "a tag without '>' runs to the end";
  // 0x5C as a trail byte stays part of its character.
  EXPECT_EQ(Expand("\x83\x5C/n"), "\x83\x5C");
  // A percent sign and its digits pass through expansion unchanged.
  EXPECT_EQ(Expand("%12345678"), "%12345678");
}

TEST_F(ExpandTest, TheDestinationBoundsEveryWrite) {
  // Seven digits take 14 bytes, so 400 references would need 5600 and must be cut at a digit
  // boundary.
  ctx_->script.UserMemory[0] = 1234567;
  std::string src;
  for (int i = 0; i < 400; ++i) src += "&m[0]";
  std::string out = Expand(src);
  EXPECT_LE(out.size(), 4095u);
  EXPECT_EQ(out.size() % 2, 0u) << "no digit split";
  // Two characters of 2 bytes plus the terminator fill the 5 bytes exactly. In the next case the
  // tag does not fit in 6 bytes, and the x after it is not copied either.
  EXPECT_EQ(Expand("あいう", 5), "あい");
  EXPECT_EQ(Expand("<long tag>x", 6), "");
  EXPECT_EQ(Expand("abc", 1), "");
}

class WrapTest : public TextFixture {
 protected:
  // dest has guards on both sides so a write outside its 4096 bytes shows.
  std::string Wrap(const std::string& src, int w, int h, int size = 20) {
    std::vector<char> buf(4096 + 32, 'Z');
    char* dest = buf.data() + 16;
    EXPECT_EQ(TextWrapToBox(dest, src.c_str(), w, h, size), 1);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(buf[i], 'Z') << "write before the destination";
      EXPECT_EQ(buf[16 + 4096 + i], 'Z') << "write past the destination";
    }
    EXPECT_EQ(dest[4095], 0);
    return std::string(dest);
  }
};

TEST_F(WrapTest, LinesBreakWhereAnotherUnitWouldNotFit) {
  // At size 20 two characters take 40 px and a third would reach 60, past 50, so a break follows
  // each pair, even at the end of the text.
  EXPECT_EQ(Wrap("あいうえ", 50, 100), "あい\nうえ\n");
  EXPECT_EQ(Wrap("<c#FF0000>あ</c>いう", 50, 100), "あい\nう") << "tags dropped";
  EXPECT_EQ(Wrap("ABCD", 35, 100), "ABC\nD");
}

TEST_F(WrapTest, TheEllipsisReplacesWholeCharacters) {
  EXPECT_EQ(Wrap("あいう", 40, 30), "あ\x81\x63");
  // The ellipsis is as wide as two half-width letters, so B and C both give way to it.
  EXPECT_EQ(Wrap("ABCD", 30, 30), "A\x81\x63");
  EXPECT_EQ(Wrap("A", 5, 0), "\x81\x63") << "nothing before the first character is touched";
  EXPECT_EQ(Wrap("%123あ", 30, 30), "\x81\x63") << "a picture token is one unit";
}

TEST_F(WrapTest, LineFeedsNeverPassTheBuffer) {
  // One letter fits per line, so 5000 letters with their line feeds would need about 10000 bytes;
  // the huge height leaves the buffer as the only limit.
  std::string out = Wrap(std::string(5000, 'A'), 10, 1 << 30);
  EXPECT_LE(out.size(), 4095u);
  EXPECT_EQ(out.substr(0, 4), "A\nA\n");
}

// Everything from a lead byte without a valid trail byte onwards is dropped, including good bytes
// after it: 0x81 followed by " ab" leaves an empty string.
TEST(SjisCutTailTest, CutsBeforeALoneLeadByte) {
  struct {
    std::string in;
    size_t n;
    std::string out;
  } cases[] = {
      {"あい", 4, "あい"},
      {"あ\x82", 3, "あ"},                 // trail cut off
      {"a\xF0", 2, "a"},                   // an F0-FC lead counts too
      {"\xE0\x40\xFC", 3, "\xE0\x40"},
      {"\x81 ab", 4, ""},                  // a lead before no trail byte
      {"ab\x7F\x81\x7F", 5, "ab\x7F"},     // 0x7F is no trail byte
      {"\xA1\xDF", 2, "\xA1\xDF"},         // half-width katakana are single bytes
      {"abc", 3, "abc"},
      {"", 0, ""},
  };
  for (auto& c : cases) {
    // The cut is made in place, so each case works on a copy and c.in stays intact for the failure
    // message.
    std::string s = c.in;
    SjisCutTail(s.data(), c.n);
    EXPECT_EQ(std::string(s.c_str()), c.out) << c.in;
  }
}

}  // namespace
