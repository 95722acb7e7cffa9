// The glossary table's pure parts: the CSV field rules, the kana rows, the sort and the access
// file's bytes, and the access-file path rule.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/startup/startup_globals.h"
#include "text/tips_csv.h"

namespace {

// The size goes in apart from the pointer, so the parser works on a byte range and never has to
// look for a terminating zero.
std::vector<TipsCsvRecord> Parse(const std::string& bytes) {
  std::vector<TipsCsvRecord> out;
  TipsCsvParse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &out);
  return out;
}

// The records as "word|reading|text1|text2" lines, for comparing whole tables.
std::vector<std::string> Fields(const std::vector<TipsCsvRecord>& rs) {
  std::vector<std::string> out;
  for (const TipsCsvRecord& r : rs) out.push_back(r.szWord + "|" + r.szReading + "|" + r.szText1 + "|" + r.szText2);
  return out;
}

// Each case parses a whole byte string and compares whole tables, because one wrong field boundary
// shifts every field after it. A record takes four fields in a row wherever the line ends fall. In
// the end-of-line comment case the comment takes its line end with it, so d and e join as "de",
// the next record is f, g, h, i, and the leftover j and k are too few to make a third.
TEST(TipsCsvParse, FieldRules) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> want;
  } cases[] = {
      {"CR LF lines give a record each", "a,b,c,d\r\ne,f,g,h\r\n", {"a|b|c|d", "e|f|g|h"}},
      {"LF only merges a line's last field with the next line's first", "a,b,c,d\ne,f,g,h\n",
       {"a|b|c|d\ne"}},
      {"comment lines between records, several in a row", "// one\r\n// two\r\na,b,c,d\r\n//x\r\ne,f,g,h\r\n",
       {"a|b|c|d", "e|f|g|h"}},
      {"an end-of-line comment makes the field go on with the next line", "a,b,c,d//note\r\ne,f,g,h,i,j,k\r\n",
       {"a|b|c|de", "f|g|h|i"}},
      {"blanks before a quote are dropped, after it kept", "  \"a b\",x,y,z", {"a b|x|y|z"}},
      {"blanks between letters are dropped", "a b,x,y,z", {"ab|x|y|z"}},
      {"0x08 drops like a space", "a\x08" "b,x\x08,y,z", {"ab|x|y|z"}},
      {"a double-byte character keeps the blanks after it", "\x82\xa0 b,x,y,z", {"\x82\xa0 b|x|y|z"}},
      {"half-width kana before a comma keep their separator", "\xb1,\xb2\r\n\xb3,\xb4\r\n", {"\xb1|\xb2|\xb3|\xb4"}},
      {"half-width kana end the blank dropping", "\xb1 ,x,y,z", {"\xb1 |x|y|z"}},
      {"a leading comma gives an empty field", ",b,c,d", {"|b|c|d"}},
      {"fewer than four fields at the end are dropped", "a,b,c,d,e,f", {"a|b|c|d"}},
      {"a lead byte at the end of the data is dropped", std::string("a,b,c,d\x82", 8), {"a|b|c|d"}},
      {"a comment with no line end runs to the end", "a,b,c,d//", {"a|b|c|d"}},
      {"an empty field before a line end takes the line end with it", "a,b,,\r\nz,x\r\n", {"a|b||z"}},
      {"empty data", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TipsCsvRecord> rs = Parse(c.bytes);
    EXPECT_EQ(Fields(rs), c.want);
    // The parser numbers the records by their place in the file and leaves the kana row at -1;
    // filing them into rows is a separate pass, TipsCsvKanaRowsFill.
    for (size_t i = 0; i < rs.size(); ++i) {
      EXPECT_EQ(rs[i].nRow, static_cast<int32_t>(i));
      EXPECT_EQ(rs[i].nKanaRow, -1);
    }
  }
}

TEST(TipsCsvParse, TrailingLeadByteStaysInsideTheBuffer) {
  // An exact-size heap copy, so ASan sees any read past the last byte.
  const char src[] = {'a', ',', 'b', ',', 'c', ',', '\x82'};
  // A brace-initialised char array has no terminating zero, so the heap block is exactly 7 bytes
  // and ends on the lead byte.
  std::vector<uint8_t> heap(src, src + sizeof src);
  std::vector<TipsCsvRecord> out;
  TipsCsvParse(heap.data(), heap.size(), &out);
  // The third comma has already opened the fourth field, so the record still counts when its only
  // byte is dropped; the field is just empty.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].szText2, "");
}

// Voiced and small kana count with their base row, in either script: が gives 1, ぱ gives 5 and ヴ
// gives 0. The first character alone decides, so "Aア" is -1 although a kana follows, and so is a
// reading that starts with a full-width space or a half-width kana.
TEST(TipsCsvKana, RowOfTheFirstCharacter) {
  const struct {
    const char* reading;
    int32_t row;
  } cases[] = {
      {"がっこう", 1}, {"ァ", 0}, {"ヴ", 0}, {"ゎ", 9}, {"ん", 9}, {"ン", 9}, {"ぱ", 5}, {"よる", 7},
      {"ゐ", 9},      {"A", -1}, {"Aア", -1}, {"Aクラス", -1}, {"　あ", -1}, {"", -1}, {"\xb1", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(TipsCsvKanaRow(c.reading), c.row) << c.reading;
  // strlen counts bytes, so 98 is the byte length of a table and not its number of characters.
  for (const char* t : KanaRowTables) EXPECT_EQ(std::strlen(t), 98u);
}

TEST(TipsCsvKana, AnEmptyReadingStopsTheRowsAndLeavesTheRestUnfiled) {
  std::vector<TipsCsvRecord> rs = Parse("a,か,x,y\r\nb,,x,y\r\nc,あ,x,y\r\n");
  ASSERT_EQ(rs.size(), 3u);
  // The fill stops at record 1, whose reading is empty. Record 2 keeps the parser's -1 even though
  // あ would otherwise file it under row 0.
  EXPECT_EQ(TipsCsvKanaRowsFill(&rs), 1);
  EXPECT_EQ(rs[0].nKanaRow, 1);
  EXPECT_EQ(rs[1].nKanaRow, -1);
  EXPECT_EQ(rs[2].nKanaRow, -1);  // not filed under あ
}

TEST(TipsCsvSort, ByReadingCharacterByCharacterStable) {
  std::vector<TipsCsvRecord> rs = Parse(
      "w0,さくら,-,-\r\nw1,あめ,-,-\r\nw2,あ,-,-\r\nw3,B,-,-\r\nw4,あめ,-,-\r\nw5,a,-,-\r\nw6,\xb1,-,-\r\n");
  TipsCsvSort(&rs);
  std::vector<std::string> order;
  for (const TipsCsvRecord& r : rs) order.push_back(r.szWord);
  // Bytes before double-byte characters, a prefix first, equal readings in file order.
  EXPECT_EQ(order, (std::vector<std::string>{"w3", "w5", "w6", "w2", "w1", "w4", "w0"}));
  // nRow travels with its record: w3 now leads the table but still carries its file position 3,
  // which the access file depends on.
  EXPECT_EQ(rs[0].nRow, 3);
  EXPECT_LT(TipsCsvReadingCompare("あ", "あい"), 0);
  EXPECT_EQ(TipsCsvReadingCompare("かき", "かき"), 0);
  // The lead byte 0x82 is below 0xFF, so a plain byte comparison would put these two the other way
  // round; a double-byte character ranks above any single byte as a whole.
  EXPECT_GT(TipsCsvReadingCompare("\x82\xa0", "\xff"), 0);
}

// The access file holds two characters for each term, flag A then flag B, at twice the term's
// nRow.
TEST(TipsCsvAccess, FlagsFollowTheirTermsThroughASort) {
  std::vector<TipsCsvRecord> rs = Parse("x,さ,-,-\r\ny,か,-,-\r\nz,あ,-,-\r\n");
  // Two bytes cover the first term alone; the terms past the end of the data keep their flags at
  // 0.
  TipsCsvAccessApply(&rs, reinterpret_cast<const uint8_t*>("10"), 2);  // a short file
  EXPECT_EQ(rs[0].cAccessA, 1);
  EXPECT_EQ(rs[1].cAccessA, 0);
  EXPECT_EQ(rs[2].cAccessB, 0);
  // Three terms give six characters even though the file that was read had two.
  EXPECT_EQ(TipsCsvAccessBytes(rs), "100000");
  TipsCsvSort(&rs);
  ASSERT_EQ(rs[0].szWord, "z");
  // After the sort the order is z, y, x. Setting flag B of z, whose nRow is 2, must change
  // character 2 * 2 + 1 = 5; writing in table order would give "010010" instead.
  rs[0].cAccessB = 1;
  const std::string bytes = TipsCsvAccessBytes(rs);
  EXPECT_EQ(bytes, "100001");  // written at file positions, not in table order
  // A freshly parsed table is in file order again, so reading the bytes back shows that the flags
  // reach the same terms whatever order the table had when they were written.
  std::vector<TipsCsvRecord> again = Parse("x,さ,-,-\r\ny,か,-,-\r\nz,あ,-,-\r\n");
  TipsCsvAccessApply(&again, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EXPECT_EQ(again[0].cAccessA, 1);
  EXPECT_EQ(again[2].cAccessB, 1);
}

}  // namespace
