// Builds zip archives in memory for the file tests: stored or deflated entries, CP932 or
// flagged UTF-8 names, optionally in ZIP64 form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vel_file_test {

struct ZipItem {
  std::string name;  // bytes as stored in the archive
  std::string data;
  bool deflate = false;
  bool utf8_flag = false;
};

std::string BuildZip(const std::vector<ZipItem>& items, bool zip64 = false);
// Raw deflate (no zlib header), as zip stores it: one block of fixed Huffman codes.
std::string Deflate(const std::string& data);
uint32_t Crc32(const std::string& data);
void WriteFile(const std::string& native_path, const std::string& bytes);

}  // namespace vel_file_test
