/*
 * Writes zip archives byte by byte, so that a test decides what each field holds. BuildZip puts an
 * entry's local header and data into one buffer and its directory record into a second, which is
 * appended after the last entry, when its offset is known. Deflate packs data through BitWriter,
 * while the checksum is taken over the unpacked bytes. The ZIP64 form moves sizes, counts and
 * offsets into 64-bit fields and leaves all-ones markers in the old ones.
 */
#include "tests/vel_file/zip_builder.h"

#include <fstream>

#include "platform/byte_io.h"

namespace vel_file_test {

namespace {

// Bits go out least significant first; Huffman codes most significant bit first.
struct BitWriter {
  std::string out;
  uint32_t acc = 0;
  int n = 0;
  void Put(uint32_t v, int bits) {
    for (int i = 0; i < bits; ++i) PutBit((v >> i) & 1);
  }
  void PutCode(uint32_t code, int bits) {
    for (int i = bits - 1; i >= 0; --i) PutBit((code >> i) & 1);
  }
  void PutBit(uint32_t b) {
    acc |= b << n;
    if (++n == 8) {
      out.push_back(static_cast<char>(acc));
      acc = 0;
      n = 0;
    }
  }
  // Pads the last byte with zero bits. Without this call up to seven bits would stay in acc and be
  // lost.
  void Flush() {
    if (n) out.push_back(static_cast<char>(acc));
    acc = 0;
    n = 0;
  }
};

// Takes length symbols as well as bytes: 'a' (97) goes out as 0x91 in 8 bits, symbol 285 as 0xC5
// in 8.
void PutLiteral(BitWriter& w, unsigned lit) {
  if (lit < 144) w.PutCode(0x30 + lit, 8);
  else if (lit < 256) w.PutCode(0x190 + lit - 144, 9);
  else if (lit < 280) w.PutCode(lit - 256, 7);
  else w.PutCode(0xC0 + lit - 280, 8);
}

}  // namespace

uint32_t Crc32(const std::string& data) {
  static uint32_t table[256];
  static bool ready = false;
  if (!ready) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    ready = true;
  }
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string Deflate(const std::string& data) {
  // One block with the fixed codes: literals, and runs of the previous byte as
  // length-258 distance-1 matches, so repetitive data really shrinks.
  BitWriter w;
  w.Put(1, 1);  // final block
  w.Put(1, 2);  // fixed Huffman codes
  size_t i = 0;
  while (i < data.size()) {
    // Shorter runs go out as literals: 3000 equal bytes become one literal, 11 matches (2838
    // bytes) and 161 literals.
    size_t run = 0;
    while (i > 0 && run < 258 && i + run < data.size() && data[i + run] == data[i - 1]) ++run;
    if (run == 258) {
      PutLiteral(w, 285);  // length 258, no extra bits
      w.PutCode(0, 5);     // distance code 0: distance 1
      i += 258;
    } else {
      PutLiteral(w, static_cast<unsigned char>(data[i]));
      ++i;
    }
  }
  // The end-of-block symbol is written for empty data too, so "" packs to 10 bits, or two bytes.
  PutLiteral(w, 256);
  w.Flush();
  return w.out;
}

std::string BuildZip(const std::vector<ZipItem>& items, bool zip64) {
  platform::ByteWriter w;
  platform::ByteWriter dir;
  for (const ZipItem& it : items) {
    std::string packed = it.deflate ? Deflate(it.data) : it.data;
    uint32_t crc = Crc32(it.data);
    uint16_t flags = it.utf8_flag ? 0x800 : 0;
    uint16_t method = it.deflate ? 8 : 0;
    uint64_t local_at = w.Pos();
    w.U32(0x04034b50);
    w.U16(zip64 ? 45 : 20);
    w.U16(flags);
    w.U16(method);
    w.U32(0x00210000);
    w.U32(crc);
    w.U32(zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(packed.size()));
    w.U32(zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(it.data.size()));
    w.U16(static_cast<uint16_t>(it.name.size()));
    w.U16(zip64 ? 20 : 0);
    w.Bytes(it.name.data(), it.name.size());
    // The unpacked size comes first here, the reverse of the header above. The length 20 counts
    // the 4 bytes of tag and size plus 16 of values.
    if (zip64) {
      w.U16(1);
      w.U16(16);
      w.U64(it.data.size());
      w.U64(packed.size());
    }
    w.Bytes(packed.data(), packed.size());

    dir.U32(0x02014b50);
    dir.U16(zip64 ? 45 : 20);
    dir.U16(zip64 ? 45 : 20);
    dir.U16(flags);
    dir.U16(method);
    dir.U32(0x00210000);
    dir.U32(crc);
    dir.U32(zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(packed.size()));
    dir.U32(zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(it.data.size()));
    dir.U16(static_cast<uint16_t>(it.name.size()));
    dir.U16(zip64 ? 28 : 0);
    dir.U16(0);
    dir.U16(0);
    dir.U16(0);
    dir.U32(0);
    dir.U32(zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(local_at));
    dir.Bytes(it.name.data(), it.name.size());
    if (zip64) {
      dir.U16(1);
      dir.U16(24);
      dir.U64(it.data.size());
      dir.U64(packed.size());
      dir.U64(local_at);
    }
  }
  uint64_t dir_at = w.Pos();
  w.Bytes(dir.Data(), dir.Pos());
  if (zip64) {
    uint64_t end64_at = w.Pos();
    w.U32(0x06064b50);
    // Counts what follows this field: 2 + 2 + 4 + 4 + 4 x 8 = 44 bytes.
    w.U64(44);
    w.U16(45);
    w.U16(45);
    w.U32(0);
    w.U32(0);
    w.U64(items.size());
    w.U64(items.size());
    w.U64(dir.Pos());
    w.U64(dir_at);
    w.U32(0x07064b50);
    w.U32(0);
    w.U64(end64_at);
    w.U32(1);
  }
  w.U32(0x06054b50);
  w.U16(0);
  w.U16(0);
  w.U16(zip64 ? 0xFFFF : static_cast<uint16_t>(items.size()));
  w.U16(zip64 ? 0xFFFF : static_cast<uint16_t>(items.size()));
  w.U32(zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(dir.Pos()));
  w.U32(zip64 ? 0xFFFFFFFFu : static_cast<uint32_t>(dir_at));
  // No archive comment, so the end record is exactly 22 bytes; the tests patch its fields counting
  // back from the end.
  w.U16(0);
  const std::vector<uint8_t>& v = w.Vector();
  return std::string(v.begin(), v.end());
}

void WriteFile(const std::string& native_path, const std::string& bytes) {
  std::ofstream out(native_path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vel_file_test
