// CP932 file names: splitting at separators and case folding, walking whole characters so a
// trail byte (0x5C is '\\', 0x61.. are 'a'..) is never taken for a separator or a letter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vel::file {

// Splits at '\\' and '/', dropping empty and "." parts. Returns true when the name starts
// with a separator (an absolute path).
bool NameSplit(std::string_view cp932, std::vector<std::string>* parts);
// Upper-cases the single-byte ASCII letters; two-byte characters are kept as they are.
std::string NameFold(std::string_view cp932);
// The look-up key of a relative name: folded parts joined by '/' ("" when there are none).
std::string NameKey(std::string_view cp932);
// True when the name holds a single-byte '\\' or '/' (a separator, not a trail byte).
bool NameHasSeparator(std::string_view cp932);
// True when the last character is a single-byte '\\' or '/' (a folder entry's name).
bool NameEndsWithSeparator(std::string_view cp932);

}  // namespace vel::file
