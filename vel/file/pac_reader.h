// The .pac reader: a zip archive's central directory (ZIP64 included), entries located through
// their local headers, deflated entries inflated with zlib. The reader works on any byte
// source, so the same code serves mounted files and the fuzz probe. Every size and offset
// taken from the archive is checked against the source before it is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vel::file {

// Reads n bytes at off into buf; false when they are not all there. The reader checks
// off + n against size before it calls read.
struct PacSource {
  bool (*read)(void* ctx, uint64_t off, void* buf, size_t n);
  void* ctx;
  uint64_t size;
};

struct PacEntry {
  std::string name;       // CP932, as stored (converted from UTF-8 when flagged so)
  uint64_t local_offset;  // of the local header
  uint64_t packed_size;
  uint64_t size;
  uint32_t crc;
  uint16_t method;        // 0 stored, 8 deflated; others are refused at open
  uint16_t flags;
};

struct PacIndex {
  std::vector<PacEntry> entries;
  std::unordered_map<std::string, uint32_t> by_key;  // NameKey -> entry; the first one wins
  int unnamed = 0;  // entries skipped because their UTF-8 name has no CP932 form
};

// Reads the central directory. false with *error set for anything that is not a whole,
// single-volume zip archive.
bool PacParse(const PacSource& src, PacIndex* out, std::string* error);
// Finds where the entry's data starts (past its local header) and checks it lies inside.
bool PacLocate(const PacSource& src, const PacEntry& e, uint64_t* data_offset, std::string* error);
// Inflates a deflated entry whose data starts at data_offset into *out (exactly e.size bytes,
// CRC checked). Entries larger than max_size, or than their packed size can reach, are
// refused; memory follows the bytes really inflated, not the size the entry claims.
bool PacInflate(const PacSource& src, const PacEntry& e, uint64_t data_offset, size_t max_size,
                std::vector<uint8_t>* out, std::string* error);
// True when the entry can be opened: stored or deflated, not encrypted, at most 4 GB - 1.
bool PacEntryReadable(const PacEntry& e, std::string* error);

// A source over a file descriptor (pread) and over memory.
PacSource PacFileSource(int fd, uint64_t size);
PacSource PacMemorySource(const void* data, size_t size);

}  // namespace vel::file
