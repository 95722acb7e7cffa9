// The text-entry core (see text_entry.h).
#include "vel/ui/text_entry.h"

#include <algorithm>

#include <vel/ui.h>
#include "platform/cp932.h"

namespace vel::ui {
namespace {

// Keeps an edit buffer of CP932 bytes with a byte-offset caret and feeds it from UTF-8. A commit
// decodes to code points, widens them if the entry asks for it, encodes each to CP932 and inserts
// the result at the caret, while a composition stays apart as code points and never enters the
// text by itself. Steps back and cuts scan from the start of the text, because a CP932 trail byte
// can have the value of a lead byte or of ASCII. Nothing here locks, so callers must serialise
// access to an entry.
std::string Utf8Encode(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// Half-width katakana U+FF61..FF9F to their full-width forms.
constexpr uint16_t kKana[63] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

// The character a voiced mark joins into, 0 when it does not join.
uint32_t Joined(uint32_t half, uint32_t mark) {
  const bool voiced = mark == 0xFF9E, semi = mark == 0xFF9F;
  if (!voiced && !semi) return 0;
  // Read before any range check on half, so the caller must pass 0xFF61..0xFF9F. For 0xFF76 the
  // index is 21, which gives 0x30AB, and a voiced mark makes that 0x30AC.
  const uint32_t full = kKana[half - 0xFF61];
  if (half == 0xFF73 && voiced) return 0x30F4;                           // ｳﾞ
  if (half >= 0xFF76 && half <= 0xFF84 && voiced) return full + 1;       // ｶ..ﾄ
  if (half >= 0xFF8A && half <= 0xFF8E) return full + (voiced ? 1 : 2);  // ﾊ..ﾎ
  return 0;
}

std::string ToCp932(uint32_t cp, bool* ok) {
  if (cp == 0x301C) cp = 0xFF5E;  // both wave dashes are 0x8160
  int replaced = 0;
  std::string out = platform::Utf8ToCp932(Utf8Encode(cp), &replaced);
  *ok = replaced == 0 && !out.empty();
  return out;
}

size_t PrevStart(const TextEntry& e) {
  size_t prev = 0;
  // The last start below the caret wins. Looking at the byte before the caret could not tell a
  // trail byte from a whole character.
  for (size_t s : Cp932CharStarts(e.text)) {
    if (s >= e.caret) break;
    prev = s;
  }
  return prev;
}

size_t NextStart(const TextEntry& e) {
  if (e.caret >= e.text.size()) return e.text.size();
  const size_t width = platform::Cp932IsLeadByte(static_cast<unsigned char>(e.text[e.caret])) ? 2 : 1;
  // The clamp matters for a lone lead byte at the end, whose width of 2 would pass the end of the
  // text.
  return std::min(e.text.size(), e.caret + width);
}

}  // namespace

std::vector<uint32_t> Utf8Decode(std::string_view s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // A stray continuation byte or a sequence cut off by the end of the input costs one byte, and
    // decoding goes on after it.
    if (n < 0 || i + n >= s.size()) {
      ++i;
      continue;
    }
    uint32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
    bool good = true;
    for (int k = 1; good && k <= n; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[i + k]);
      good = (t & 0xC0) == 0x80;
      cp = cp << 6 | (t & 0x3F);
    }
    if (!good) {
      // Only the lead byte is skipped, so the byte that broke the sequence is read afresh: E3 41
      // 42 yields 'A' and 'B'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += n + 1;
  }
  return out;
}

std::vector<uint32_t> WidenForInput(const std::vector<uint32_t>& in) {
  std::vector<uint32_t> out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const uint32_t c = in[i];
    if (c >= 0x21 && c <= 0x7E) {
      out.push_back(c - 0x21 + 0xFF01);
    } else if (c == 0x20) {
      out.push_back(0x3000);
    } else if (c >= 0xFF61 && c <= 0xFF9F) {
      // A joined pair uses up two inputs. A mark that does not join gets its own full-width form
      // on the next round.
      const uint32_t j = i + 1 < in.size() ? Joined(c, in[i + 1]) : 0;
      out.push_back(j ? j : kKana[c - 0xFF61]);
      if (j) ++i;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::vector<size_t> Cp932CharStarts(std::string_view t) {
  std::vector<size_t> out;
  for (size_t i = 0; i < t.size();) {
    out.push_back(i);
    i += platform::Cp932IsLeadByte(static_cast<unsigned char>(t[i])) ? 2 : 1;
  }
  return out;
}

void EntrySetText(TextEntry& e, std::string_view t) {
  t = t.substr(0, std::min(t.size(), t.find('\0')));
  size_t cut = 0;
  for (size_t s : Cp932CharStarts(t)) {
    const size_t end = platform::Cp932IsLeadByte(static_cast<unsigned char>(t[s])) ? s + 2 : s + 1;
    // Stops at the first character that does not fit, so the kept text is a prefix made of whole
    // characters; a lone lead byte at the end is left out too.
    if (end > t.size() || end > e.max_bytes) break;
    cut = end;
  }
  e.text.assign(t.substr(0, cut));
  e.caret = e.text.size();
  EntryClearComposition(e);
}

CommitReport EntryCommit(TextEntry& e, std::string_view utf8) {
  CommitReport r;
  std::vector<uint32_t> cps = Utf8Decode(utf8);
  if (e.full_width) cps = WidenForInput(cps);
  std::string add;
  for (uint32_t cp : cps) {
    const bool control = cp < 0x20 || cp == 0x7F;
    if (control && !(e.multi_line && cp == '\n')) {
      ++r.dropped;
      continue;
    }
    bool ok = false;
    std::string b = cp == '\n' ? std::string("\n") : ToCp932(cp, &ok);
    if (cp == '\n') ok = true;
    // The bytes gathered so far count against the limit. The loop goes on after a drop, so with
    // one byte left a two-byte character is dropped but an ASCII one after it still goes in.
    if (!ok || e.text.size() + add.size() + b.size() > e.max_bytes) {
      ++r.dropped;
      continue;
    }
    add += b;
    ++r.inserted;
  }
  e.text.insert(e.caret, add);
  e.caret += add.size();
  return r;
}

void EntrySetComposition(TextEntry& e, std::string_view utf8, int start, int length) {
  e.comp = Utf8Decode(utf8);
  const int n = static_cast<int>(e.comp.size());
  // Out-of-range positions are pulled in: with 3 characters, start 2 and length 5 become cursor 2
  // and a target of 1 character.
  e.comp_cursor = std::clamp(start, 0, n);
  e.target_start = e.comp_cursor;
  e.target_length = std::clamp(length, 0, n - e.target_start);
}

void EntryClearComposition(TextEntry& e) {
  e.comp.clear();
  e.comp_cursor = e.target_start = e.target_length = 0;
}

bool EntryKey(TextEntry& e, int key) {
  // Only the caret moves are judged by this; Delete changes the text without moving the caret, so
  // the erasing keys return their own result.
  const size_t before = e.caret;
  const size_t size = e.text.size();
  switch (key) {
    case VEL_FIELD_KEY_BACKSPACE: {
      if (e.caret == 0) return false;
      const size_t p = PrevStart(e);
      e.text.erase(p, e.caret - p);
      e.caret = p;
      return true;
    }
    case VEL_FIELD_KEY_DELETE: {
      if (e.caret >= e.text.size()) return false;
      e.text.erase(e.caret, NextStart(e) - e.caret);
      return true;
    }
    case VEL_FIELD_KEY_LEFT: e.caret = e.caret == 0 ? 0 : PrevStart(e); break;
    case VEL_FIELD_KEY_RIGHT: e.caret = NextStart(e); break;
    case VEL_FIELD_KEY_HOME: e.caret = 0; break;
    case VEL_FIELD_KEY_END: e.caret = size; break;
    default: return false;
  }
  return e.caret != before;
}

}  // namespace vel::ui
