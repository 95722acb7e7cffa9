/*
 * Formats and stores what the debug views show, without touching any window. Log lines are cleaned
 * and kept in bounded rings, while a table holds the views, their visibility and the addresses of
 * the words they display. Both sit behind their own mutex and raise a serial number on change,
 * which the window code polls on the table to learn when to redraw. The table stores addresses,
 * not values: the row and frame formatters read through them later and take no lock, so the caller
 * must keep that memory readable and unwritten meanwhile.
 */
#include "vel/ui/debug_view_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/cp932.h"

namespace vel::ui {

DebugLineSource DebugSourceOfLevel(int level) { return level == kDebugTraceLevel ? kDebugSourceTrace : kDebugSourceOutput; }
DebugLineSource DebugSourceOfView(int id) { return id == kDebugViewHistoryId ? kDebugSourceTrace : kDebugSourceOutput; }

std::string DebugWordRow(int index, int32_t value) {
  char buf[64];
  // Eleven columns fit the longest value, -2147483648, sign included.
  std::snprintf(buf, sizeof buf, "%5d  %08X  %11d", index, static_cast<uint32_t>(value), value);
  return buf;
}

std::vector<std::string> DebugWordRows(void* const* address_of_pointer, int words, int first, int count) {
  if (address_of_pointer == nullptr || words <= 0) return {"no data attached"};
  // Read through the pointer now: the engine may point it elsewhere.
  const int32_t* p = static_cast<const int32_t*>(*address_of_pointer);
  if (p == nullptr) return {"null pointer"};
  std::vector<std::string> rows;
  first = std::max(0, first);
  // A count of 0 or less means all rows from `first`. With 10 words, first 8 and count 5, rows 8
  // and 9 come back; a `first` past the end gives none.
  const int end = count > 0 ? std::min(words, first + count) : words;
  for (int i = first; i < end; ++i) {
    int32_t v;
    std::memcpy(&v, p + i, sizeof v);  // the table need not be aligned for int32_t
    rows.push_back(DebugWordRow(i, v));
  }
  return rows;
}

std::string DebugFrameLine(const void* x, const void* t) {
  auto word = [](const void* a) {
    if (a == nullptr) return std::string("-");
    int32_t v;
    std::memcpy(&v, a, sizeof v);
    return std::to_string(v);
  };
  return "X = " + word(x) + "  T = " + word(t);
}

int DebugScrollClamp(int offset, int total, int visible) {
  // With 100 rows and 20 visible the largest offset is 80, so 95 becomes 80. When all rows fit it
  // is 0.
  const int most = std::max(0, total - std::max(0, visible));
  return std::clamp(offset, 0, most);
}

// The line is cleaned before the lock is taken, so other threads wait only for the append. A null
// line adds an empty row.
void DebugLineRing::Push(const char* line) {
  std::string s;
  const size_t n = line ? std::strlen(line) : 0;
  s.reserve(std::min(n, kDebugLineMaxBytes));
  for (size_t i = 0; i < n;) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    // A lead byte that ends the string has no partner and counts as one byte.
    const size_t w = platform::Cp932IsLeadByte(c) && i + 1 < n ? 2 : 1;
    // With 399 bytes kept, a two-byte character stops the copy there instead of being split.
    if (s.size() + w > kDebugLineMaxBytes) break;
    if (w == 1)
      s += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
    else
      s.append(line + i, 2);
    i += w;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.push_back(std::move(s));
  while (lines_.size() > capacity_) lines_.pop_front();
  ++serial_;
}

size_t DebugLineRing::Size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lines_.size();
}

std::vector<std::string> DebugLineRing::Tail(size_t back, size_t count) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t end = lines_.size() - std::min(back, lines_.size());
  const size_t begin = end - std::min(count, end);
  return std::vector<std::string>(lines_.begin() + begin, lines_.begin() + end);
}

uint64_t DebugLineRing::Serial() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return serial_;
}

void DebugLineRing::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  lines_.clear();
  // Raised, not reset, so that clearing also shows up as a change.
  ++serial_;
}

namespace {
bool IdValid(int id) { return id >= kDebugViewFirstId && id <= kDebugViewLastId; }
// Needs a valid id, or the shift leaves the 32 bits. Id 12 gives bit 2, value 4.
uint32_t BitOf(int id) { return 1u << (id - kDebugViewFirstId); }
}  // namespace

bool DebugViewTable::Create(int id, const char* title, int kind) {
  if (!IdValid(id) || (kind != kDebugViewText && kind != kDebugViewWords)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // An existing view keeps its shown flag when created again.
  auto it = std::find_if(views_.begin(), views_.end(), [&](const DebugViewInfo& v) { return v.id == id; });
  if (it == views_.end()) {
    views_.push_back(DebugViewInfo{});
    it = views_.end() - 1;
    it->id = id;
  }
  it->kind = kind;
  it->title = title ? title : "";
  // Keeps Views() in id order; `it` no longer points at this view afterwards.
  std::sort(views_.begin(), views_.end(), [](const DebugViewInfo& a, const DebugViewInfo& b) { return a.id < b.id; });
  ++serial_;
  return true;
}

bool DebugViewTable::SetData(int id, void* address_of_pointer, int words) {
  if (!IdValid(id)) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // Kept by id apart from views_, so data may arrive before the view is created; Views() joins the
  // two.
  data_[id - kDebugViewFirstId] = Data{static_cast<void* const*>(address_of_pointer), std::max(0, words)};
  ++serial_;
  return true;
}

void DebugViewTable::SetFrameX(const void* x) {
  std::lock_guard<std::mutex> lock(mutex_);
  x_ = x;
  ++serial_;
}

void DebugViewTable::SetFrameT(const void* t) {
  std::lock_guard<std::mutex> lock(mutex_);
  t_ = t;
  ++serial_;
}

void DebugViewTable::FrameWords(const void** x, const void** t) const {
  std::lock_guard<std::mutex> lock(mutex_);
  *x = x_;
  *t = t_;
}

int DebugViewTable::State() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // With views 10 and 12 shown the result is 1 + 4 = 5.
  if (views_.empty()) return stored_;
  uint32_t bits = 0;
  for (const DebugViewInfo& v : views_)
    if (v.shown) bits |= BitOf(v.id);
  return static_cast<int>(bits);
}

void DebugViewTable::SetState(int state) {
  std::lock_guard<std::mutex> lock(mutex_);
  stored_ = state;
  for (DebugViewInfo& v : views_) v.shown = (static_cast<uint32_t>(state) & BitOf(v.id)) != 0;
  ++serial_;
}

void DebugViewTable::SetShown(int id, bool shown) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (DebugViewInfo& v : views_)
    if (v.id == id && v.shown != shown) {
      v.shown = shown;
      ++serial_;
    }
}

bool DebugViewTable::Empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return views_.empty();
}

bool DebugViewTable::HasTextView() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(views_.begin(), views_.end(), [](const DebugViewInfo& v) { return v.kind == kDebugViewText; });
}

std::vector<DebugViewInfo> DebugViewTable::Views() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<DebugViewInfo> out = views_;
  for (DebugViewInfo& v : out) {
    v.data = data_[v.id - kDebugViewFirstId].address;
    v.words = data_[v.id - kDebugViewFirstId].words;
  }
  return out;
}

uint64_t DebugViewTable::Serial() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return serial_;
}

void DebugViewTable::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  views_.clear();
  for (Data& d : data_) d = Data{};
  x_ = t_ = nullptr;
  ++serial_;
}

}  // namespace vel::ui
