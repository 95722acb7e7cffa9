// The favourites file's writer and its bounded reader.
#include "save/favourite_csv.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "text/text_expand.h"

namespace {

void FieldAppend(std::string* out, const char* field, size_t cap) {
  out->push_back('"');
  out->append(field, strnlen(field, cap));
  out->push_back('"');
}

// Stores len bytes into a field of cap bytes, cut on a whole character when too long.
// True when it was cut.
bool FieldStore(char* field, size_t cap, const uint8_t* bytes, size_t len) {
  const bool cut = len > cap - 1;
  if (cut) len = cap - 1;
  std::memcpy(field, bytes, len);
  field[len] = 0;
  if (cut) SjisCutTail(field, len);
  return cut;
}

bool DigitIs(uint8_t c) { return c >= '0' && c <= '9'; }

// A decimal of 1..max_digits digits no greater than max_value at *q, moved past.
bool NumberRead(const uint8_t* d, size_t size, size_t* q, int max_digits, uint64_t max_value, uint64_t* value) {
  size_t i = *q;
  uint64_t v = 0;
  int digits = 0;
  while (i < size && DigitIs(d[i])) {
    if (++digits > max_digits) {
      *q = i;
      return false;
    }
    v = v * 10 + (d[i] - '0');
    ++i;
  }
  if (digits == 0 || v > max_value) {
    *q = i;
    return false;
  }
  *q = i;
  *value = v;
  return true;
}

bool LiteralRead(const uint8_t* d, size_t size, size_t* q, const char* lit) {
  const size_t n = std::strlen(lit);
  if (size - *q < n || std::memcmp(d + *q, lit, n) != 0) return false;
  *q += n;
  return true;
}

// Name or voice: the bytes up to '","'. A line break or NUL before it, or the end of the data,
// leaves the line unread (*q at that byte).
bool InnerFieldRead(const uint8_t* d, size_t size, size_t* q, char* field, size_t cap, bool* cut) {
  for (size_t i = *q; i < size; ++i) {
    if (d[i] == '\n' || d[i] == 0) {
      *q = i;
      return false;
    }
    if (d[i] == '"' && size - i >= 3 && d[i + 1] == ',' && d[i + 2] == '"') {
      if (FieldStore(field, cap, d + *q, i - *q)) {
        *cut = true;
        // A cut name ending in '",' would end its field early when written back.
        const size_t n = std::strlen(field);
        if (n >= 2 && field[n - 1] == ',' && field[n - 2] == '"') field[n - 1] = 0;
      }
      *q = i + 3;
      return true;
    }
  }
  *q = size;
  return false;
}

// Number, flag, name and voice of a record at p, with a closing quote for its text further on.
bool RecordHeadIs(const uint8_t* d, size_t size, size_t p, size_t last_close) {
  uint64_t v = 0;
  size_t q = p;
  if (!NumberRead(d, size, &q, 10, INT32_MAX, &v) || !LiteralRead(d, size, &q, ",")) return false;
  if (!NumberRead(d, size, &q, 3, 255, &v) || !LiteralRead(d, size, &q, ",\"")) return false;
  char scratch[kFavouriteNameBytes];
  bool cut = false;
  if (!InnerFieldRead(d, size, &q, scratch, sizeof scratch, &cut)) return false;
  if (!InnerFieldRead(d, size, &q, scratch, sizeof scratch, &cut)) return false;
  return last_close != SIZE_MAX && q <= last_close;
}

// The position of the last '"' that can close a text (followed by CR LF, LF or the end).
size_t LastCloseFind(const uint8_t* d, size_t size) {
  for (size_t i = size; i-- > 0;) {
    if (d[i] != '"') continue;
    if (i + 1 == size || d[i + 1] == '\n' || (d[i + 1] == '\r' && (i + 2 == size || d[i + 2] == '\n'))) return i;
  }
  return SIZE_MAX;
}

// The text: the bytes up to a '"' followed by CR LF, LF or the end of the data; quotes and
// line breaks inside are the text's own. *q ends past the line end.
bool TextFieldRead(const uint8_t* d, size_t size, size_t* q, char* field, size_t cap, bool* cut, size_t last_close) {
  const size_t start = *q;
  for (size_t i = start; i < size; ++i) {
    if (d[i] == 0) {
      *q = i;
      return false;
    }
    // A whole record starting on the next line: this text lost its closing quote (a file
    // broken by hand), so only this line is damaged, not the ones it would swallow.
    if (d[i] == '\n' && RecordHeadIs(d, size, i + 1, last_close)) {
      *q = i;
      return false;
    }
    if (d[i] != '"') continue;
    size_t end = 0;
    if (i + 1 == size)
      end = i + 1;
    else if (d[i + 1] == '\n')
      end = i + 2;
    else if (d[i + 1] == '\r' && (i + 2 == size || d[i + 2] == '\n'))
      end = i + 2 < size ? i + 3 : i + 2;
    if (end == 0) continue;
    *cut |= FieldStore(field, cap, d + start, i - start);
    *q = end;
    return true;
  }
  *q = start;  // no end: only this line is lost, the next ones are read
  return false;
}

bool RecordRead(const uint8_t* d, size_t size, size_t* q, FavouriteRecord* r, bool* cut, size_t last_close) {
  uint64_t number = 0, flag = 0;
  if (!NumberRead(d, size, q, 10, INT32_MAX, &number) || !LiteralRead(d, size, q, ",")) return false;
  if (!NumberRead(d, size, q, 3, 255, &flag) || !LiteralRead(d, size, q, ",\"")) return false;
  if (!InnerFieldRead(d, size, q, r->szFavName, sizeof r->szFavName, cut)) return false;
  if (!InnerFieldRead(d, size, q, r->szFavVoice, sizeof r->szFavVoice, cut)) return false;
  if (!TextFieldRead(d, size, q, r->szFavText, sizeof r->szFavText, cut, last_close)) return false;
  r->nFavNo = static_cast<int32_t>(number);
  r->bFavFlag = static_cast<uint8_t>(flag);
  return true;
}

void DamageNote(FavouriteCsvDamage* damage, int32_t line) {
  if (damage->nLineKept < kFavouriteDamageLinesKept) damage->nLine[damage->nLineKept++] = line;
  ++damage->nDamaged;
}

size_t NextLineStart(const uint8_t* d, size_t size, size_t from) {
  const void* lf = from < size ? std::memchr(d + from, '\n', size - from) : nullptr;
  return lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - d) + 1 : size;
}

int32_t LineBreaks(const uint8_t* d, size_t from, size_t to) {
  int32_t n = 0;
  for (size_t i = from; i < to; ++i) n += d[i] == '\n';
  return n;
}

}  // namespace

std::string FavouriteCsvWrite(const FavouriteStore& store) {
  std::string out;
  int32_t count = store.nFavCount;
  if (count < 0) count = 0;
  if (count > kFavouriteRecordCount) count = kFavouriteRecordCount;
  for (int32_t i = 0; i < count; ++i) {
    const FavouriteRecord& r = store.Record[i];
    if (r.nFavNo < 0) continue;
    char head[32];
    std::snprintf(head, sizeof head, "%06d,%1d,", static_cast<int>(r.nFavNo), static_cast<int>(r.bFavFlag));
    out += head;
    FieldAppend(&out, r.szFavName, sizeof r.szFavName);
    out.push_back(',');
    FieldAppend(&out, r.szFavVoice, sizeof r.szFavVoice);
    out.push_back(',');
    FieldAppend(&out, r.szFavText, sizeof r.szFavText);
    out += "\r\n";
  }
  return out;
}

int32_t FavouriteCsvRead(const uint8_t* data, size_t size, FavouriteRecord* records, FavouriteCsvDamage* damage) {
  *damage = {};
  int32_t count = 0;
  int32_t line = 1;
  size_t p = 0;
  const size_t last_close = LastCloseFind(data, size);
  while (p < size) {
    // A blank line holds nothing to lose.
    if (data[p] == '\n' || (data[p] == '\r' && p + 1 < size && data[p + 1] == '\n')) {
      p += data[p] == '\n' ? 1 : 2;
      ++line;
      continue;
    }
    size_t next;
    if (count == kFavouriteRecordCount) {
      DamageNote(damage, line);  // no room: the line stays in the file only
      next = NextLineStart(data, size, p);
    } else {
      FavouriteRecord r{};
      bool cut = false;
      size_t q = p;
      if (RecordRead(data, size, &q, &r, &cut, last_close)) {
        records[count++] = r;
        if (cut) DamageNote(damage, line);
        next = q;
      } else {
        DamageNote(damage, line);
        next = NextLineStart(data, size, q > p ? q : p);
      }
    }
    line += LineBreaks(data, p, next);
    p = next;
  }
  return count;
}
