// The favourites store through its commands: numbering and refusals, tags and cuts, the
// getters, deleting and reloading, and the window's line.
#include <climits>

#include "save/favourite_csv.h"
#include "tests/save_favourites/favourite_fixture.h"

namespace favourite_test {
namespace {

// Checks the store from two sides: by calling AdvFavouriteAdd and setting Favourites directly, and
// by running script commands and then reading the records, string slots, logs or saved file. Both
// work on the one global store, which needs a limit before an add can succeed; resetting the whole
// store clears that limit too. Asking for number -1 gives the highest stored number plus one,
// while a stored -1 marks a deleted record, which keeps its place until a save and reload.
TEST_F(FavouriteTest, NumbersFollowTheHighestAndRefusalsLeaveTheStore) {
  Favourites.nFavLimit = 10;
  EXPECT_EQ(AdvFavouriteAdd(-1, "a", "v", "t"), 0);  // empty store
  Favourites.Record[0].nFavNo = 3;
  EXPECT_EQ(AdvFavouriteAdd(-1, "b", "v", "t"), 4);
  Favourites.Record[1].nFavNo = -1;
  EXPECT_EQ(AdvFavouriteAdd(7, "c", "v", "t"), 7);  // an explicit number is kept
  EXPECT_EQ(AdvFavouriteAdd(-1, "d", "v", "t"), 8);  // {3, -1, 7} -> 8
  Favourites = {};
  Favourites.nFavLimit = 10;
  for (int i = 0; i < 2; ++i) Favourites.Record[i].nFavNo = -1;
  Favourites.nFavCount = 2;
  EXPECT_EQ(AdvFavouriteAdd(-1, "e", "v", "t"), 0);  // only deleted records
  // The add above took number 0 in Record[2]. With INT32_MAX now the highest, the next add is
  // refused and the count stays at 3.
  Favourites.Record[0].nFavNo = INT32_MAX;
  EXPECT_EQ(AdvFavouriteAdd(-1, "f", "v", "t"), -1);  // no number above INT32_MAX
  EXPECT_EQ(Favourites.nFavCount, 3);

  ExpectError("favadd : 追加出来ませんでした。");
  Favourites = {};
  EXPECT_EQ(Add("t_a", "t_v", "t_hello"), -1);  // before favsetlimit
  EXPECT_EQ(Favourites.nFavCount, 0);
  Call("favsetlimit", {2});
  EXPECT_EQ(Add("t_a", "t_v", "t_hello"), 0);
  EXPECT_EQ(Add("t_b", "t_v", "t_hello"), 1);
  EXPECT_TRUE(Logged("favadd [-1][B][V001][hello]", 10));
  const FavouriteStore before = Favourites;
  EXPECT_EQ(Add("t_c", "t_v", "t_hello"), -1);  // at the limit
  EXPECT_EQ(std::memcmp(&before, &Favourites, sizeof before), 0);
  // A limit above the array's size leaves the record count as the only thing that can refuse this
  // add.
  Favourites.nFavLimit = 5000;
  Favourites.nFavCount = kFavouriteRecordCount;
  EXPECT_EQ(Add("t_c", "t_v", "t_hello"), -1);  // at 1024
  EXPECT_EQ(Favourites.nFavCount, kFavouriteRecordCount);
  EXPECT_TRUE(Logged("favadd : 追加出来ませんでした。", 0));
}

TEST_F(FavouriteTest, FavinitKeepsTheLimitAndClearsTheRest) {
  Open();
  Add("t_a", "t_v", "t_hello");
  Call("favsetmem", {5, 99});
  Call("favinit", {0xFFFFFFFFu});
  EXPECT_EQ(Favourites.nFavCount, 0);
  EXPECT_EQ(Favourites.szFavFile[0], 0);
  EXPECT_EQ(Favourites.FavouriteMemo[5], 0);
  EXPECT_EQ(Favourites.nFavLimit, 100);
}

TEST_F(FavouriteTest, TagsComeOutOfTheWholeTextBeforeTheCut) {
  Favourites.nFavLimit = 10;
  const struct {
    std::string text, stored;
  } cases[] = {
      {"<r\x82\xa9\x82\xf1\x82\xb6>\x8a\xbf\x8e\x9a</r>", "\x8a\xbf\x8e\x9a"},  // <rかんじ>漢字</r> -> 漢字
      {"<c#FF0000>red", "red"},
      {"ok<open", "ok"},
      {std::string(20, 'x') + "<c#FFFFFF>" + std::string(20, 'y'), std::string(20, 'x') + std::string(20, 'y')},
  };
  for (const auto& c : cases) {
    Favourites.nFavCount = 0;
    AdvFavouriteAdd(-1, "n", "v", c.text.c_str());
    EXPECT_EQ(Field(Favourites.Record[0].szFavText, kFavouriteTextBytes), c.stored) << c.text;
  }
  // 300 raw bytes, 120 of them tags: all 180 visible bytes are kept.
  std::string text, visible;
  // Each round adds 15 letters and a 10-byte tag, so 12 rounds give 12 * 25 = 300 raw bytes and 12
  // * 15 = 180 visible ones. The fill after the loop then comes to 0 bytes in both strings.
  for (int i = 0; i < 12; ++i) {
    text += std::string(15, static_cast<char>('a' + i)) + "<c#00FF00>";
    visible += std::string(15, static_cast<char>('a' + i));
  }
  text += std::string(120, 'z').substr(0, 300 - text.size());
  visible += std::string(300 - 12 * 25, 'z');
  ASSERT_EQ(text.size(), 300u);
  ASSERT_EQ(visible.size(), 180u);
  Favourites.nFavCount = 0;
  AdvFavouriteAdd(-1, "n", "v", text.c_str());
  EXPECT_EQ(Field(Favourites.Record[0].szFavText, kFavouriteTextBytes), visible);

  // Cuts end on whole characters: a 255-byte name and a 32-byte voice.
  std::string name = "a";
  while (name.size() < 255) name += "\x88\xa2";
  // One letter and 16 pairs make 33 bytes, and the resize to 32 leaves half a pair at the end. The
  // 31 bytes kept are the letter and 15 whole pairs.
  std::string voice = "V";
  while (voice.size() < 32) voice += "\x82\xa0";
  voice.resize(32);
  Favourites.nFavCount = 0;
  AdvFavouriteAdd(-1, name.c_str(), voice.c_str(), "t");
  // The 255 bytes are one letter and 127 pairs. Keeping 254 would split a pair, so 253 remain: the
  // letter and 126 pairs.
  EXPECT_EQ(Field(Favourites.Record[0].szFavName, kFavouriteNameBytes), name.substr(0, 253));
  EXPECT_EQ(Field(Favourites.Record[0].szFavVoice, kFavouriteVoiceBytes), voice.substr(0, 31));
  // Two leading letters shift the pairs by one byte, so a cut at 31 now falls inside a pair and 30
  // bytes remain: two letters and 14 pairs.
  std::string voice2 = "VV";
  while (voice2.size() < 32) voice2 += "\x82\xa0";
  Favourites.nFavCount = 0;
  AdvFavouriteAdd(-1, "n", voice2.c_str(), "t");
  EXPECT_EQ(Field(Favourites.Record[0].szFavVoice, kFavouriteVoiceBytes), voice2.substr(0, 30));
}

TEST_F(FavouriteTest, NameZeroTakesTheWindowsLineWithoutTags) {
  Open();
  MessageWindow& w = ctx()->messageWindow;
  std::strcpy(w.szName, "\x83\x41\x83\x4c");  // アキ
  std::strcpy(w.szVoice, "VO07_1");
  std::strcpy(w.szText, "<c#FF0000>\x8a\xbf\x8e\x9a</c>!");
  // The voice and text ids are real ones but go unused: name 0 alone selects the window's line.
  EXPECT_EQ(Call("favadd", {0xFFFFFFFFu, 0, Id("t_b"), Id("t_c")}), 0);
  const FavouriteRecord& r = Favourites.Record[0];
  EXPECT_EQ(Field(r.szFavName, kFavouriteNameBytes), "\x83\x41\x83\x4c");
  EXPECT_EQ(Field(r.szFavVoice, kFavouriteVoiceBytes), "VO07_1");
  EXPECT_EQ(Field(r.szFavText, kFavouriteTextBytes), "\x8a\xbf\x8e\x9a!");
  EXPECT_TRUE(Logged("favadd [-1][\x83\x41\x83\x4c][VO07_1][<c#FF0000>", 10));
}

TEST_F(FavouriteTest, FavgetOverKindsAndDestinations) {
  Open();
  Add("t_a", "t_v", "t_hello", 12);
  // The flag comes back sign-extended from its low byte, so 0xFF reads as -1 in the cases below.
  Call("favsetflag", {0, 0xFF});
  ExpectError("string型以外の型を指定しました");
  ExpectError("favget error [0][5]");
  // An accepted string slot, a string reference whose slot number is refused, and a plain word
  // without the string bit. A refused slot still lets the result reach r1, while a plain word with
  // kind 2, 4 or 5 leaves r1 untouched.
  const uint32_t slot = kStringRefBit | 3, slot16 = kStringRefBit | 16, plain = 5;
  const struct {
    int kind;
    uint32_t dest;
    int32_t result;
    const char* slotText;  // slot 3 after the call; nullptr: not checked
    const char* line;
  } cases[] = {
      {0, slot, 12, "", "favget 0 num [12]"},
      {1, slot, -1, "", "favget 0 flag [-1]"},
      {2, slot, 1, "A", "favget 0 name [A]"},
      {3, slot, 1, "V001", "favget 0 voice [V001]"},
      {4, slot, 1, "hello", "favget 0 text [hello]"},
      {5, slot, -1, "", "favget error [0][5]"},
      {0, slot16, 12, "keep", "favget : string型以外の型を指定しました。"},
      {2, slot16, 1, "keep", "favget : string型以外の型を指定しました。"},
      {5, slot16, -1, "keep", "favget error [0][5]"},
      {0, plain, 12, "keep", "favget 0 num [12]"},
      {1, plain, -1, "keep", "favget 0 flag [-1]"},
      {2, plain, kUntouched, "keep", "favget[0] : string型以外の型を指定しました。"},
      {4, plain, kUntouched, "keep", "favget[0] : string型以外の型を指定しました。"},
      {5, plain, kUntouched, "keep", "favget[0] : string型以外の型を指定しました。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " dest " << std::hex << c.dest);
    // The marker tells a slot that favget cleared, as kinds 0, 1 and 5 do with an accepted slot,
    // from one it did not write.
    std::strcpy(ctx()->stringVariables.szSlots[3], "keep");
    ClearLogs();
    EXPECT_EQ(Call("favget", {0, static_cast<uint32_t>(c.kind), c.dest}), c.result);
    EXPECT_EQ(SlotText(3), c.slotText);
    EXPECT_TRUE(Logged(c.line)) << c.line;
  }
  ExpectError("favget error [1]");
  EXPECT_EQ(Call("favget", {1, 0, plain}), -1);
  // This -1 is the stored flag, not a failure: an index outside the store gives 0, as the next
  // call shows.
  EXPECT_EQ(Call("favgetflag", {0}), -1);
  ExpectError("favgetflag [3]: 削除出来ませんでした。");
  EXPECT_EQ(Call("favgetflag", {3}), 0);
  ExpectError("favsetflag [1, 2]: 削除出来ませんでした。");
  EXPECT_EQ(Call("favsetflag", {1, 2}), 0);
}

TEST_F(FavouriteTest, MemoWordsAndTheirRange) {
  // 4095 is the last memo word; 4096 and -1 are the nearest indices outside the range, and both
  // are refused with 0.
  Call("favsetmem", {4095, 77});
  EXPECT_EQ(Call("favgetmem", {4095}), 77);
  ExpectError("favsetmem : 範囲オーバーです[4096]");
  EXPECT_EQ(Call("favsetmem", {4096, 1}), 0);
  ExpectError("favgetmem : 範囲オーバーです[-1]");
  EXPECT_EQ(Call("favgetmem", {0xFFFFFFFFu}), 0);
}

TEST_F(FavouriteTest, DeleteSwapSaveAndReloadClosesTheGap) {
  Open();
  Add("t_a", "t_v", "t_hello");
  Add("t_b", "t_v", "t_hello");
  Add("t_c", "t_v", "t_hello");
  EXPECT_EQ(Call("favdel", {1}), 1);
  // The result is a place in the store, not a favourite's number: the record at index 1 now holds
  // -1 and is the first to match.
  EXPECT_EQ(Call("favsearchno", {0xFFFFFFFFu}), 1);  // the first deleted one
  EXPECT_TRUE(Logged("favsearchno [-1,$d]", 10));
  ExpectError("favdel : 削除出来ませんでした。");
  EXPECT_EQ(Call("favdel", {3}), 0);
  ExpectError("favswap [0][9] : 入替え出来ませんでした。");
  EXPECT_EQ(Call("favswap", {0, 9}), 0);
  EXPECT_EQ(Call("favsave"), 1);
  // The deleted record gets no row, while A and C keep numbers 0 and 2. The reload closes the gap
  // between the records but leaves the one in the numbering.
  EXPECT_EQ(FileText(save_ + "/fav.csv"),
            "000000,0,\"A\",\"V001\",\"hello\"\r\n"
            "000002,0,\"C\",\"V001\",\"hello\"\r\n");
  EXPECT_EQ(Call("favload"), 2);
  EXPECT_EQ(Favourites.nFavCount, 2);
  EXPECT_EQ(Favourites.Record[1].nFavNo, 2);
  EXPECT_EQ(Field(Favourites.Record[1].szFavName, kFavouriteNameBytes), "C");
  EXPECT_EQ(Call("favswap", {0, 1}), 1);
  EXPECT_EQ(Favourites.Record[0].nFavNo, 2);
  ExpectError("favsearchno not found [7]");
  EXPECT_EQ(Call("favsearchno", {7}), -1);
}

TEST_F(FavouriteTest, TheExactFileOfOneRecord) {
  Open();
  Add("t_a", "t_v", "t_hello", 12);
  Call("favsetflag", {0, 1});
  EXPECT_EQ(Call("favsave"), 1);
  EXPECT_TRUE(Logged("favsave [fav.csv]", 10));
  EXPECT_EQ(FileText(save_ + "/fav.csv"), "000012,1,\"A\",\"V001\",\"hello\"\r\n");
  // Clearing the record first shows that the values checked below came from the file.
  Favourites.Record[0] = {};
  EXPECT_EQ(Call("favload"), 1);
  EXPECT_EQ(Favourites.Record[0].nFavNo, 12);
  EXPECT_EQ(Favourites.Record[0].bFavFlag, 1);
  EXPECT_EQ(Field(Favourites.Record[0].szFavText, kFavouriteTextBytes), "hello");
}

}  // namespace
}  // namespace favourite_test
