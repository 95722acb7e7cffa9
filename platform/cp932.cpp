#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace platform {
namespace {

// iconv descriptors are not thread-safe; one pair guarded by a mutex is plenty for edge use.
struct Converter {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  std::mutex m;
  Converter(const char* to, const char* from) { cd = iconv_open(to, from); }
};

Converter& ToUtf8() {
  static Converter c("UTF-8", "CP932");
  return c;
}
Converter& ToCp932() {
  static Converter c("CP932", "UTF-8");
  return c;
}

// Converts in, replacing each unconvertible or invalid unit with `repl` and skipping
// `skip(in)` input bytes for it.
template <class SkipFn>
std::string Convert(Converter& conv, std::string_view in, std::string_view repl, SkipFn skip, int* replaced) {
  std::string out;
  int count = 0;
  if (conv.cd == reinterpret_cast<iconv_t>(-1)) {
    // No converter: keep ASCII, replace the rest.
    for (unsigned char c : in) {
      if (c < 0x80) out.push_back(static_cast<char>(c));
      else { out.append(repl); ++count; }
    }
    if (replaced) *replaced = count;
    return out;
  }
  std::lock_guard<std::mutex> lock(conv.m);
  iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
  out.reserve(in.size() * 3 / 2 + 4);
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  char buf[512];
  while (left > 0) {
    char* dst = buf;
    size_t room = sizeof buf;
    size_t r = iconv(conv.cd, &src, &left, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (truncated at the end): replace and step over the bad unit.
      out.append(repl);
      ++count;
      size_t n = skip(reinterpret_cast<const unsigned char*>(src), left);
      src += n;
      left -= n;
      iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* dst = buf;
  size_t room = sizeof buf;
  iconv(conv.cd, nullptr, nullptr, &dst, &room);
  out.append(buf, static_cast<size_t>(dst - buf));
  if (replaced) *replaced = count;
  return out;
}

size_t SkipCp932(const unsigned char* p, size_t left) {
  // A lead byte followed by a byte that is not a valid pair is one bad unit of one byte, so the
  // next byte gets its own chance (it may be ASCII).
  (void)p;
  return left > 0 ? 1 : 0;
}

size_t SkipUtf8(const unsigned char* p, size_t left) {
  // Skip one whole UTF-8 sequence (a character CP932 lacks), or one byte if it is malformed.
  size_t len = 1;
  if (p[0] >= 0xF0 && p[0] < 0xF8) len = 4;
  else if (p[0] >= 0xE0) len = 3;
  else if (p[0] >= 0xC0) len = 2;
  if (len > left) return 1;
  for (size_t i = 1; i < len; ++i)
    if ((p[i] & 0xC0) != 0x80) return 1;
  return len;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view cp932, int* replaced) {
  return Convert(ToUtf8(), cp932, "\xEF\xBF\xBD", SkipCp932, replaced);
}

std::string Utf8ToCp932(std::string_view utf8, int* replaced) {
  return Convert(ToCp932(), utf8, "?", SkipUtf8, replaced);
}

}  // namespace platform
