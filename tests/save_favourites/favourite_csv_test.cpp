// The favourites file on its own: the exact bytes written, and the bounded reader over clean
// and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "save/favourite_csv.h"

namespace {

// The record starts zeroed and each copy stops one byte short, so every field ends in NUL. Longer
// arguments are cut without notice.
FavouriteRecord Rec(int32_t no, uint8_t flag, const char* name, const char* voice, const char* text) {
  FavouriteRecord r{};
  r.nFavNo = no;
  r.bFavFlag = flag;
  std::strncpy(r.szFavName, name, sizeof r.szFavName - 1);
  std::strncpy(r.szFavVoice, voice, sizeof r.szFavVoice - 1);
  std::strncpy(r.szFavText, text, sizeof r.szFavText - 1);
  return r;
}

// One reader result: the returned count, the damage report, and a copy of the records that count
// covers.
struct Read {
  int32_t count;
  FavouriteCsvDamage damage;
  std::vector<FavouriteRecord> records;
};

Read ReadBytes(const std::string& bytes) {
  // Static because a full set of records is large for the stack. Old contents stay between calls,
  // so only the first count records are copied out.
  static FavouriteRecord records[kFavouriteRecordCount];
  Read r{};
  r.count = FavouriteCsvRead(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), records, &r.damage);
  r.records.assign(records, records + r.count);
  return r;
}

// Stops at the field's size, so a field without a NUL is not read past its end.
std::string Field(const char* f, size_t cap) { return std::string(f, strnlen(f, cap)); }

// Text fields are compared up to their NUL; leftover bytes behind it do not matter.
void ExpectSame(const FavouriteRecord& a, const FavouriteRecord& b) {
  EXPECT_EQ(a.nFavNo, b.nFavNo);
  EXPECT_EQ(a.bFavFlag, b.bFavFlag);
  EXPECT_EQ(Field(a.szFavName, sizeof a.szFavName), Field(b.szFavName, sizeof b.szFavName));
  EXPECT_EQ(Field(a.szFavVoice, sizeof a.szFavVoice), Field(b.szFavVoice, sizeof b.szFavVoice));
  EXPECT_EQ(Field(a.szFavText, sizeof a.szFavText), Field(b.szFavText, sizeof b.szFavText));
}

// There is one store, and each call empties it. A reference from an earlier call then sees the
// cleared store, so anything needed from it must be taken out first.
FavouriteStore& Store() {
  static FavouriteStore s;
  s = {};
  return s;
}

TEST(FavouriteCsv, WritesTheLineForm) {
  FavouriteStore& s = Store();
  s.Record[0] = Rec(12, 1, "A", "V001", "hello");
  s.Record[1] = Rec(-1, 9, "", "", "");  // deleted: not written
  // The number is padded to six digits but not limited to them: 12 becomes 000012, while 1234567
  // keeps its seven.
  s.Record[2] = Rec(1234567, 200, "\x88\xa2\x82\xa0", "VO07_1", "\x8a\xbf\x8e\x9a");  // äºã / æ¼¢å­
  // The count covers slots in use, including the deleted one, which is why three slots yield two
  // lines.
  s.nFavCount = 3;
  const std::string bytes = FavouriteCsvWrite(s);
  EXPECT_EQ(bytes,
            "000012,1,\"A\",\"V001\",\"hello\"\r\n"
            "1234567,200,\"\x88\xa2\x82\xa0\",\"VO07_1\",\"\x8a\xbf\x8e\x9a\"\r\n");
  const Read r = ReadBytes(bytes);
  ASSERT_EQ(r.count, 2);
  EXPECT_EQ(r.damage.nDamaged, 0);
  ExpectSame(r.records[0], s.Record[0]);
  // Reading closes the gap: the store's slot 2 comes back as record 1.
  ExpectSame(r.records[1], s.Record[2]);
}

TEST(FavouriteCsv, AFullStoreOfFullRecordsRoundTripsByteIdentical) {
  FavouriteStore& s = Store();
  for (int i = 0; i < kFavouriteRecordCount; ++i) {
    FavouriteRecord& r = s.Record[i];
    r.nFavNo = i * 2097 + 1;
    // The cast wraps every 256 records, so all flag values from 0 to 255 occur.
    r.bFavFlag = static_cast<uint8_t>(i);
    std::memset(r.szFavName, 'n', 254);
    // 127 two-byte characters fill 254 bytes; the last byte is still NUL from the cleared store.
    for (int k = 0; k < 254; k += 2) std::memcpy(r.szFavText + k, "\x82\xa0", 2);
    std::memset(r.szFavVoice, 'v', 31);
  }
  s.nFavCount = kFavouriteRecordCount;
  const std::string bytes = FavouriteCsvWrite(s);
  EXPECT_GT(bytes.size(), 1024u * 512u);  // every line is past 512 bytes
  const Read r = ReadBytes(bytes);
  ASSERT_EQ(r.count, kFavouriteRecordCount);
  EXPECT_EQ(r.damage.nDamaged, 0);
  // This is the same object as s, now emptied. The written bytes and the read records were copied
  // before, so nothing is lost.
  FavouriteStore& back = Store();
  back.nFavCount = r.count;
  std::copy(r.records.begin(), r.records.end(), back.Record);
  EXPECT_EQ(FavouriteCsvWrite(back), bytes);
}

TEST(FavouriteCsv, DamagedAndUnusualFiles) {
  const std::string good = "000001,0,\"A\",\"V1\",\"one\"\r\n";
  const std::string good2 = "000002,3,\"B\",\"V2\",\"two\"\r\n";
  // A count with damage is not a contradiction: a record with an overlong field is cut, kept and
  // still reported. Line numbers count from 1.
  const struct {
    const char* what;
    std::string bytes;
    int count;
    int damaged;
    int firstDamagedLine;  // 0: none
    const char* lastText;
  } cases[] = {
      {"LF-only lines", "000001,0,\"A\",\"V1\",\"one\"\n000002,3,\"B\",\"V2\",\"two\"\n", 2, 0, 0, "two"},
      {"no final line end", good + "000002,3,\"B\",\"V2\",\"two\"", 2, 0, 0, "two"},
      {"a quote inside the text", good + "000002,3,\"B\",\"V2\",\"say \"hi\", ok\"\r\n", 2, 0, 0, "say \"hi\", ok"},
      {"a line break inside the text", good + "000002,3,\"B\",\"V2\",\"two\r\nlines\"\r\n", 2, 0, 0,
       "two\r\nlines"},
      {"a number over 7 digits", "1234567890,0,\"A\",\"V\",\"big\"\r\n", 1, 0, 0, "big"},
      {"blank lines", "\r\n" + good + "\n\r\n" + good2, 2, 0, 0, "two"},
      {"a missing quote", "000001,0,\"A,\"V1\",\"one\"\r\n" + good2, 1, 1, 1, "two"},
      {"a 12-digit number", "123456789012,0,\"A\",\"V1\",\"one\"\r\n" + good2, 1, 1, 1, "two"},
      {"a number past INT32_MAX", "2147483648,0,\"A\",\"V1\",\"one\"\r\n" + good2, 1, 1, 1, "two"},
      {"flag 300", good + "000005,300,\"A\",\"V1\",\"x\"\r\n" + good2, 2, 1, 2, "two"},
      {"a NUL in the name", good + std::string("000005,1,\"A") + '\0' + "B\",\"V1\",\"x\"\r\n" + good2, 2, 1, 2, "two"},
      {"a NUL in the text", good + std::string("000005,1,\"A\",\"V1\",\"x") + '\0' + "y\"\r\n" + good2, 2, 1, 2, "two"},
      {"an empty line of junk", "junk\r\n" + good, 1, 1, 1, "one"},
      {"a missing closing text quote before a good line", good + "000002,3,\"B\",\"V2\",\"two\r\n" + good2, 2, 1, 2,
       "two"},
      {"a line break and digits inside the text", good + "000002,3,\"B\",\"V2\",\"two\r\n12,3 lines\"\r\n", 2, 0, 0,
       "two\r\n12,3 lines"},
      {"a missing closing text quote at the end", good + "000002,3,\"B\",\"V2\",\"two\r\n", 1, 1, 2, "one"},
      {"a 300-byte name (cut)", good + "000002,3,\"" + std::string(300, 'n') + "\",\"V2\",\"two\"\r\n", 2, 1, 2, "two"},
      {"a 40-byte voice (cut)", "000002,3,\"B\",\"" + std::string(40, 'v') + "\",\"two\"\r\n", 1, 1, 1, "two"},
  };
  // In the unclosed text case the next line ends the broken record because it begins like a
  // record, with number, flag and quote. "12,3 lines" has no quote after the second number and
  // stays part of the text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Read r = ReadBytes(c.bytes);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.damage.nDamaged, c.damaged);
    if (c.firstDamagedLine > 0) {
      ASSERT_GE(r.damage.nLineKept, 1);
      EXPECT_EQ(r.damage.nLine[0], c.firstDamagedLine);
    }
    // The last record's text shows that the reader picked up again after the damage.
    if (r.count > 0) {
      EXPECT_EQ(Field(r.records.back().szFavText, kFavouriteTextBytes), c.lastText);
    }
  }
}

TEST(FavouriteCsv, FieldsTooLongAreCutOnWholeCharacters) {
  std::string name;
  for (int i = 0; i < 150; ++i) name += "\x82\xa0";  // 300 bytes of ã
  std::string voice = "VV";
  for (int i = 0; i < 16; ++i) voice += "\x82\xa0";  // 34 bytes: byte 30 is a lead byte
  const Read r = ReadBytes("000001,0,\"" + name + "\",\"" + voice + "\",\"t\"\r\n");
  ASSERT_EQ(r.count, 1);
  EXPECT_EQ(r.damage.nDamaged, 1);
  EXPECT_EQ(strnlen(r.records[0].szFavName, kFavouriteNameBytes), 254u);
  // The field has room for 31 bytes. Two letters and fourteen characters make 30, and byte 30
  // would be a lead byte without its trail, so the cut falls before it.
  EXPECT_EQ(Field(r.records[0].szFavVoice, kFavouriteVoiceBytes), voice.substr(0, 30));
  std::string name2;
  for (int i = 0; i < 150; ++i) name2 += "a\x82\xa0";  // 1 + 2 bytes: the cut at 254 splits a character
  const Read r2 = ReadBytes("000001,0,\"" + name2 + "\",\"v\",\"t\"\r\n");
  ASSERT_EQ(r2.count, 1);
  // 84 groups of three make 252 bytes and the next 'a' makes 253. The 254th byte would be a lone
  // lead byte and is dropped.
  EXPECT_EQ(Field(r2.records[0].szFavName, kFavouriteNameBytes), name2.substr(0, 253));
}

TEST(FavouriteCsv, LinesPast1024AreDamage) {
  std::string bytes;
  for (int i = 0; i < 1030; ++i) bytes += "000001,0,\"A\",\"V\",\"t\"\r\n";
  const Read r = ReadBytes(bytes);
  EXPECT_EQ(r.count, kFavouriteRecordCount);
  EXPECT_EQ(r.damage.nDamaged, 6);
  EXPECT_EQ(r.damage.nLine[0], 1025);
}

}  // namespace
