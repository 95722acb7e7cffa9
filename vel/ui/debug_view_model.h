// The debug views' contents, apart from any window: which views exist and are shown, the rows
// of a word view, the bounded rings of log lines the text views show, and scrolling.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace vel::ui {

// View ids run from 10; view id - 10 is its bit in the state word.
constexpr int kDebugViewFirstId = 10;
constexpr int kDebugViewLastId = kDebugViewFirstId + 31;
enum : int { kDebugViewText = 1, kDebugViewWords = 3 };
// The History view (id 10) shows the script's trace, level-10 lines; other text views the rest.
constexpr int kDebugViewHistoryId = 10;
constexpr int kDebugTraceLevel = 10;
enum DebugLineSource : int { kDebugSourceTrace = 0, kDebugSourceOutput = 1 };
constexpr size_t kDebugRingLines = 500;
constexpr size_t kDebugLineMaxBytes = 400;

DebugLineSource DebugSourceOfLevel(int level);
DebugLineSource DebugSourceOfView(int id);

// One row of a word view: index, hex, signed decimal.
std::string DebugWordRow(int index, int32_t value);
// Rows first .. first + count - 1 of the `words` words *address_of_pointer points at, read now;
// one line saying so when there is nothing to read.
std::vector<std::string> DebugWordRows(void* const* address_of_pointer, int words, int first, int count);
// The script stack's frame and top, read now: "X = 5  T = 2" ("-" for an address not given).
std::string DebugFrameLine(const void* x, const void* t);

// The first row shown for a scroll position: `top` rows down (word views) or `back` rows up
// from the newest (text views), kept where a whole window of rows still shows.
int DebugScrollClamp(int offset, int total, int visible);

// A bounded ring of log lines, oldest dropped first; any thread.
class DebugLineRing {
 public:
  explicit DebugLineRing(size_t capacity = kDebugRingLines) : capacity_(capacity) {}
  // Control characters become spaces; a long line is cut on a whole CP932 character.
  void Push(const char* line);
  size_t Size() const;
  // Up to `count` lines ending `back` lines before the newest, oldest first.
  std::vector<std::string> Tail(size_t back, size_t count) const;
  uint64_t Serial() const;  // counts every push
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> lines_;
  size_t capacity_;
  uint64_t serial_ = 0;
};

struct DebugViewInfo {
  int id = 0;
  int kind = 0;
  std::string title;  // CP932
  bool shown = true;
  void* const* data = nullptr;  // address of the pointer to the words
  int words = 0;
};

// The views created, their data and the state word; any thread.
class DebugViewTable {
 public:
  // False for an id or kind no view can have. A second create of an id replaces its title and
  // kind. Views start shown.
  bool Create(int id, const char* title, int kind);
  // Attaches words to a view id, created yet or not. False for an id out of range.
  bool SetData(int id, void* address_of_pointer, int words);
  // The script stack's frame (X) and top (T) words, read at each draw.
  void SetFrameX(const void* x);
  void SetFrameT(const void* t);
  void FrameWords(const void** x, const void** t) const;
  // Bit n = view 10 + n shown; with no views, the word last set.
  int State() const;
  // Shows and hides the views by their bits; the word is kept for when no views exist.
  void SetState(int state);
  void SetShown(int id, bool shown);
  bool Empty() const;
  bool HasTextView() const;
  std::vector<DebugViewInfo> Views() const;
  uint64_t Serial() const;  // counts every change of views, data or visibility
  void Clear();  // views and data; the stored word stays

 private:
  struct Data {
    void* const* address = nullptr;
    int words = 0;
  };
  mutable std::mutex mutex_;
  std::vector<DebugViewInfo> views_;
  Data data_[32];
  const void* x_ = nullptr;
  const void* t_ = nullptr;
  int stored_ = 0;
  uint64_t serial_ = 0;
};

}  // namespace vel::ui
