/*
 * Walks CP932 names from the front, one whole character at a time, because a byte's role depends
 * on the bytes before it. NameKey builds on NameSplit and NameFold, so relative names that differ
 * in slash direction, ASCII case or "." parts share one key.
 */
#include "vel/file/file_name.h"

#include "platform/cp932.h"

namespace vel::file {
namespace {

// Length of the character at s[i]: 2 for a lead byte with a byte after it, else 1.
size_t CharLen(std::string_view s, size_t i) {
  // A lead byte at the very end counts as 1, so stepping by the result cannot pass the end of the
  // name.
  return platform::Cp932IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool NameSplit(std::string_view s, std::vector<std::string>* parts) {
  parts->clear();
  bool absolute = !s.empty() && IsSeparator(s[0]);
  std::string cur;
  auto flush = [&] {
    if (!cur.empty() && cur != ".") parts->push_back(cur);
    cur.clear();
  };
  for (size_t i = 0; i < s.size();) {
    size_t n = CharLen(s, i);
    if (n == 1 && IsSeparator(s[i])) flush();
    else cur.append(s.substr(i, n));
    i += n;
  }
  flush();
  return absolute;
}

std::string NameFold(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size();) {
    size_t n = CharLen(out, i);
    if (n == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 'a' + 'A');
    i += n;
  }
  return out;
}

// The absolute flag is dropped and ".." stays an ordinary part: "Data\.\a/../b.txt" gives
// "DATA/A/../B.TXT".
std::string NameKey(std::string_view s) {
  std::vector<std::string> parts;
  NameSplit(s, &parts);
  std::string key;
  for (const std::string& p : parts) {
    if (!key.empty()) key.push_back('/');
    key += NameFold(p);
  }
  return key;
}

bool NameHasSeparator(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t n = CharLen(s, i);
    if (n == 1 && IsSeparator(s[i])) return true;
    i += n;
  }
  return false;
}

// Judging the last byte alone would mistake the trail byte in 0x83 0x5C for a separator.
bool NameEndsWithSeparator(std::string_view s) {
  bool last_is_separator = false;
  for (size_t i = 0; i < s.size();) {
    size_t n = CharLen(s, i);
    last_is_separator = n == 1 && IsSeparator(s[i]);
    i += n;
  }
  return last_is_separator;
}

}  // namespace vel::file
