/*
 * Turns one line of assembler source into tokens in a single left-to-right pass, keeping no state
 * between lines. Each turn of the loop skips a blank, stops at a ';' outside a string, or picks a
 * token kind from the character at hand and at most one after it. The branch then consumes the
 * token's whole text and appends it. The first malformed token ends the pass with a message that
 * carries no line number, and the tokens before it stay in the output.
 */
#include "tools/sasm/source_lexer.h"

namespace sasm {
namespace {

bool IdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IdentChar(char c) { return IdentStart(c) || (c >= '0' && c <= '9'); }
// Returns -1 for a non-digit, so the same call both tests and converts.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool LexLine(std::string_view line, std::vector<Token>* out, std::string* error) {
  out->clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t') { ++i; continue; }
    if (c == ';') break;
    Token t;
    // A '.' without a letter or '_' after it falls through to the unexpected character error.
    if (c == '.' && i + 1 < line.size() && IdentStart(line[i + 1])) {
      size_t s = i++;
      while (i < line.size() && IdentChar(line[i])) ++i;
      t.eType = Token::kDirective;
      t.sText = std::string(line.substr(s, i - s));
    } else if (c == '"' || (c == 'f' && i + 1 < line.size() && line[i + 1] == '"')) {
      // This branch has to come before the identifier one, which would otherwise take the f of
      // f"..." as a name.
      t.eType = c == 'f' ? Token::kFileString : Token::kString;
      i += c == 'f' ? 2 : 1;
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') { closed = true; break; }
        if (d == '\\') {
          // A backslash that ends the line leaves closed false, so it is reported as an
          // unterminated string.
          if (i >= line.size()) break;
          char e = line[i++];
          switch (e) {
            case '\\': t.sText += '\\'; break;
            case '"': t.sText += '"'; break;
            case 'n': t.sText += '\n'; break;
            case 't': t.sText += '\t'; break;
            default:
              *error = std::string("unknown escape '\\") + e + "' in a string";
              return false;
          }
          continue;
        }
        t.sText += d;
      }
      if (!closed) {
        *error = "unterminated string";
        return false;
      }
    } else if (IdentStart(c)) {
      size_t s = i;
      while (i < line.size() && IdentChar(line[i])) ++i;
      t.eType = Token::kIdent;
      t.sText = std::string(line.substr(s, i - s));
    } else if (c >= '0' && c <= '9') {
      size_t s = i;
      uint64_t v = 0;
      bool hex = c == '0' && i + 1 < line.size() && (line[i + 1] == 'x' || line[i + 1] == 'X');
      if (hex) {
        i += 2;
        if (i >= line.size() || HexDigit(line[i]) < 0) {
          *error = "malformed hexadecimal number";
          return false;
        }
        while (i < line.size() && HexDigit(line[i]) >= 0) {
          v = v * 16 + static_cast<uint64_t>(HexDigit(line[i++]));
          // Stopping at the first value past 32 bits keeps v far from wrapping, however many
          // digits follow.
          if (v > 0xFFFFFFFFull) break;
        }
      } else {
        while (i < line.size() && line[i] >= '0' && line[i] <= '9') {
          v = v * 10 + static_cast<uint64_t>(line[i++] - '0');
          if (v > 0xFFFFFFFFull) break;
        }
      }
      // Also refuses a number run into letters, such as 12ab; the rest of the word is consumed so
      // that the message quotes all of it.
      if (v > 0xFFFFFFFFull || (i < line.size() && IdentChar(line[i]))) {
        while (i < line.size() && IdentChar(line[i])) ++i;
        *error = "bad number '" + std::string(line.substr(s, i - s)) + "' (32 bits at most)";
        return false;
      }
      t.eType = Token::kNumber;
      t.nNumber = static_cast<int64_t>(v);
      t.sText = std::string(line.substr(s, i - s));
    } else if (c == '-' && i + 1 < line.size() && line[i + 1] == '>') {
      // Tested before the single '-' below, which would split the arrow in two.
      t.eType = Token::kPunct;
      t.sText = "->";
      i += 2;
    } else if (c == ',' || c == ':' || c == '[' || c == ']' || c == '+' || c == '(' || c == ')' || c == '-') {
      t.eType = Token::kPunct;
      t.sText = std::string(1, c);
      ++i;
    } else {
      // The byte is only part of a UTF-8 character, so it is not quoted in the message.
      if (static_cast<unsigned char>(c) >= 0x80) {
        *error = "unexpected non-ASCII character outside a string";
      } else {
        *error = std::string("unexpected character '") + c + "'";
      }
      return false;
    }
    out->push_back(std::move(t));
  }
  return true;
}

}  // namespace sasm
