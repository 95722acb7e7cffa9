// sasm, the script assembler: turns a readable UTF-8 source into Script.src and the four data
// lists (File.dat, Text.dat, Mem.dat, Point.dat), and reads a Script.src back as source text.
// The syntax is described in tools/sasm/README.md. Every error names its source line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sasm {

// The five file images of one assembled source.
struct Images {
  std::vector<uint8_t> vScript;  // Script.src
  std::vector<uint8_t> vFile;    // File.dat
  std::vector<uint8_t> vText;    // Text.dat
  std::vector<uint8_t> vMem;     // Mem.dat
  std::vector<uint8_t> vPoint;   // Point.dat

  // What each name of the source stands for, so a test can find its ids: a label's number, a
  // text's TextId (byte offset of its Text.dat record), a file's FileId, a .mem table's first
  // word index, an .equ's value.
  std::map<std::string, uint32_t> mSymbols;
  // Each label's offset from the code base (byte 12 of Script.src).
  std::map<std::string, uint32_t> mLabelOffsets;
};

// The five file names, in the order the engine loads them.
inline constexpr const char* kOutputNames[5] = {"Script.src", "File.dat", "Text.dat", "Mem.dat", "Point.dat"};

// Assembles source into memory. On failure returns false and *error (when given) holds one line
// per problem, each beginning "line N: ".
bool AssembleImages(std::string_view source, Images* out, std::string* error);

// Writes the five images into out_dir (created when missing).
bool WriteImages(const Images& images, const std::string& out_dir, std::string* error);

// AssembleImages, then WriteImages.
bool Assemble(std::string_view source, const std::string& out_dir, std::string* error);

// Turns a Script.src image back into source text that assembles to the same words. With the
// Point.dat image (optional, may be null) labels are shown by name (L1, L2, ...).
bool Disassemble(const uint8_t* script, size_t script_size, const uint8_t* point, size_t point_size,
                 std::string* out, std::string* error);

// One line of a source read by ReadSource: the file it came from and its line number there.
using SourceLine = std::pair<std::string, int>;

// Reads the source at path into *text, replacing each `.include "name"` line (name relative to
// the including file's folder, nested at most 16 deep) by that file's lines, so a long game can be
// split by scene. *lines maps every line of *text to its file and line. False with *error set
// when a file cannot be read or an include is malformed.
bool ReadSource(const std::string& path, std::string* text, std::vector<SourceLine>* lines, std::string* error);

// An assembler message with each "line N" (N counted in ReadSource's text) as "file:M".
std::string MapSourceLines(const std::string& message, const std::vector<SourceLine>& lines);

}  // namespace sasm
