// The one-conversion formatter on its own, and the character count strcut uses.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "engine/strings/script_format.h"
#include "engine/strings/string_variable_state.h"

namespace {

// Calls the one-conversion formatter on a raw buffer and compares the text, then checks the
// character count on CP932 strings. Format fills the buffer with 0x7F first, so strlen finds an
// end only where the formatter wrote a NUL, and the returned length must agree with it. The
// capacity given to Format must be at least 1; the zero case calls the formatter directly.
std::string Format(const std::string& conv, int32_t value, size_t cap = 256) {
  std::string buf(cap, '\x7F');
  size_t n = AdvScriptFormatValue(buf.data(), cap, conv.data(), conv.size(), value);
  EXPECT_EQ(n, std::strlen(buf.c_str()));
  return buf.substr(0, n);
}

// Only the first conversion is replaced and the text behind it is copied as it stands, even a
// second "%d". Incomplete or unsupported ones such as "%5" and "%s" come out unchanged. %c uses
// the low byte, so 0x141 gives 'A'.
TEST(ScriptFormat, Conversions) {
  const struct {
    const char* conv;
    int32_t value;
    const char* expected;
  } cases[] = {
      {"%d", -5, "-5"},          {"%i", 12, "12"},          {"%D", 3, "3"},
      {"%u", -1, "4294967295"},  {"%x", 0x1aF, "1af"},      {"%X", 0x1aF, "1AF"},
      {"%05d", -42, "-0042"},    {"%-5d|", 42, "42   |"},   {"%+05d", 42, "+0042"},
      {"% d", -1, "-1"},         {"%+ d", 1, "+1"},         {"%#010x", 255, "0x000000ff"},
      {"%.4x", 10, "000a"},      {"%8.4d", -3, "   -0003"}, {"%-08d|", 5, "5       |"},
      {"%d", INT_MIN, "-2147483648"}, {"%hu", -1, "65535"}, {"%hd", 0x8000, "-32768"},
      {"%lu", 7, "7"},           {"%c", 'Z', "Z"},          {"%c", 0x141, "A"},
      {"%3d rest %d", 1, "  1 rest %d"},
      {"%", 1, "%"},             {"%-", 1, "%-"},           {"%5", 1, "%5"},
      {"%s", 1, "%s"},           {"%hh d", 1, "%hh d"},     {"%.d", 0, ""},
      {"d", 1, "d"},             {"", 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.conv, c.value), c.expected) << c.conv;
}

TEST(ScriptFormat, NeverWritesPastItsBuffer) {
  // The capacity includes the NUL, so 4 bytes leave room for three digits.
  EXPECT_EQ(Format("%d", 123456, 4), "123");
  EXPECT_EQ(Format("%x rest", 0xABCDEF, 8), "abcdef ");
  EXPECT_EQ(Format("%5000d", 1, 100).size(), 99u);
  EXPECT_EQ(Format("%.999999999999999999999d", 1, 50).size(), 49u);  // a huge number saturates
  EXPECT_EQ(Format("%d", 1, 1), "");
  char one = 'x';
  // With no room even for the NUL, nothing is written.
  EXPECT_EQ(AdvScriptFormatValue(&one, 0, "%d", 2, 5), 0u);
  EXPECT_EQ(one, 'x');
  // The given length is honoured: bytes past it are never read.
  char buf[16];
  EXPECT_EQ(AdvScriptFormatValue(buf, sizeof(buf), "%dX", 2, 9), 1u);
  EXPECT_STREQ(buf, "9");
}

TEST(ScriptFormat, CharacterZeroEndsTheString) {
  EXPECT_EQ(Format("%c", 0), "");
  // Two padding blanks come before the zero byte; the '|' behind it is not part of the string.
  EXPECT_EQ(Format("%3c|", 0), "  ");
}

// Two half-width kana bytes, "\xB1\xB2", count as one character.
TEST(StringCharCount, CountsAsScriptsSeeIt) {
  const struct {
    const char* s;
    int32_t count;
  } cases[] = {
      {"", 0},           {"A", 1},         {"AB", 2},           {"ABCDEFGH", 8},
      {"あ", 1},         {"あいうえ", 4},  {"Aあ", 2},          {"A\rB", 2},
      {"\r\n", 2},       {"A\r\n", 2},     {"\xB1\xB2", 1},     {"A\xB1\xB2", 2},
      {"A\x82", 1},  // a lead byte at the end takes the NUL and stops there
  };
  for (const auto& c : cases) EXPECT_EQ(AdvStringCharCount(c.s), c.count) << c.s;
}

}  // namespace
