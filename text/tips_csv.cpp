// The glossary table's reader, kana rows, sort and access flags.
#include "text/tips_csv.h"

#include <algorithm>
#include <cstring>

#include "engine/strings/string_variable_state.h"
#include "engine/util/sjis_string.h"
#include "platform/file_io.h"

TipsCsvTable TipsCsv;

// Each row is five two-byte cells, and the blank cells keep related kana at the same offset in
// every table. TipsCsvKanaRow divides by that layout, so a cell added or removed shifts all rows
// after it.
const char* const KanaRowTables[6] = {
    "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもや　ゆ　よらりるれろわゐゑを",
    "　　　　　がぎぐげござじずぜぞだぢづでど　　　　　ばびぶべぼ　　　　　　　　　　　　　　　　　　ん",
    "ぁぃぅぇぉ　　　　　　　　　　　　　　　　　　　　ぱぴぷぺぽ　　　　　ゃ　ゅ　ょ　　　　　ゎ　　ん",
    "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤ　ユ　ヨラリルレロワヰヱヲ",
    "　　ヴ　　ガギグゲゴザジズゼゾダヂヅデド　　　　　バビブベボ　　　　　　　　　　　　　　　　　　ン",
    "ァィゥェォ　　　　　　　　　　　　　　　　　　　　パピプペポ　　　　　ャ　ュ　ョ　　　　　ヮ　　ン",
};

namespace {

// A byte the field rules copy as it stands.
bool PlainByteIs(uint8_t c) {
  // Each byte FieldRead treats specially must be excluded here, or the run copy would take it
  // before its rule is reached. A newline counts as plain, so one without a carriage return before
  // it becomes part of the field.
  return c < 0x80 && c != ',' && c != '\r' && c != '/' && c != '"' && c != ' ' && c != 0x08;
}

// Reads one field from p; returns where the next one starts.
size_t FieldRead(const uint8_t* b, size_t size, size_t p, std::string* out) {
  bool keepBlanks = false;  // set by a quote or any byte of 0x80 or more
  while (p < size && b[p] != ',' && b[p] != '\r') {
    // A run of bytes no rule touches is copied at once.
    size_t run = p;
    while (run < size && PlainByteIs(b[run])) ++run;
    if (run > p) {
      out->append(reinterpret_cast<const char*>(b + p), run - p);
      p = run;
      continue;
    }
    const uint8_t c = b[p];
    // The comment goes up to and including its newline, plus one empty line after it. The field is
    // not ended: text on the next line is added to what was already read.
    if (c == '/' && p + 1 < size && b[p + 1] == '/') {
      while (p < size && b[p] != '\n') ++p;
      if (p < size) ++p;
      if (p < size && b[p] == '\r') ++p;
      if (p < size && b[p] == '\n') ++p;
      continue;
    }
    if (c >= 0x80) {
      keepBlanks = true;
      if (IsSjisLeadByte(c)) {
        // A lead byte takes its trail; one cut off by the end of the data is dropped.
        if (p + 1 < size) out->append(reinterpret_cast<const char*>(b + p), 2);
        // With the trail missing, p lands one past size; the later tests are all p < size, so
        // nothing is read there.
        p += 2;
        continue;
      }
      out->push_back(static_cast<char>(c));  // half-width kana and the like are one byte
      ++p;
      continue;
    }
    // The quote is dropped and only turns blank keeping on; a comma between quotes still ends the
    // field. Unquoted, a b is stored as ab; inside quotes the blank stays.
    if (c == '"') {
      keepBlanks = true;
    } else if (c == ' ' || c == 0x08) {
      if (keepBlanks) out->push_back(static_cast<char>(c));
    } else {
      out->push_back(static_cast<char>(c));
    }
    ++p;
  }
  // A line break right after a comma is taken together with it, so a comma at a line's end does
  // not start another empty field. At least one byte is consumed per call, which lets the caller's
  // loop end.
  if (p < size && b[p] == ',') ++p;
  if (p < size && b[p] == '\r') ++p;
  if (p < size && b[p] == '\n') ++p;
  return p;
}

// Moves i past the character. The bytes 82 A0 give 0x82A0, so double-byte characters rank above
// all single-byte ones; a lead byte at the very end counts as a single byte.
uint32_t CodeAt(const std::string& s, size_t* i) {
  const uint8_t c = static_cast<uint8_t>(s[*i]);
  if (IsSjisLeadByte(c) && *i + 1 < s.size()) {
    uint32_t code = c * 256u + static_cast<uint8_t>(s[*i + 1]);
    *i += 2;
    return code;
  }
  *i += 1;
  return c;
}

}  // namespace

void TipsCsvParse(const uint8_t* bytes, size_t size, std::vector<TipsCsvRecord>* out) {
  std::string fields[4];
  int n = 0;
  int32_t rows = 0;
  size_t p = 0;
  while (p < size) {
    fields[n].clear();
    p = FieldRead(bytes, size, p, &fields[n]);
    // Records are cut by counting fields, not lines, so a line with three fields takes its fourth
    // from the next line.
    if (++n < 4) continue;
    n = 0;
    TipsCsvRecord r{};
    r.nRow = rows++;
    r.szWord = std::move(fields[0]);
    r.szReading = std::move(fields[1]);
    r.szText1 = std::move(fields[2]);
    r.szText2 = std::move(fields[3]);
    r.nKanaRow = -1;
    out->push_back(std::move(r));
  }
}

// The tables are tried in order and the byte offset is divided by 10, two bytes times five cells.
// The voiced が is at offset 10 of the second table and gives row 1, the same as か in the first.
int32_t TipsCsvKanaRow(const std::string& reading) {
  if (reading.size() < 2) return -1;
  const char a = reading[0], b = reading[1];
  if (a == '\x81' && b == '\x40') return -1;  // the tables' filler is no kana
  for (const char* table : KanaRowTables) {
    const size_t n = std::strlen(table);
    // Whole characters only: a Latin byte before a kana must not match across two cells.
    for (size_t off = 0; off + 1 < n; off += 2)
      if (table[off] == a && table[off + 1] == b) return static_cast<int32_t>(off / 10);
  }
  return -1;
}

int32_t TipsCsvKanaRowsFill(std::vector<TipsCsvRecord>* records) {
  // Cleared first so that records behind an empty reading hold -1 and not a row from an earlier
  // fill.
  for (TipsCsvRecord& r : *records) r.nKanaRow = -1;
  for (size_t i = 0; i < records->size(); ++i) {
    TipsCsvRecord& r = (*records)[i];
    if (r.szReading.empty()) return static_cast<int32_t>(i);
    r.nKanaRow = TipsCsvKanaRow(r.szReading);
  }
  return -1;
}

// Pairs are matched by index, so this has to run before any sort, while record i still has nRow i.
// The character 1 becomes the value 1, and missing bytes give 0.
void TipsCsvAccessApply(std::vector<TipsCsvRecord>* records, const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < records->size(); ++i) {
    TipsCsvRecord& r = (*records)[i];
    r.cAccessA = 2 * i < size ? static_cast<int8_t>(bytes[2 * i] - '0') : 0;
    r.cAccessB = 2 * i + 1 < size ? static_cast<int8_t>(bytes[2 * i + 1] - '0') : 0;
  }
}

std::string TipsCsvAccessBytes(const std::vector<TipsCsvRecord>& records) {
  std::string out(2 * records.size(), '0');
  for (const TipsCsvRecord& r : records) {
    // A row number outside the buffer is skipped, since it would write past the end. After any
    // sort, a record with nRow 3 still writes characters 6 and 7, which is where
    // TipsCsvAccessApply looks after the next read.
    if (r.nRow < 0 || static_cast<size_t>(r.nRow) >= records.size()) continue;
    out[2 * static_cast<size_t>(r.nRow)] = static_cast<char>('0' + r.cAccessA);
    out[2 * static_cast<size_t>(r.nRow) + 1] = static_cast<char>('0' + r.cAccessB);
  }
  return out;
}

int TipsCsvReadingCompare(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    uint32_t x = CodeAt(a, &i), y = CodeAt(b, &j);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one reading is the start of the other, the shorter ranks first.
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

void TipsCsvSort(std::vector<TipsCsvRecord>* records) {
  std::stable_sort(records->begin(), records->end(), [](const TipsCsvRecord& a, const TipsCsvRecord& b) {
    return TipsCsvReadingCompare(a.szReading, b.szReading) < 0;
  });
}

// Lengths are compared as well as bytes, so a prefix does not match. Of duplicate words the first
// in the current order is returned.
int32_t TipsCsvFind(const std::vector<TipsCsvRecord>& records, const char* key) {
  const size_t n = std::strlen(key);
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].szWord.size() == n && std::memcmp(records[i].szWord.data(), key, n) == 0)
      return static_cast<int32_t>(i);
  return -1;
}

int32_t TipsCsvValue(const TipsCsvRecord& r, uint32_t sel) {
  switch (sel) {
    case 4: return r.nKanaRow;
    case 5: return r.cAccessA;
    case 6: return r.cAccessB;
    default: return r.nRow;
  }
}

// The pointer refers into the record and is good only while the table is neither changed nor
// sorted.
const std::string* TipsCsvColumn(const TipsCsvRecord& r, uint32_t sel) {
  switch (sel) {
    case 0: return &r.szWord;
    case 1: return &r.szReading;
    case 2: return &r.szText1;
    case 3: return &r.szText2;
    default: return nullptr;
  }
}

void TipsCsvSlotAppend(char* slot, const std::string& text) {
  const size_t have = strnlen(slot, kStringSlotMaxLength);
  const size_t room = kStringSlotMaxLength - have;
  size_t take = 0;
  while (take < text.size()) {
    // A double-byte character needs two free bytes; with one left it is dropped whole and the text
    // ends before it.
    size_t step = IsSjisLeadByte(static_cast<uint8_t>(text[take])) ? 2 : 1;
    if (take + step > text.size() || take + step > room) break;
    take += step;
  }
  AdvStringSlotAppend(slot, text.data(), take);
}

void TipsCsvTableRelease() {
  TipsCsv.Records.clear();
  // Clearing keeps the capacity, so the shrink asks for the memory to be given back as well.
  TipsCsv.Records.shrink_to_fit();
  TipsCsv.szAccessPath.clear();
  TipsCsv.szAccessPath.shrink_to_fit();
  TipsCsv.nCount = 0;
}
