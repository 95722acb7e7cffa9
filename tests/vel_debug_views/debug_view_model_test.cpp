// The debug views' contents without a window: word rows, the log rings, scrolling and the
// state word.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "vel/ui/debug_view_model.h"

namespace {

using namespace vel::ui;

// Each row is the index right-aligned in 5 columns, two spaces, the word as 8 upper-case hex
// digits, two spaces, then the signed decimal right-aligned in 11. INT32_MIN, with its sign, fills
// those 11 columns exactly, so no 32-bit value breaks the alignment.
TEST(DebugViewRows, OneRowPerWordWithIndexHexAndSignedDecimal) {
  struct Case {
    int index;
    int32_t value;
    const char* row;
  } cases[] = {
      {0, 0, "    0  00000000            0"},
      {12, 255, "   12  000000FF          255"},
      {7, -1, "    7  FFFFFFFF           -1"},
      {1023, INT32_MIN, " 1023  80000000  -2147483648"},
      {3, INT32_MAX, "    3  7FFFFFFF   2147483647"},
  };
  for (const Case& c : cases) EXPECT_EQ(DebugWordRow(c.index, c.value), c.row) << c.value;
}

// The rows take the address of the pointer, not the pointer, so both a changed word and a
// redirected pointer show without attaching the data again.
TEST(DebugViewRows, WordsAreReadThroughThePointerAtEachCall) {
  int32_t first[4] = {1, -2, 3, -4};
  int32_t second[4] = {40, 50, 60, 70};
  void* p = first;
  // The arguments after the pointer are the word count, the first row and the number of rows: from
  // row 1, two rows give words 1 and 2.
  std::vector<std::string> rows = DebugWordRows(&p, 4, 1, 2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], DebugWordRow(1, -2));
  EXPECT_EQ(rows[1], DebugWordRow(2, 3));
  // The engine points it elsewhere, or writes the words: the next read shows it.
  first[1] = 99;
  EXPECT_EQ(DebugWordRows(&p, 4, 1, 1)[0], DebugWordRow(1, 99));
  p = second;
  EXPECT_EQ(DebugWordRows(&p, 4, 0, 1)[0], DebugWordRow(0, 40));
  // Never past the words given, whatever the window of rows asks.
  rows = DebugWordRows(&p, 4, 2, 10);
  // Ten rows are asked from row 2, but only words 2 and 3 remain. A start past the end, such as 9
  // of 4, gives no rows and no message line.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], DebugWordRow(3, 70));
  EXPECT_TRUE(DebugWordRows(&p, 4, 9, 3).empty());
}

// A missing pointer address and a count of zero both read as nothing attached, even when the
// pointer itself is valid. An attached pointer that is null at the time of the read gets its own
// message.
TEST(DebugViewRows, NothingToReadIsOneLineSayingSo) {
  void* null = nullptr;
  int32_t w = 5;
  void* p = &w;
  EXPECT_EQ(DebugWordRows(nullptr, 16, 0, 8), std::vector<std::string>{"no data attached"});
  EXPECT_EQ(DebugWordRows(&p, 0, 0, 8), std::vector<std::string>{"no data attached"});
  EXPECT_EQ(DebugWordRows(&null, 16, 0, 8), std::vector<std::string>{"null pointer"});
}

TEST(DebugViewRows, TheFrameLineReadsBothWordsNow) {
  int32_t x = 12, t = -3;
  EXPECT_EQ(DebugFrameLine(&x, &t), "X = 12  T = -3");
  x = 13;
  EXPECT_EQ(DebugFrameLine(&x, &t), "X = 13  T = -3");
  // A null address puts a dash in its own place only; the other word is still read.
  EXPECT_EQ(DebugFrameLine(nullptr, &t), "X = -  T = -3");
}

// The largest offset is total minus visible, so 95 of 100 rows with 20 visible becomes 80. When
// all rows fit the offset is 0, and with no visible rows 7 of 10 stays 7.
TEST(DebugViewScroll, StaysWhereAWholeWindowOfRowsShows) {
  struct Case {
    int offset, total, visible, want;
  } cases[] = {
      {0, 100, 20, 0}, {50, 100, 20, 50}, {95, 100, 20, 80}, {-4, 100, 20, 0},
      {5, 10, 20, 0},  {3, 0, 20, 0},     {7, 10, 0, 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DebugScrollClamp(c.offset, c.total, c.visible), c.want) << c.offset << " " << c.total << " " << c.visible;
}

// Level 10 alone counts as trace; its neighbours 9 and 11 pin both edges.
TEST(DebugViewLog, TraceLinesGoToHistoryAndTheRestToOutput) {
  for (int level : {0, 1, 9, 11, 16, 20}) EXPECT_EQ(DebugSourceOfLevel(level), kDebugSourceOutput) << level;
  EXPECT_EQ(DebugSourceOfLevel(10), kDebugSourceTrace);
  EXPECT_EQ(DebugSourceOfView(10), kDebugSourceTrace);
  EXPECT_EQ(DebugSourceOfView(16), kDebugSourceOutput);
}

TEST(DebugViewLog, TheRingKeepsTheNewestLines) {
  DebugLineRing ring;
  for (int i = 0; i < 520; ++i) ring.Push(("line " + std::to_string(i)).c_str());
  EXPECT_EQ(ring.Size(), kDebugRingLines);
  // The serial counts every push, including lines the ring has since dropped, so it goes on rising
  // after the size stops.
  EXPECT_EQ(ring.Serial(), 520u);
  // Tail takes how many lines to skip back from the newest and how many to return, and gives them
  // oldest first.
  std::vector<std::string> tail = ring.Tail(0, 3);
  EXPECT_EQ(tail, (std::vector<std::string>{"line 517", "line 518", "line 519"}));
  tail = ring.Tail(2, 2);  // scrolled back two lines
  EXPECT_EQ(tail, (std::vector<std::string>{"line 516", "line 517"}));
  tail = ring.Tail(498, 5);  // near the oldest: fewer lines, never before it
  EXPECT_EQ(tail, (std::vector<std::string>{"line 20", "line 21"}));
  EXPECT_TRUE(ring.Tail(600, 5).empty());
}

TEST(DebugViewLog, LinesAreMadeSafeToDraw) {
  DebugLineRing ring(4);
  // Tab, newline and DEL each become one space, and a null line is stored as an empty one rather
  // than skipped.
  ring.Push("a\tb\nc\x7f");
  ring.Push(nullptr);
  // A long line is cut on a whole character: a lead byte never stands alone at the end.
  std::string long_line(kDebugLineMaxBytes - 1, 'x');
  // The lead byte lands on the last byte allowed and its trail byte just past it, so both go and
  // one byte of the limit stays unused. A hex escape takes in every hex digit after it, so the
  // text following it must not start with one.
  long_line += "\x88\xa0tail";  // a two-byte character across the limit
  ring.Push(long_line.c_str());
  std::vector<std::string> lines = ring.Tail(0, 3);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "a b c ");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], std::string(kDebugLineMaxBytes - 1, 'x'));
}

TEST(DebugViewLog, TheRingTakesLinesFromManyThreads) {
  DebugLineRing ring(100);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        ring.Push("a line from a worker");
        // The result is dropped on purpose: the call is there to read the ring while other threads
        // push.
        if (i % 100 == 0) ring.Tail(0, 10);
      }
    });
  // All pushes must be over before the totals are checked: 4 threads of 2000 lines make a serial
  // of 8000, while the size stays at the capacity of 100.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(ring.Size(), 100u);
  EXPECT_EQ(ring.Serial(), 8000u);
}

TEST(DebugViewTable, WithoutViewsTheStateIsTheStoredWord) {
  DebugViewTable t;
  EXPECT_EQ(t.State(), 0);
  t.SetState(0x55);
  EXPECT_EQ(t.State(), 0x55);
  t.SetState(-1);
  EXPECT_EQ(t.State(), -1);
}

TEST(DebugViewTable, StateBitsAreTheViewsShown) {
  DebugViewTable t;
  ASSERT_TRUE(t.Create(10, "History", kDebugViewText));
  ASSERT_TRUE(t.Create(13, "Temp", kDebugViewWords));
  ASSERT_TRUE(t.Create(16, "output", kDebugViewText));
  // A view's bit is its id minus 10, so views 10, 13 and 16 give 0x1, 0x8 and 0x40.
  EXPECT_EQ(t.State(), 0x1 | 0x8 | 0x40) << "views start shown";
  // Setting the state also hides each view whose bit is absent, here 10 and 16.
  t.SetState(0x8 | 0x2);  // bit 1 has no view: nothing to show
  EXPECT_EQ(t.State(), 0x8);
  t.SetShown(13, false);  // its window was closed
  EXPECT_EQ(t.State(), 0);
  t.SetState(0x41);
  EXPECT_EQ(t.State(), 0x41);
  std::vector<DebugViewInfo> v = t.Views();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_TRUE(v[0].shown);
  EXPECT_FALSE(v[1].shown);
  EXPECT_TRUE(v[2].shown);
  // With the views gone, the state reads as the stored word again.
  t.Clear();
  EXPECT_TRUE(t.Empty());
  EXPECT_EQ(t.State(), 0x41) << "the word set last stays";
}

// Ids run from 10 to 41, one for each bit of a 32-bit state; 9 and 42 lie just outside. A refused
// call leaves the table empty.
TEST(DebugViewTable, CreatesAndDataByIdWithinRange) {
  DebugViewTable t;
  EXPECT_FALSE(t.Create(9, "low", kDebugViewText));
  EXPECT_FALSE(t.Create(42, "high", kDebugViewText));
  EXPECT_FALSE(t.Create(11, "kind", 2));
  EXPECT_FALSE(t.SetData(8, nullptr, 4));
  EXPECT_TRUE(t.Empty());
  int32_t words[4] = {};
  void* p = words;
  // Data may come before the view.
  EXPECT_TRUE(t.SetData(41, &p, 4));
  EXPECT_TRUE(t.Create(41, "last", kDebugViewWords));
  EXPECT_TRUE(t.Create(11, "first", kDebugViewWords));
  EXPECT_TRUE(t.Create(11, "again", kDebugViewWords));  // replaces, never doubles
  std::vector<DebugViewInfo> v = t.Views();
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].id, 11);
  EXPECT_EQ(v[0].title, "again");
  EXPECT_EQ(v[0].data, nullptr);
  EXPECT_EQ(v[1].id, 41);
  EXPECT_EQ(v[1].data, &p);
  EXPECT_EQ(v[1].words, 4);
  // View 41 holds bit 31, which makes the signed state negative, so it is compared as unsigned;
  // view 11 adds 0x2.
  EXPECT_EQ(static_cast<uint32_t>(t.State()), 0x80000002u);
  EXPECT_FALSE(t.HasTextView());
}

}  // namespace
