/*
 * Turns a text list of sprite presets into the bytes of graphic.dat and back. On the way in, lines
 * are cut into words, the words fill a record, and the records are grouped into buckets by the
 * first byte of their name. On the way out, the bucket table is walked and its records are printed
 * as list lines. The two directions share no state, but must agree on the layout: a plain header,
 * then the table and the records, which are scrambled as one run.
 */
#include "tools/gdat/gdat.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "engine/script/data_scramble.h"
#include "platform/byte_io.h"
#include "platform/cp932.h"

namespace gdat {

namespace {

// Splits a line into words; double quotes keep spaces inside a value.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  // any marks that a word has begun, so a quoted empty word still counts. Quotes are dropped and
  // may open inside a word: file="a b" becomes the single word file=a b.
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') { quoted = !quoted; any = true; continue; }
    if (!quoted && c == '#' && !any) break;  // a comment starts a word; colour=#... is a value
    if (!quoted && (c == ' ' || c == '\t' || c == '\r')) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
      continue;
    }
    cur += c;
    any = true;
  }
  if (any) out.push_back(cur);
  return out;
}

// Accepts s only if the number takes up the whole string and lies in lo..hi; otherwise *v is
// untouched. Base 0 reads 0x10 as 16 and 010 as octal 8. errno is cleared first because strtoll
// sets it on overflow but never resets it.
bool Int(const std::string& s, int base, int64_t lo, int64_t hi, int64_t* v) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long x = std::strtoll(s.c_str(), &end, base);
  if (errno != 0 || *end != 0 || x < lo || x > hi) return false;
  *v = x;
  return true;
}

void UpperCase(char* s, size_t n) {
  for (size_t i = 0; i < n && s[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) { ++i; continue; }  // a trail byte is never changed
    if (c >= 'a' && c <= 'z') s[i] = static_cast<char>(c - 'a' + 'A');
  }
}

// Stores text in a fixed field, zero-padded. Text of exactly size bytes is accepted and leaves no
// NUL, so readers must bound their search as Field does. A refused text leaves the field as it
// was.
bool Text(const std::string& utf8, char* field, size_t size, bool upper, std::string* why) {
  int replaced = 0;
  std::string cp = platform::Utf8ToCp932(utf8, &replaced);
  if (replaced) { *why = "a character CP932 cannot represent"; return false; }
  if (cp.size() > size || cp.find('\0') != std::string::npos) {
    *why = "longer than " + std::to_string(size) + " bytes in CP932";
    return false;
  }
  std::memset(field, 0, size);
  std::memcpy(field, cp.data(), cp.size());
  if (upper) UpperCase(field, size);
  return true;
}

// w must hold at least the name; ParseList skips lines without words. The record is cleared first,
// so keys not given stay zero. A repeated key replaces the earlier value, while flag bits only add
// up.
bool Record(const std::vector<std::string>& w, GraphicRecord* r, std::string* why) {
  *r = {};
  if (!Text(w[0], r->szName, sizeof r->szName, true, why)) return false;
  for (size_t i = 1; i < w.size(); ++i) {
    // Splits at the first '=', so the value may contain more of them.
    const size_t eq = w[i].find('=');
    if (eq == std::string::npos) { *why = "expected key=value, found '" + w[i] + "'"; return false; }
    const std::string key = w[i].substr(0, eq), val = w[i].substr(eq + 1);
    int64_t v = 0;
    // Parses val into one 32-bit field and leaves the field alone when it fails; the message names
    // the key.
    auto num = [&](int32_t* dst) {
      if (!Int(val, 0, INT32_MIN, INT32_MAX, &v)) { *why = "bad number for " + key + ": '" + val + "'"; return false; }
      *dst = static_cast<int32_t>(v);
      return true;
    };
    if (key == "file") {
      if (!Text(val, r->szFile, sizeof r->szFile, true, why)) return false;
    } else if (key == "anime") {
      if (!Text(val, r->szAnime, sizeof r->szAnime, false, why)) return false;
      r->dwFlags |= kGraphicAnime;
    } else if (key == "step") {
      if (!num(&r->nPriorityStep)) return false;
    } else if (key == "mode") {
      if (!num(&r->nRenderMode)) return false;
      r->dwFlags |= kGraphicRenderMode;
    } else if (key == "x" || key == "y") {
      if (!num(key == "x" ? &r->nX : &r->nY)) return false;
      // One of x and y is enough to set the flag; the other then stays 0.
      r->dwFlags |= 0x20000;
    } else if (key == "scale") {
      if (!num(&r->nScale)) return false;
      r->dwFlags |= kGraphicScale;
    } else if (key == "colour" || key == "color") {
      std::string hex = val;
      if (!hex.empty() && hex[0] == '#') hex.erase(0, 1);
      if (hex.rfind("0x", 0) == 0 || hex.rfind("0X", 0) == 0) hex.erase(0, 2);
      // Read as hex with or without a prefix. No alpha is filled in: FF0000 is stored as 00FF0000.
      if (!Int(hex, 16, 0, UINT32_MAX, &v)) { *why = "bad colour '" + val + "'"; return false; }
      r->dwColor = static_cast<uint32_t>(v);
      r->dwFlags |= kGraphicColor;
    } else if (key == "centre" || key == "center") {
      const size_t comma = val.find(',');
      int64_t cx = 0, cy = 0;
      if (comma == std::string::npos || !Int(val.substr(0, comma), 0, INT32_MIN, INT32_MAX, &cx) ||
          !Int(val.substr(comma + 1), 0, INT32_MIN, INT32_MAX, &cy)) {
        *why = "centre wants X,Y, found '" + val + "'";
        return false;
      }
      // Stored only once both halves have parsed.
      r->nCenterX = static_cast<int32_t>(cx);
      r->nCenterY = static_cast<int32_t>(cy);
      r->dwFlags |= 0x8000;
    } else if (key == "flags") {
      if (!Int(val, 0, 0, UINT32_MAX, &v)) { *why = "bad flags '" + val + "'"; return false; }
      r->dwFlags |= static_cast<uint32_t>(v);
    } else {
      *why = "unknown key '" + key + "'";
      return false;
    }
  }
  return true;
}

// Text with a blank or '#' is quoted so that Words reads it back as one word and not as a comment.
std::string Field(const char* f, size_t n) {
  std::string cp(f, strnlen(f, n));
  std::string u = platform::Cp932ToUtf8(cp);
  if (u.find_first_of(" \t#\"") != std::string::npos) return "\"" + u + "\"";
  return u;
}

}  // namespace

bool ParseList(const std::string& text, std::vector<GraphicRecord>* out, std::string* error) {
  out->clear();
  std::istringstream in(text);
  std::string line;
  // Blank and comment lines are counted too, so the number in an error matches the list. After an
  // error, out keeps the records of the lines before it.
  for (int n = 1; std::getline(in, line); ++n) {
    std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    GraphicRecord r;
    std::string why;
    if (!Record(w, &r, &why)) {
      *error = "line " + std::to_string(n) + ": " + why;
      return false;
    }
    out->push_back(r);
  }
  return true;
}

bool Build(const std::vector<GraphicRecord>& records, bool scramble, std::vector<uint8_t>* out, std::string* error) {
  std::vector<std::vector<const GraphicRecord*>> buckets(kGraphicBucketCount);
  for (const GraphicRecord& r : records) {
    // char may be signed, so a CP932 lead byte such as 0x90 would otherwise give a negative index.
    const uint8_t first = static_cast<uint8_t>(r.szName[0]);
    if (first == 0 || first >= kGraphicBucketCount) {
      *error = first == 0 ? "a record without a name" : "a name whose first byte is 0xFF is never found";
      return false;
    }
    buckets[first].push_back(&r);
    // The table stores the count in 16 bits.
    if (buckets[first].size() > 0xFFFF) {
      *error = "more than 65535 names share a first byte";
      return false;
    }
  }
  platform::ByteWriter w;
  w.U8(scramble ? '$' : 0);
  w.Zeros(kGraphicHeaderSize - 1);
  // Offsets count from the first record, not from the start of the file: after a first bucket of
  // two records the next one starts at 2 * kGraphicRecordSize.
  uint32_t at = 0;
  for (const auto& b : buckets) {
    w.U16(static_cast<uint16_t>(b.size()));
    w.U16(0);
    w.U32(b.empty() ? 0 : at);
    at += static_cast<uint32_t>(b.size() * kGraphicRecordSize);
  }
  // The records must follow in the same bucket order as the table, as the offsets were summed in
  // that order.
  for (const auto& b : buckets)
    for (const GraphicRecord* r : b) GraphicRecordLayout(w, *r);
  *out = w.Take();
  // Done last, over table and records together. The header stays plain so that Dump can see the
  // '$' before it descrambles.
  if (scramble) AdvDataScramble(out->data() + kGraphicHeaderSize, out->size() - kGraphicHeaderSize);
  return true;
}

bool Dump(const std::vector<uint8_t>& file, std::string* text, std::string* error) {
  // From here on the header and the whole bucket table are known to be present.
  if (file.size() < kGraphicRecordBase) {
    *error = "too short for graphic.dat (" + std::to_string(file.size()) + " bytes)";
    return false;
  }
  // Descrambling works in place, so it is done on a copy.
  std::vector<uint8_t> d = file;
  const bool scrambled = d[0] == '$';
  if (scrambled) AdvDataDescramble(d.data() + kGraphicHeaderSize, d.size() - kGraphicHeaderSize);
  std::ostringstream o;
  o << "# graphic.dat, " << d.size() << " bytes" << (scrambled ? ", scrambled" : "") << "\n";
  platform::ByteReader buckets(d.data() + kGraphicHeaderSize, kGraphicBucketCount * 8);
  const uint64_t room = d.size() - kGraphicRecordBase;
  for (int i = 0; i < kGraphicBucketCount; ++i) {
    const uint16_t count = buckets.U16();
    buckets.U16();
    const uint32_t offset = buckets.U32();
    // Summed in 64 bits, so a huge offset cannot wrap round and pass. The note is a comment line,
    // which ParseList skips when the dump is built again.
    if (offset + static_cast<uint64_t>(count) * kGraphicRecordSize > room) {
      o << "# bucket " << i << " runs past the end (ignored)\n";
      continue;
    }
    for (uint32_t k = 0; k < count; ++k) {
      platform::ByteReader r(d.data() + kGraphicRecordBase + offset + k * kGraphicRecordSize, kGraphicRecordSize);
      GraphicRecord g;
      GraphicRecordLayout(r, g);
      const uint32_t f = g.dwFlags;
      o << Field(g.szName, 32);
      // file and step have no flag of their own, so their content decides whether they are
      // printed.
      if (g.szFile[0]) o << " file=" << Field(g.szFile, 32);
      if (f & kGraphicAnime) o << " anime=" << Field(g.szAnime, 32);
      if (g.nPriorityStep) o << " step=" << g.nPriorityStep;
      if (f & kGraphicRenderMode) o << " mode=" << g.nRenderMode;
      if (f & kGraphicPosition) o << " x=" << g.nX << " y=" << g.nY;
      if (f & kGraphicScale) o << " scale=" << g.nScale;
      if (f & kGraphicColor) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", g.dwColor);
        o << " colour=" << hex;
      }
      if (f & kGraphicCenter) o << " centre=" << g.nCenterX << "," << g.nCenterY;
      // Bits that the keys above set again on parsing are left out of flags=. With 0x2001, mode=
      // covers 0x2000 and flags=0x1 carries the rest.
      const uint32_t named = kGraphicAnime | kGraphicRenderMode | 0x20000 | kGraphicScale | kGraphicColor | 0x8000;
      if (f & ~named) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", f & ~named);
        o << " flags=" << hex;
      }
      o << "\n";
    }
  }
  *text = o.str();
  return true;
}

}  // namespace gdat
