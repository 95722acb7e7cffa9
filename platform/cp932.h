// CP932 (Shift-JIS) <-> UTF-8 at the edges: file system, window title, message boxes, log output.
// Invalid input is replaced ('?' toward CP932, U+FFFD toward UTF-8), never passed on.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Converts CP932 bytes to UTF-8. Invalid or truncated sequences become U+FFFD.
// *replaced (optional) gets the number of replacements.
std::string Cp932ToUtf8(std::string_view cp932, int* replaced = nullptr);
// Converts UTF-8 to CP932. Characters CP932 cannot hold (and invalid UTF-8) become '?';
// *replaced (optional) gets the number of replacements, so a caller can tell "not convertible".
std::string Utf8ToCp932(std::string_view utf8, int* replaced = nullptr);

// CP932 lead byte (0x81-0x9F, 0xE0-0xFC): the byte starts a two-byte character.
inline bool Cp932IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace platform
