// Splits one source line into tokens (the comment after ';' dropped).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sasm {

struct Token {
  enum Type { kIdent, kNumber, kString, kFileString, kPunct, kDirective } eType = kIdent;
  std::string sText;     // identifier, directive (with its '.'), punctuation, or the string's UTF-8 text
  int64_t nNumber = 0;   // kNumber: 0..0xFFFFFFFF
};

// False with *error set on a malformed line (bad character, unterminated string, number too big).
bool LexLine(std::string_view line, std::vector<Token>* out, std::string* error);

}  // namespace sasm
