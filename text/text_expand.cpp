// Text expansion before layout, and cutting a string without leaving half a character.
#include "text/text_expand.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine_context.h"
#include "engine/util/sjis_string.h"
#include "text/name_box_state.h"

namespace {

// Appends whole pieces to a bounded destination; a piece that does not fit ends the writing.
struct Writer {
  char* dest;
  size_t size;
  // Bytes written, without the terminator. Put keeps it below size, which leaves room for the
  // final NUL.
  size_t used = 0;
  bool full = false;
  bool Put(const char* p, size_t n) {
    // The extra 1 reserves the NUL: with size 8 and used 5, two bytes fit and three do not. Once
    // full is set, even a shorter later piece is refused, so the output has no gaps.
    if (full || used + n + 1 > size) {
      full = true;
      return false;
    }
    std::memcpy(dest + used, p, n);
    used += n;
    return true;
  }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of "&" letter "[" index "]" (field = what lies between the brackets); false when
// the letter or the index is bad (logged).
bool ReferenceValue(EngineContext* ctx, char letter, const char* field, size_t len, int64_t* out) {
  // Stays null for an unknown letter, which the shared check below rejects together with a bad
  // index.
  const int32_t* array = nullptr;
  int count = 0;
  switch (letter) {
    case 'f': array = ctx->script.SystemMemory; count = kSystemMemoryWords; break;
    case 'm': array = ctx->script.UserMemory; count = kUserMemoryWords; break;
    case 't': array = ctx->script.TempMemory; count = kTempMemoryWords; break;
    default: break;
  }
  // Nine digits at most keep the number within a 32-bit long; an empty field, a sign or a space is
  // refused too.
  bool digits = len > 0 && len <= 9;
  for (size_t i = 0; digits && i < len; ++i) digits = IsDigit(field[i]);
  long index = digits ? std::strtol(std::string(field, len).c_str(), nullptr, 10) : -1;
  if (array == nullptr || index < 0 || index >= count) {
    VelDebugPrintf(0, 0, "text expand error : &%c[%.*s] is no variable", letter, static_cast<int>(len > 16 ? 16 : len),
                   field);
    return false;
  }
  *out = array[index];
  return true;
}

void PutNumber(Writer& w, int64_t value) {
  static const char kMinus[2] = {static_cast<char>(0x81), 0x7C};
  if (value < 0) {
    if (!w.Put(kMinus, 2)) return;
    value = -value;  // 64 bits: the most negative 32-bit value has a magnitude too
  }
  char digits[24];
  int n = 0;
  // Digits come out lowest first and are written backwards: 305 is stored as 5, 0, 3. The do loop
  // gives zero its one digit.
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) {
    // Digit 7 becomes the bytes 0x82 0x56. Each digit is its own piece, so a full destination can
    // end the number between digits, not inside one.
    char wide[2] = {static_cast<char>(0x82), static_cast<char>(0x4F + (digits[--n] - '0'))};
    if (!w.Put(wide, 2)) return;
  }
}

}  // namespace

// One pass over the source: inserted names and values are not scanned again, so a "/n" or "&"
// inside a player name stays as it is.
void AdvTextExpand(EngineContext* ctx, char* dest, size_t destSize, const char* source) {
  if (dest == nullptr || destSize == 0) return;
  Writer w{dest, destSize};
  const char* p = source ? source : "";
  while (*p != 0 && !w.full) {
    if (p[0] == '/' && p[1] == 'n') {
      const char* name = AdvPlayerNameGet(ctx);
      w.Put(name, std::strlen(name));
      p += 2;
      continue;
    }
    if (p[0] == '&' && p[1] != 0 && p[2] == '[') {
      const char* close = std::strchr(p + 3, ']');
      if (close != nullptr) {
        int64_t value = 0;
        // A bad reference writes nothing, yet its whole text up to ']' is skipped.
        if (ReferenceValue(ctx, p[1], p + 3, static_cast<size_t>(close - (p + 3)), &value)) PutNumber(w, value);
        p = close + 1;
        continue;
      }
      // No ']': the '&' is an ordinary character.
    }
    // A tag is one piece and nothing in it is expanded; an unclosed one takes the rest of the text
    // with it.
    if (p[0] == '<') {
      const char* e = std::strchr(p, '>');
      size_t n = e ? static_cast<size_t>(e + 1 - p) : std::strlen(p);
      w.Put(p, n);
      p += n;
      continue;
    }
    size_t n = static_cast<size_t>(SjisCharBytes(p));
    // '%' and its digits form one piece, so "%123" is copied or dropped as four bytes, never
    // shortened to another number.
    if (p[0] == '%' && IsDigit(p[1])) {
      n = 1;
      while (IsDigit(p[n])) ++n;
    }
    w.Put(p, n);
    p += n;
  }
  dest[w.used] = 0;
}

// Scans from the start because a Shift-JIS trail byte can look like a lead byte or a letter; only
// the walk tells them apart.
void SjisCutTail(char* string, size_t n) {
  size_t i = 0;
  while (i < n && string[i] != 0) {
    unsigned char c = static_cast<unsigned char>(string[i]);
    if (IsSjisLeadByte(c)) {
      // The bound is tested first, so string[n] is not read. With n = 3 and bytes 82 A0 82, the
      // last byte is a lone lead and becomes the NUL.
      if (i + 1 >= n || !IsSjisTrailByte(static_cast<unsigned char>(string[i + 1]))) {
        string[i] = 0;
        return;
      }
      i += 2;
      continue;
    }
    ++i;
  }
}
