// Reading a source split over several files by `.include`.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "tools/sasm/sasm.h"

namespace sasm {

namespace {

// Reads path into *text, replacing each `.include "name"` line (name relative to the including
// file's folder) by that file's lines, so a long game can be split by scene. *lines maps every
// line of *text back to its file and line for error messages.
bool ExpandIncludes(const std::string& path, int depth, std::string* text, std::vector<SourceLine>* lines,
                    std::string* error) {
  if (depth > 16) {
    *error = path + ": includes nest deeper than 16 files";
    return false;
  }
  std::vector<uint8_t> source;
  if (!platform::FileReadAll(path, &source)) {
    *error = "cannot read " + path;
    return false;
  }
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string all(source.begin(), source.end());
  size_t pos = 0;
  int number = 0;
  while (pos < all.size()) {
    size_t nl = all.find('\n', pos);
    std::string line = all.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? all.size() : nl + 1;
    ++number;
    size_t start = line.find_first_not_of(" \t");
    if (start != std::string::npos && line.compare(start, 8, ".include") == 0 &&
        (line.size() == start + 8 || line[start + 8] == ' ' || line[start + 8] == '\t')) {
      size_t open = line.find('"', start + 8);
      size_t close = open == std::string::npos ? open : line.find('"', open + 1);
      if (close == std::string::npos || close == open + 1) {
        *error = path + ": line " + std::to_string(number) + ": .include takes a quoted file name";
        return false;
      }
      if (!ExpandIncludes(folder + line.substr(open + 1, close - open - 1), depth + 1, text, lines, error))
        return false;
      continue;
    }
    text->append(line).push_back('\n');
    lines->emplace_back(path, number);
  }
  return true;
}

}  // namespace

bool ReadSource(const std::string& path, std::string* text, std::vector<SourceLine>* lines, std::string* error) {
  text->clear();
  lines->clear();
  return ExpandIncludes(path, 0, text, lines, error);
}

// "line N" in an assembler message, as "file:M" of the file the expanded line N came from.
std::string MapSourceLines(const std::string& message, const std::vector<SourceLine>& lines) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t at = message.find("line ", pos);
    size_t digits = at == std::string::npos ? at : at + 5;
    size_t end = digits;
    while (end != std::string::npos && end < message.size() && message[end] >= '0' && message[end] <= '9') ++end;
    if (at == std::string::npos || end == digits) {
      out += message.substr(pos);
      return out;
    }
    size_t n = std::stoul(message.substr(digits, end - digits));
    out += message.substr(pos, at - pos);
    if (n >= 1 && n <= lines.size())
      out += lines[n - 1].first + ":" + std::to_string(lines[n - 1].second);
    else
      out += message.substr(at, end - at);
    pos = end;
  }
}


}  // namespace sasm
