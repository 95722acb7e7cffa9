// The Shift-JIS string helpers, including a lone lead byte right before the NUL (run these
// under ASan: nothing may be read past the terminator).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/util/sjis_string.h"
#include "tests/support/vel_fixture.h"

namespace {

// Heap copy of exactly the given bytes plus the NUL, so ASan sees any read beyond it.
struct Exact {
  std::vector<char> buf;
  explicit Exact(const std::string& s) : buf(s.begin(), s.end()) { buf.push_back(0); }
  const char* c_str() const { return buf.data(); }
};

struct TokenCase {
  std::string src;
  const char* set;
  int limit;
  int result;
  std::string token;
};

TEST(SjisString, TokenGet) {
  const std::vector<TokenCase> cases = {
      {"ab=c", "=", 100, 3, "ab"},
      {"", "=", 100, 1, ""},
      {"\x95\x5C=x", "\\=", 100, 3, "\x95\x5C"},   // trail byte 0x5C is no terminator
      {"abc", "=", 100, 4, "abc"},                 // ends at the NUL
      {"abcdef", "=", 2, 4, "abc"},                // count passed the limit
      {"a\x82", "=", 100, 3, "a\x82"},             // lone lead byte before the NUL
      {"\x80=", "=", 100, 3, "\x80="},             // any byte >= 0x80 takes its partner
  };
  for (const TokenCase& c : cases) {
    Exact src(c.src);
    char dst[64];
    EXPECT_EQ(TokenGet(dst, sizeof dst, src.c_str(), c.set, c.limit), c.result) << c.src;
    EXPECT_EQ(std::string(dst), c.token) << c.src;
  }
  char small[3];
  Exact src("abcdef");
  TokenGet(small, sizeof small, src.c_str(), "=", 100);
  EXPECT_STREQ(small, "ab");  // cut to the destination, NUL-terminated
}

struct FieldCase {
  std::string src;
  int n;
  int result;
  std::string field;
};

TEST(SjisString, FieldGet) {
  const std::vector<FieldCase> cases = {
      {"x,,y", 0, 2, "x"}, {"x,,y", 1, 1, ""}, {"x,,y", 2, 2, "y"}, {"x,,y", 3, 0, ""},
      {"", 0, 1, ""},      {"", 1, 0, ""},     {"a,", 1, 1, ""},
      {"\x83\x2C,b", 1, 2, "b"},               // trail byte equal to the separator
      {"a,\x82", 1, 2, "\x82"},                // lone lead byte at the end of the last field
      {"\x82", 1, 0, ""},                      // lone lead byte while skipping fields
  };
  for (const FieldCase& c : cases) {
    Exact src(c.src);
    char dst[64];
    EXPECT_EQ(FieldGet(dst, sizeof dst, src.c_str(), c.n, ','), c.result) << c.src << " field " << c.n;
    EXPECT_EQ(std::string(dst), c.field) << c.src << " field " << c.n;
  }
}

TEST(SjisString, LineLengthAndStrip) {
  EXPECT_EQ(LineLengthGet("abc\r\nxyz"), 5);
  EXPECT_EQ(LineLengthGet("abc\rx"), 4);
  EXPECT_EQ(LineLengthGet("ab\n"), 3);
  EXPECT_EQ(LineLengthGet("abcd"), 4);
  EXPECT_EQ(LineLengthGet(""), 0);

  char s[32] = " a\tb\r\nc ";
  EXPECT_EQ(StringStrip(s, sizeof s, " \t\r\n", std::strlen(s), 4), 3);
  EXPECT_STREQ(s, "abc");
  // A buffer smaller than the work area: nothing outside it is touched, result terminated.
  struct {
    char buf[4];
    char guard[4];
  } g;
  std::memcpy(g.buf, "abcd", 4);
  std::memcpy(g.guard, "GGGG", 4);
  EXPECT_EQ(StringStrip(g.buf, sizeof g.buf, " ", 4, 1), 3);
  EXPECT_STREQ(g.buf, "abc");
  EXPECT_EQ(std::memcmp(g.guard, "GGGG", 4), 0);
}

TEST(SjisString, NumberParsing) {
  struct D { const char* s; int32_t v; int digits; };
  const std::vector<D> dec = {
      {"-12ab", -12, 2}, {"+", 0, 0}, {"42", 42, 2}, {"", 0, 0},
      {"4294967297", 1, 10},          // wraps in 32 bits
      {"-2147483648", INT32_MIN, 10},
  };
  for (const D& d : dec) {
    int digits = -1;
    EXPECT_EQ(DecimalParse(d.s, &digits), d.v) << d.s;
    EXPECT_EQ(digits, d.digits) << d.s;
  }
  struct H { const char* s; uint32_t v; int used; };
  const std::vector<H> hex = {
      {"0xFF", 255, 4}, {"zz", 0, 0}, {"1f", 31, 2}, {"x1F", 31, 3}, {"0x1Fg", 31, 4},
      {"ff0x10", 16, 6},                  // only the digits after the last 'x' count
      {"123456789", 0x23456789, 9},       // the last eight digits
  };
  for (const H& h : hex) {
    int used = -1;
    EXPECT_EQ(HexParse(h.s, &used), h.v) << h.s;
    EXPECT_EQ(used, h.used) << h.s;
  }
  std::string longrun(5000, 'f');  // no fixed work buffer to overrun
  int used = 0;
  EXPECT_EQ(HexParse(longrun.c_str(), &used), 0xFFFFFFFFu);
  EXPECT_EQ(used, 5000);
}

TEST(SjisString, PathExistsOnCp932Paths) {
  namespace fs = std::filesystem;
  std::string dir = sorvane_test::MakeTempDir("pathexists");
  fs::create_directory(dir + u8"/表示");
  std::ofstream(dir + u8"/表示/a.txt") << "x";
  std::string base = dir;  // ASCII temp path: identical in CP932
  for (char& c : base)
    if (c == '/') c = '\\';
  EXPECT_EQ(PathExists((base + "\\\x95\x5C\x8E\xA6").c_str()), 2);
  EXPECT_EQ(PathExists((base + "\\\x95\x5C\x8E\xA6\\a.txt").c_str()), 1);
  EXPECT_EQ(PathExists((base + "\\missing").c_str()), 0);
  EXPECT_EQ(PathExists(""), 0);
}

TEST(SjisString, MonitorEnumProcModes) {
  const VelRect a{0, 0, 1920, 1080}, b{1920, 0, 3200, 1024};
  // Find by handle on two monitors, searching the second: ends with its position, 1.
  MonitorQuery q{2, -1, {}, kMonitorFindByHandle};
  EXPECT_TRUE(MonitorEnumProc(1, a, &q));
  EXPECT_FALSE(MonitorEnumProc(2, b, &q));
  EXPECT_EQ(q.nIndex, 1);
  EXPECT_EQ(q.rcMonitor.left, 1920);
  // Find the n-th: nIndex 1 selects the second monitor, then nIndex = mode & 0xFFFF.
  MonitorQuery n{0, 1, {}, 0x00000007};
  EXPECT_TRUE(MonitorEnumProc(1, a, &n));
  EXPECT_FALSE(MonitorEnumProc(2, b, &n));
  EXPECT_EQ(n.hMonitor, 2u);
  EXPECT_EQ(n.nIndex, 7);
  EXPECT_EQ(n.rcMonitor.right, 3200);
}

}  // namespace
