/*
 * Looks up and changes ini values, with two separate readers. IniReadString and IniLookup split
 * the text into lines and parse each with SectionName and KeyValue; IniWriteString uses the same
 * parsing, so it finds keys by the same rules, and then joins the lines again. IniScriptScan
 * shares none of that parsing: it walks the raw bytes with its own looser matching, so the two
 * readers can give different answers for the same text. Both readers cut their output with
 * Cp932IsLeadByte, so that a two-byte character stays whole.
 */
#include "platform/ini.h"

#include <cstring>
#include <vector>

#include "platform/cp932.h"
#include "platform/file_io.h"

namespace platform {

namespace {

constexpr size_t kMaxIniFile = 16 * 1024 * 1024;

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Folds only ASCII letters, independent of the locale; bytes of 0x80 and above must match exactly.
bool SameName(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

struct Line {
  std::string text;  // without the line end
  std::string end;   // "\r\n", "\n" or "" (last line)
};

// Joining text and end of all lines gives back the input byte for byte, which IniWriteString
// relies on to keep untouched lines as they were. A final line end adds no empty line after it.
std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    Line l;
    if (nl == std::string::npos) {
      l.text = text.substr(pos);
      pos = text.size();
    } else {
      l.text = text.substr(pos, nl - pos);
      l.end = "\n";
      pos = nl + 1;
    }
    if (!l.text.empty() && l.text.back() == '\r') {
      l.text.pop_back();
      l.end = "\r" + l.end;
    }
    lines.push_back(l);
  }
  return lines;
}

// "[name]" -> name (trimmed); false for other lines.
bool SectionName(const std::string& line, std::string* name) {
  std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  // "[ Main ] x" gives "Main": what follows the bracket is ignored. Without a ']' the rest of the
  // line is the name.
  size_t close = t.find(']');
  *name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

bool KeyValue(const std::string& line, std::string* key, std::string* value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';') return false;
  // The first '=' splits the line, so a value may contain more of them: "a=b=c" has the value
  // "b=c".
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  *key = Trim(t.substr(0, eq));
  std::string v = Trim(t.substr(eq + 1));
  // Blanks were trimmed before the quotes come off, so blanks inside the quotes survive. The size
  // test keeps a lone quote from counting as a pair.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  *value = v;
  return true;
}

}  // namespace

std::string IniLookup(const std::string& text, const char* section, const char* key, bool* found) {
  *found = false;
  bool in_section = false;
  for (const Line& l : SplitLines(text)) {
    std::string name, k, v;
    if (SectionName(l.text, &name)) {
      // Each header sets this anew, so when a section appears twice and the first lacks the key,
      // the second is searched too.
      in_section = SameName(name, section);
      continue;
    }
    if (in_section && KeyValue(l.text, &k, &v) && SameName(k, key)) {
      *found = true;
      return v;
    }
  }
  return std::string();
}

size_t IniReadString(const std::string& path, const char* section, const char* key, const char* def,
                     char* out, size_t cap) {
  if (cap == 0) return 0;
  std::vector<uint8_t> bytes;
  std::string value = def ? def : "";
  bool found = false;
  if (FileReadAll(path, &bytes, kMaxIniFile)) {
    std::string v = IniLookup(std::string(bytes.begin(), bytes.end()), section, key, &found);
    if (found) value = v;
  }
  // Cut at cap - 1 bytes without leaving half a two-byte character.
  size_t n = 0;
  while (n < value.size()) {
    size_t w = Cp932IsLeadByte(static_cast<unsigned char>(value[n])) ? 2 : 1;
    // With cap 4 and a value of one ASCII byte and two two-byte characters, n goes 1, 3 and stops,
    // as 5 exceeds 3. A lead byte at the value's very end is dropped.
    if (n + w > cap - 1 || n + w > value.size()) break;
    n += w;
  }
  std::memcpy(out, value.data(), n);
  out[n] = 0;
  return n;
}

namespace {

// Takes "\r\n", "\r" or "\n" as one line end and returns the start of the next line, or n when
// there is none.
size_t NextLine(const uint8_t* b, size_t n, size_t p) {
  while (p < n && b[p] != '\r' && b[p] != '\n') ++p;
  if (p < n && b[p] == '\r') ++p;
  if (p < n && b[p] == '\n') ++p;
  return p;
}

bool Contains(const uint8_t* hay, size_t hay_len, const char* needle, size_t needle_len) {
  if (needle_len == 0) return true;
  for (size_t i = 0; i + needle_len <= hay_len; ++i)
    if (std::memcmp(hay + i, needle, needle_len) == 0) return true;
  return false;
}

}  // namespace

int IniScriptScan(const void* bytes, size_t size, const char* section, const char* key, char* out, size_t cap,
                  bool* found) {
  const uint8_t* b = static_cast<const uint8_t*>(bytes);
  if (found) *found = false;
  const std::string header = std::string("[") + section + "]";
  size_t p = 0;
  bool in_section = false;
  while (p < size) {
    if (b[p] == ';') {
      p = NextLine(b, size, p);
    } else if (b[p] == '[') {
      // The header must match from this '[' on. After a mismatch the whole line is skipped, so a
      // second '[' on it is not tried.
      const bool same = p + header.size() <= size && std::memcmp(b + p, header.data(), header.size()) == 0;
      p = NextLine(b, size, p);
      if (same) {
        in_section = true;
        break;
      }
    } else {
      ++p;
    }
  }
  if (!in_section) return 0;
  const size_t key_len = std::strlen(key);
  while (p < size) {
    const uint8_t c = b[p];
    if (c == '\n' || c == '\r' || c == ';') {
      p = NextLine(b, size, p);
      continue;
    }
    // Only a '[' at the start of a token ends the section; after a leading blank it is part of the
    // token.
    if (c == '[') return 0;
    // The token runs to the next '=' (a line without one runs on into the next lines); a byte
    // of 0x80 or more takes its partner with it. A NUL ends it as the '=' would.
    size_t q = p;
    while (q < size && b[q] != '=' && b[q] != 0) q += (b[q] >= 0x80 && q + 1 < size) ? 2 : 1;
    // No '=' or NUL is left, so the data's end was reached without a key; out stays untouched.
    if (q >= size) return 1;
    const bool hit = Contains(b + p, q - p, key, key_len);
    p = q + 1;
    if (!hit) {
      p = NextLine(b, size, p);
      continue;
    }
    while (p < size && (b[p] == ' ' || b[p] == '\t' || b[p] == '\r' || b[p] == '\v' || b[p] == '\f')) ++p;
    // The blanks skipped above include '\r' but not '\n', so "key=\r\n" stops here as an empty
    // value and out is not written.
    if (p >= size || b[p] == '\n') return 1;
    size_t len = 0;
    while (p + len < size && b[p + len] != '\r' && b[p + len] != '\n' && b[p + len] != 0) ++len;
    // The line end belongs to the value: "name= Bob\r\n" yields the five bytes "Bob\r\n", or
    // "Bob\r" when cap is 5.
    if (p + len < size && b[p + len] == '\r') ++len;
    if (p + len < size && b[p + len] == '\n') ++len;
    if (cap == 0) return 1;
    size_t take = 0;
    while (take < len) {
      const size_t w = Cp932IsLeadByte(b[p + take]) ? 2 : 1;
      if (take + w > cap - 1 || take + w > len) break;
      take += w;
    }
    std::memcpy(out, b + p, take);
    out[take] = 0;
    if (found) *found = true;
    return 1;
  }
  return 1;
}

bool IniWriteString(const std::string& path, const char* section, const char* key, const char* value) {
  std::vector<uint8_t> bytes;
  std::string text;
  if (FileReadAll(path, &bytes, kMaxIniFile)) text.assign(bytes.begin(), bytes.end());
  std::vector<Line> lines = SplitLines(text);
  // New lines copy the first line end found in the file; a file without one gets "\r\n".
  std::string eol = "\r\n";
  for (const Line& l : lines) {
    if (!l.end.empty()) { eol = l.end; break; }
  }
  int section_at = -1, key_at = -1, section_end = -1;
  bool in_section = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name, k, v;
    if (SectionName(lines[i].text, &name)) {
      // Only the first matching section is considered. A key added there is also the one IniLookup
      // meets first.
      if (in_section) { section_end = static_cast<int>(i); break; }
      if (section_at < 0 && SameName(name, section)) {
        in_section = true;
        section_at = static_cast<int>(i);
      }
      continue;
    }
    if (in_section && key_at < 0 && KeyValue(lines[i].text, &k, &v) && SameName(k, key)) key_at = static_cast<int>(i);
  }
  std::string entry = std::string(key) + "=" + value;
  if (key_at >= 0) {
    // The line keeps its own end; its old spacing and quotes are replaced.
    lines[key_at].text = entry;
  } else if (section_at >= 0) {
    int at = section_end >= 0 ? section_end : static_cast<int>(lines.size());
    // Keep the new key next to the section's last entry, before blank separator lines.
    while (at > section_at + 1 && Trim(lines[at - 1].text).empty()) --at;
    // A last line without an end must get one first, or the new entry would be glued onto it.
    if (at > 0 && lines[at - 1].end.empty()) lines[at - 1].end = eol;
    lines.insert(lines.begin() + at, Line{entry, eol});
  } else {
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = eol;
    lines.push_back(Line{std::string("[") + section + "]", eol});
    lines.push_back(Line{entry, eol});
  }
  std::string out;
  for (const Line& l : lines) out += l.text + l.end;
  return AtomicFileWrite(path, out.data(), out.size());
}

}  // namespace platform
