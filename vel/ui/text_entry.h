// The text-entry core: committed CP932 text with a caret, an input method's composition, and
// the commit path from UTF-8. No drawing and no sound here, so single-line fields and
// multi-line dialogs share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vel::ui {

struct TextEntry {
  std::string text;             // committed, CP932
  size_t caret = 0;             // byte offset, always on a character boundary
  size_t max_bytes = 259;
  bool full_width = false;      // widen ASCII, space and half-width katakana on commit
  bool multi_line = false;      // '\n' may be committed
  std::vector<uint32_t> comp;   // the composition, code points
  int comp_cursor = 0;          // characters into comp
  int target_start = 0, target_length = 0;
};

struct CommitReport {
  int inserted = 0;  // characters
  int dropped = 0;   // not in CP932, control characters, or past the limit
};

// Code points of UTF-8 text; invalid sequences are skipped.
std::vector<uint32_t> Utf8Decode(std::string_view utf8);
// The full-width form the box's input mode asks for (ｶﾞ joined into ガ).
std::vector<uint32_t> WidenForInput(const std::vector<uint32_t>& cps);

void EntrySetText(TextEntry& e, std::string_view cp932);
CommitReport EntryCommit(TextEntry& e, std::string_view utf8);
// An empty text ends the composition. start and length are characters of it.
void EntrySetComposition(TextEntry& e, std::string_view utf8, int start, int length);
void EntryClearComposition(TextEntry& e);
// One of VEL_FIELD_KEY_*; false when the key changed nothing.
bool EntryKey(TextEntry& e, int key);
// Byte offsets of each character start in a CP932 text (a lone lead byte at the end counts).
std::vector<size_t> Cp932CharStarts(std::string_view cp932);

}  // namespace vel::ui
