/*
 * Formats one script value by a conversion that the script wrote, parsing the text itself. Parse
 * turns the start of the text into a Conversion, whose nLength marks where the plain bytes after
 * it begin. AdvScriptFormatValue then copies an unparsed text raw, places a single character, or
 * leaves the number to FormatInteger. Output passes through one Out, which drops what does not fit
 * and keeps room for the NUL.
 */
#include "engine/strings/script_format.h"

#include <cstring>

namespace {

// Bounded writer into dst[0 .. cap - 1).
struct Out {
  char* p;
  size_t cap;
  size_t n;
  void Put(char c) {
    // Keeps n at cap - 1 or below, so the caller can write the NUL at dst[n] without a check.
    if (n + 1 < cap) p[n++] = c;
  }
  void Put(const char* s, size_t len) {
    for (size_t i = 0; i < len; ++i) Put(s[i]);
  }
  void Repeat(char c, size_t count) {
    for (size_t i = 0; i < count && n + 1 < cap; ++i) p[n++] = c;
  }
};

struct Conversion {
  bool bLeft, bPlus, bSpace, bZero, bAlt;
  size_t nWidth;
  bool bPrecision;
  size_t nPrecision;
  char cSize;  // 0, 'h' or 'l'
  char cType;  // d u x X c (i and D folded into d)
  size_t nLength;  // bytes of the text the conversion covers
};

constexpr size_t kFieldLimit = 4096;  // nothing wider fits any output we compose

size_t ReadNumber(const char* s, size_t len, size_t* i) {
  size_t v = 0;
  while (*i < len && s[*i] >= '0' && s[*i] <= '9') {
    v = v * 10 + static_cast<size_t>(s[*i] - '0');
    // Clamped at each digit, so a long run of digits cannot overflow: "99999" goes 9999, 4096,
    // then 40969 and back to 4096.
    if (v > kFieldLimit) v = kFieldLimit;
    ++*i;
  }
  return v;
}

bool Parse(const char* s, size_t len, Conversion* c) {
  *c = {};
  if (len < 2 || s[0] != '%') return false;
  size_t i = 1;
  for (; i < len; ++i) {
    char f = s[i];
    if (f == '-') c->bLeft = true;
    else if (f == '+') c->bPlus = true;
    else if (f == ' ') c->bSpace = true;
    else if (f == '0') c->bZero = true;
    else if (f == '#') c->bAlt = true;
    else break;
  }
  c->nWidth = ReadNumber(s, len, &i);
  if (i < len && s[i] == '.') {
    ++i;
    c->bPrecision = true;
    c->nPrecision = ReadNumber(s, len, &i);
  }
  // Takes one size letter only: "%ld" parses, while "%lld" fails at the second 'l' and is copied
  // as text.
  if (i < len && (s[i] == 'h' || s[i] == 'l')) c->cSize = s[i++];
  if (i >= len) return false;
  switch (s[i]) {
    case 'd': case 'i': case 'D': c->cType = 'd'; break;
    case 'u': case 'x': case 'X': case 'c': c->cType = s[i]; break;
    default: return false;
  }
  c->nLength = i + 1;
  return true;
}

void FormatInteger(Out* out, const Conversion& c, int32_t value) {
  char digits[16];
  size_t nd = 0;
  const char* sign = "";
  uint32_t u = static_cast<uint32_t>(value);
  // The low 16 bits are sign-extended for 'd' alone: 65535 prints as -1 with "%hd" and as 65535
  // with "%hu".
  if (c.cSize == 'h') u = c.cType == 'd' ? static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(u)))
                                          : (u & 0xFFFFu);
  if (c.cType == 'd') {
    if (static_cast<int32_t>(u) < 0) {
      sign = "-";
      u = 0u - u;  // INT_MIN stays 0x80000000, read unsigned below
    } else if (c.bPlus) {
      sign = "+";
    } else if (c.bSpace) {
      sign = " ";
    }
  }
  bool hex = c.cType == 'x' || c.cType == 'X';
  const char* set = c.cType == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  uint32_t base = hex ? 16 : 10;
  // Collects digits lowest first, at most 10 for 32 bits. A value of 0 yields none here; its "0"
  // comes from the least-digits rule below.
  for (uint32_t v = u; v != 0; v /= base) digits[nd++] = set[v % base];
  // Precision is the least number of digits; "%.0d" of 0 prints no digit, as printf does.
  size_t least = c.bPrecision ? c.nPrecision : 1;
  size_t zeros = least > nd ? least - nd : 0;
  const char* prefix = (hex && c.bAlt && u != 0) ? (c.cType == 'X' ? "0X" : "0x") : "";
  size_t body = std::strlen(sign) + std::strlen(prefix) + zeros + nd;
  size_t pad = c.nWidth > body ? c.nWidth - body : 0;
  // Zero padding goes between sign or prefix and digits: "%+05d" of 42 has body 3 and pad 2,
  // giving "+0042". A precision turns it off, so "%05.3d" of 7 gives "  007".
  bool zero_pad = c.bZero && !c.bLeft && !c.bPrecision;
  if (!c.bLeft && !zero_pad) out->Repeat(' ', pad);
  out->Put(sign, std::strlen(sign));
  out->Put(prefix, std::strlen(prefix));
  if (zero_pad) out->Repeat('0', pad);
  out->Repeat('0', zeros);
  while (nd > 0) out->Put(digits[--nd]);
  if (c.bLeft) out->Repeat(' ', pad);
}

}  // namespace

size_t AdvScriptFormatValue(char* dst, size_t cap, const char* conv, size_t conv_len, int32_t value) {
  if (dst == nullptr || cap == 0) return 0;
  Out out{dst, cap, 0};
  Conversion c;
  if (!Parse(conv, conv_len, &c)) {
    out.Put(conv, strnlen(conv, conv_len));
    dst[out.n] = 0;
    return out.n;
  }
  if (c.cType == 'c') {
    size_t pad = c.nWidth > 1 ? c.nWidth - 1 : 0;
    if (!c.bLeft) out.Repeat(' ', pad);
    out.Put(static_cast<char>(value & 0xFF));
    if (c.bLeft) out.Repeat(' ', pad);
  } else {
    FormatInteger(&out, c, value);
  }
  const char* rest = conv + c.nLength;
  out.Put(rest, strnlen(rest, conv_len - c.nLength));
  dst[out.n] = 0;
  // Not out.n, which also counts bytes after an embedded NUL: "%cab" with value 0 puts 3 bytes but
  // returns 0.
  return std::strlen(dst);
}
