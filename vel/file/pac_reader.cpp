#include "vel/file/pac_reader.h"

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/byte_io.h"
#include "platform/cp932.h"
#include "vel/file/file_name.h"

namespace vel::file {
namespace {

constexpr uint32_t kEndSig = 0x06054b50;
constexpr uint32_t kZip64EndSig = 0x06064b50;
constexpr uint32_t kZip64LocatorSig = 0x07064b50;
constexpr uint32_t kCentralSig = 0x02014b50;
constexpr uint32_t kLocalSig = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
// A central directory beyond this is not one of ours (about 5 million entries).
constexpr uint64_t kMaxDirectory = 256u << 20;
// Deflate gives at most 1032 bytes per input byte (a 258-byte match in two one-bit codes);
// the slack covers a block header and the first literals of a tiny stream.
constexpr uint64_t kDeflateMaxRatio = 1032;
constexpr uint64_t kDeflateSlack = 1024;
// Inflating starts with this much and doubles as the stream fills it.
constexpr size_t kInflateFirstBuffer = 64 * 1024;

bool ReadAt(const PacSource& src, uint64_t off, void* buf, size_t n) {
  if (off > src.size || n > src.size - off) return false;
  return n == 0 || src.read(src.ctx, off, buf, n);
}

uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

bool Fail(std::string* error, const char* what) {
  if (error) *error = what;
  return false;
}

// The fields ZIP64 may move out of the record, with the values the record itself holds.
struct Zip64Fields {
  uint64_t size, packed_size, local_offset;
  uint32_t disk;
};

// Reads the ZIP64 extended-information field (0x0001): each field that is all ones in the
// record is stored there, in this order. Also picks up the Info-ZIP Unicode path (0x7075).
bool ParseExtra(const uint8_t* p, size_t n, Zip64Fields* z, std::string_view raw_name, std::string* utf8_name) {
  platform::ByteReader r(p, n);
  while (r.Remaining() >= 4) {
    uint16_t id = r.U16();
    uint16_t len = r.U16();
    const uint8_t* body = r.Take(len);
    if (body == nullptr) return true;  // a short trailing field is ignored, as other readers do
    platform::ByteReader f(body, len);
    if (id == 0x0001) {
      if (z->size == 0xFFFFFFFFu) z->size = f.U64();
      if (z->packed_size == 0xFFFFFFFFu) z->packed_size = f.U64();
      if (z->local_offset == 0xFFFFFFFFu) z->local_offset = f.U64();
      if (z->disk == 0xFFFFu) z->disk = f.U32();
      if (!f.Ok()) return false;
    } else if (id == 0x7075 && len >= 5 && body[0] == 1) {
      uint32_t crc = Le32(body + 1);
      uint32_t have = static_cast<uint32_t>(
          crc32(0, reinterpret_cast<const Bytef*>(raw_name.data()), static_cast<uInt>(raw_name.size())));
      // Only valid while the header name is the one it was made for.
      if (crc == have) utf8_name->assign(reinterpret_cast<const char*>(body + 5), len - 5);
    }
  }
  return true;
}

bool ReadFd(void* ctx, uint64_t off, void* buf, size_t n) {
  int fd = static_cast<int>(reinterpret_cast<intptr_t>(ctx));
  uint8_t* p = static_cast<uint8_t*>(buf);
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, static_cast<off_t>(off));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    off += static_cast<uint64_t>(r);
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool ReadMemory(void* ctx, uint64_t off, void* buf, size_t n) {
  std::memcpy(buf, static_cast<const uint8_t*>(ctx) + off, n);
  return true;
}

}  // namespace

PacSource PacFileSource(int fd, uint64_t size) {
  return PacSource{&ReadFd, reinterpret_cast<void*>(static_cast<intptr_t>(fd)), size};
}

PacSource PacMemorySource(const void* data, size_t size) {
  return PacSource{&ReadMemory, const_cast<void*>(data), data ? size : 0};
}

bool PacParse(const PacSource& src, PacIndex* out, std::string* error) {
  *out = PacIndex{};
  if (src.size < kEndSize) return Fail(error, "too short for a zip archive");

  // The end record sits in the last 22 + 65535 bytes (its comment may be that long).
  uint64_t tail_size = std::min<uint64_t>(src.size, kEndSize + 0xFFFF);
  uint64_t tail_at = src.size - tail_size;
  std::vector<uint8_t> tail(static_cast<size_t>(tail_size));
  if (!ReadAt(src, tail_at, tail.data(), tail.size())) return Fail(error, "cannot read the end record");
  size_t end_pos = SIZE_MAX;
  for (size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
    if (Le32(&tail[i]) != kEndSig) continue;
    size_t comment = tail[i + 20] | tail[i + 21] << 8;
    if (comment <= tail.size() - kEndSize - i) {
      end_pos = i;
      break;
    }
  }
  if (end_pos == SIZE_MAX) return Fail(error, "no end record (not a zip archive, or truncated)");
  uint64_t end_at = tail_at + end_pos;
  platform::ByteReader er(&tail[end_pos], kEndSize);
  er.U32();
  uint32_t disk = er.U16();
  uint32_t dir_disk = er.U16();
  uint64_t count_here = er.U16();
  uint64_t count = er.U16();
  uint64_t dir_size = er.U32();
  uint64_t dir_at = er.U32();
  uint64_t dir_limit = end_at;  // the directory ends before what follows it

  // ZIP64: a locator right before the end record points at the 64-bit end record.
  if (end_at >= kZip64LocatorSize) {
    uint8_t loc[kZip64LocatorSize];
    if (ReadAt(src, end_at - kZip64LocatorSize, loc, sizeof loc) && Le32(loc) == kZip64LocatorSig) {
      platform::ByteReader lr(loc, sizeof loc);
      lr.U32();
      uint32_t end64_disk = lr.U32();
      uint64_t end64_at = lr.U64();
      uint32_t disks = lr.U32();
      if (end64_disk != 0 || disks > 1) return Fail(error, "multi-volume archives are not supported");
      uint8_t rec[kZip64EndSize];
      if (end64_at > end_at - kZip64LocatorSize || end_at - kZip64LocatorSize - end64_at < kZip64EndSize ||
          !ReadAt(src, end64_at, rec, sizeof rec) || Le32(rec) != kZip64EndSig)
        return Fail(error, "damaged ZIP64 end record");
      platform::ByteReader zr(rec, sizeof rec);
      zr.U32();
      zr.U64();  // record size
      zr.U16();  // version made by
      zr.U16();  // version needed
      disk = zr.U32();
      dir_disk = zr.U32();
      count_here = zr.U64();
      count = zr.U64();
      dir_size = zr.U64();
      dir_at = zr.U64();
      dir_limit = end64_at;
    }
  }
  if (disk != 0 || dir_disk != 0 || count_here != count) return Fail(error, "multi-volume archives are not supported");
  if (dir_at > dir_limit || dir_size > dir_limit - dir_at) return Fail(error, "central directory outside the file");
  if (dir_size > kMaxDirectory) return Fail(error, "central directory too large");
  if (count > dir_size / kCentralSize) return Fail(error, "entry count does not fit the central directory");

  std::vector<uint8_t> dir(static_cast<size_t>(dir_size));
  if (!ReadAt(src, dir_at, dir.data(), dir.size())) return Fail(error, "cannot read the central directory");
  platform::ByteReader r(dir.data(), dir.size());
  out->entries.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    if (r.U32() != kCentralSig) return Fail(error, "damaged central directory");
    r.U16();  // version made by
    r.U16();  // version needed
    uint16_t flags = r.U16();
    uint16_t method = r.U16();
    r.U32();  // time and date
    uint32_t crc = r.U32();
    Zip64Fields z;
    z.packed_size = r.U32();
    z.size = r.U32();
    uint16_t name_len = r.U16();
    uint16_t extra_len = r.U16();
    uint16_t comment_len = r.U16();
    z.disk = r.U16();
    r.U16();  // internal attributes
    r.U32();  // external attributes
    z.local_offset = r.U32();
    const uint8_t* name = r.Take(name_len);
    const uint8_t* extra = r.Take(extra_len);
    r.Skip(comment_len);
    if (!r.Ok()) return Fail(error, "damaged central directory");
    std::string_view raw(reinterpret_cast<const char*>(name), name_len);
    std::string unicode;
    if (!ParseExtra(extra, extra_len, &z, raw, &unicode)) return Fail(error, "damaged ZIP64 field");
    if (z.disk != 0) return Fail(error, "multi-volume archives are not supported");
    // The data lies between the local header and the central directory.
    if (z.local_offset > dir_at || dir_at - z.local_offset < kLocalSize ||
        z.packed_size > dir_at - z.local_offset - kLocalSize)
      return Fail(error, "entry outside the file");

    PacEntry e;
    e.local_offset = z.local_offset;
    e.packed_size = z.packed_size;
    e.size = z.size;
    e.crc = crc;
    e.method = method;
    e.flags = flags;
    if (flags & 0x800) unicode.assign(raw);
    // Info-ZIP on Linux stores UTF-8 names unflagged: a name that reads as UTF-8 answers
    // to that spelling as well as to its bytes taken as CP932.
    std::string also;
    if (unicode.empty()) {
      bool high = false;
      for (char c : raw) high = high || static_cast<unsigned char>(c) >= 0x80;
      int replaced = 0;
      if (high) also = platform::Utf8ToCp932(raw, &replaced);
      if (replaced > 0) also.clear();
    }
    if (!unicode.empty()) {
      int replaced = 0;
      e.name = platform::Utf8ToCp932(unicode, &replaced);
      if (replaced > 0) {
        ++out->unnamed;
        continue;
      }
    } else {
      e.name.assign(raw);
    }
    // Folder entries carry no data.
    if (NameEndsWithSeparator(e.name)) continue;
    std::string key = NameKey(e.name);
    if (key.empty()) continue;
    uint32_t index = static_cast<uint32_t>(out->entries.size());
    out->entries.push_back(std::move(e));
    out->by_key.emplace(std::move(key), index);
    if (!also.empty()) out->by_key.emplace(NameKey(also), index);
  }
  return true;
}

bool PacEntryReadable(const PacEntry& e, std::string* error) {
  if (e.flags & 0x1) return Fail(error, "encrypted entry");
  if (e.method != 0 && e.method != 8) return Fail(error, "unsupported compression method");
  if (e.size > 0xFFFFFFFFu) return Fail(error, "entry larger than 4 GB");
  if (e.method == 0 && e.packed_size != e.size) return Fail(error, "stored entry with two sizes");
  return true;
}

bool PacLocate(const PacSource& src, const PacEntry& e, uint64_t* data_offset, std::string* error) {
  uint8_t h[kLocalSize];
  if (!ReadAt(src, e.local_offset, h, sizeof h) || Le32(h) != kLocalSig) return Fail(error, "damaged local header");
  uint64_t name_len = h[26] | h[27] << 8;
  uint64_t extra_len = h[28] | h[29] << 8;
  uint64_t at = e.local_offset + kLocalSize + name_len + extra_len;  // no overflow: all < 2^48
  if (at > src.size || e.packed_size > src.size - at) return Fail(error, "entry data outside the file");
  *data_offset = at;
  return true;
}

bool PacInflate(const PacSource& src, const PacEntry& e, uint64_t data_offset, size_t max_size,
                std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  // zlib counts in 32 bits: the size plus the spare byte must fit.
  if (e.size > max_size || e.size >= 0xFFFFFFFFu) return Fail(error, "deflated entry too large to inflate");
  if (data_offset > src.size || e.packed_size > src.size - data_offset) return Fail(error, "entry data outside the file");
  if (e.size > e.packed_size * kDeflateMaxRatio + kDeflateSlack)
    return Fail(error, "deflated entry claims more than its data can hold");
  // The buffer grows with what the stream really gives, so a size that lies costs no more
  // than the bytes that are there. One spare byte shows a stream that would run past it.
  const size_t cap = static_cast<size_t>(e.size) + 1;
  try {
    out->resize(std::min(cap, kInflateFirstBuffer));
  } catch (...) {
    return Fail(error, "out of memory inflating an entry");
  }
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Fail(error, "zlib failed to start");
  uint8_t chunk[64 * 1024];
  uint64_t left = e.packed_size;
  uint64_t at = data_offset;
  z.next_out = out->data();
  z.avail_out = static_cast<uInt>(out->size());
  bool ok = false;
  const char* why = "damaged deflate data";
  for (;;) {
    if (z.avail_out == 0 && out->size() < cap) {
      size_t done = out->size();
      try {
        out->resize(std::min(cap, done * 2));
      } catch (...) {
        why = "out of memory inflating an entry";
        break;
      }
      z.next_out = out->data() + done;
      z.avail_out = static_cast<uInt>(out->size() - done);
    }
    if (z.avail_in == 0 && left > 0) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(left, sizeof chunk));
      if (!ReadAt(src, at, chunk, n)) {
        why = "cannot read entry data";
        break;
      }
      at += n;
      left -= n;
      z.next_in = chunk;
      z.avail_in = static_cast<uInt>(n);
    }
    int ret = inflate(&z, Z_NO_FLUSH);
    if (z.total_out > e.size) {
      why = "deflated entry does not match its size";
      break;
    }
    if (ret == Z_STREAM_END) {
      ok = z.total_out == e.size;
      if (!ok) why = "deflated entry does not match its size";
      break;
    }
    if (ret == Z_BUF_ERROR && z.avail_in == 0 && left == 0) {
      why = "deflated entry is truncated";
      break;
    }
    if (ret != Z_OK && ret != Z_BUF_ERROR) break;
  }
  inflateEnd(&z);
  if (ok) {
    out->resize(static_cast<size_t>(e.size));
    uint32_t crc = static_cast<uint32_t>(crc32(0, out->data(), static_cast<uInt>(out->size())));
    if (crc != e.crc) {
      ok = false;
      why = "entry checksum mismatch";
    }
  }
  if (!ok) {
    out->clear();
    out->shrink_to_fit();
    return Fail(error, why);
  }
  return true;
}

}  // namespace vel::file
