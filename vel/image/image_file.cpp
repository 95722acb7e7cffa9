// Format sniffing, whole-file reads and the load entry points of the sprite family.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <vel/file.h>
#include "vel/image/image.h"

namespace vel::image {

bool PeekTga(const uint8_t* d, size_t size, int* w, int* h);
bool PeekBmp(const uint8_t* d, size_t size, int* w, int* h);
bool PeekJpeg(const uint8_t* d, size_t size, int* w, int* h);

namespace {

bool EndsWithNoCase(const std::string& s, const char* tail) {
  size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char a = s[s.size() - n + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != tail[i]) return false;
  }
  return true;
}

bool PeekPng(const uint8_t* d, size_t size, int* w, int* h) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size < 24 || std::memcmp(d, sig, 8) != 0 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
  uint32_t pw = static_cast<uint32_t>(d[16]) << 24 | d[17] << 16 | d[18] << 8 | d[19];
  uint32_t ph = static_cast<uint32_t>(d[20]) << 24 | d[21] << 16 | d[22] << 8 | d[23];
  if (!SideOk(pw, ph)) return false;
  *w = static_cast<int>(pw);
  *h = static_cast<int>(ph);
  return true;
}

constexpr size_t kMaxFileSize = size_t{512} << 20;

}  // namespace

Format Sniff(const uint8_t* d, size_t size, const std::string& name) {
  if (size >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') return Format::kPng;
  if (size >= 4 && std::memcmp(d, "KRX3", 4) == 0) return Format::kKrx;
  if (size >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Format::kJpeg;
  if (size >= 2 && d[0] == 'B' && d[1] == 'M') return Format::kBmp;
  if (EndsWithNoCase(name, ".tga")) return Format::kTga;
  return Format::kUnknown;
}

bool PeekSize(Format f, const uint8_t* d, size_t size, int* w, int* h) {
  switch (f) {
    case Format::kPng: return PeekPng(d, size, w, h);
    case Format::kJpeg: return PeekJpeg(d, size, w, h);
    case Format::kTga: return PeekTga(d, size, w, h);
    case Format::kBmp: return PeekBmp(d, size, w, h);
    case Format::kKrx: return PeekKrx(d, size, w, h);
    default: return false;
  }
}

namespace {

// A byte vector whose resize leaves the new bytes as they are: the file read overwrites them
// all (a background is megabytes, cleared for nothing otherwise).
template <class T>
struct NoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = NoInitAllocator<U>;
  };
  NoInitAllocator() = default;
  template <class U>
  NoInitAllocator(const NoInitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using FileBytes = std::vector<uint8_t, NoInitAllocator<uint8_t>>;

// Reads up to `limit` bytes from the start of the file; *file_size gets its whole size. A
// file larger than max_file is refused unread.
template <class Bytes>
bool ReadImagePrefix(const std::string& cp932_path, size_t limit, uint64_t max_file, Bytes* out,
                     uint64_t* file_size) {
  out->clear();
  if (cp932_path.empty()) return false;
  // Through the file family: the data folder and archives for relative names, the file itself
  // for absolute paths.
  int fd = VelFileCreate(cp932_path.c_str(), nullptr);
  if (fd < 0) return false;
  int64_t size = VelFileSize(fd);
  bool ok = size >= 0 && static_cast<uint64_t>(size) <= max_file;
  if (ok) {
    *file_size = static_cast<uint64_t>(size);
    out->resize(static_cast<size_t>(std::min<uint64_t>(*file_size, limit)));
    size_t got = 0;
    while (ok && got < out->size()) {
      size_t want = std::min<size_t>(out->size() - got, size_t{1} << 30);
      int n = VelFileRead(fd, out->data() + got, static_cast<int>(want));
      ok = n > 0;
      if (ok) got += static_cast<size_t>(n);
    }
  }
  VelFileClose(fd);
  if (!ok) out->clear();
  return ok;
}

// Enough for every header: PNG's IHDR, TGA's id field, BMP's palette, a .krx header (whose
// size is a 16-bit word) and the markers of most JPEG files.
constexpr size_t kHeaderRead = 64 * 1024;

}  // namespace

bool ReadImageFile(const std::string& cp932_path, std::vector<uint8_t>* out) {
  uint64_t size = 0;
  return ReadImagePrefix(cp932_path, kMaxFileSize, kMaxFileSize, out, &size);
}

LoadStatus LoadImageBytes(const uint8_t* data, size_t size, const std::string& path, Image* out,
                          ImageExtras* extras, std::string* base_name, int depth) {
  *extras = ImageExtras{};
  bool ok = false;
  switch (Sniff(data, size, path)) {
    case Format::kPng: ok = DecodePng(data, size, out); break;
    case Format::kJpeg: ok = DecodeJpeg(data, size, out); break;
    case Format::kTga: ok = DecodeTga(data, size, out); break;
    case Format::kBmp: ok = DecodeBmp(data, size, out); break;
    case Format::kKrx: return DecodeKrx(data, size, path, out, extras, base_name, depth);
    default: ok = false; break;
  }
  return ok ? LoadStatus::kOk : LoadStatus::kBad;
}

LoadStatus LoadImageFile(const std::string& path, Image* out, ImageExtras* extras, std::string* base_name,
                         int depth) {
  FileBytes bytes;
  uint64_t size = 0;
  if (!ReadImagePrefix(path, kMaxFileSize, kMaxFileSize, &bytes, &size)) return LoadStatus::kMissing;
  return LoadImageBytes(bytes.data(), bytes.size(), path, out, extras, base_name, depth);
}

LoadStatus PeekImageFile(const std::string& path, int* w, int* h) {
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  if (!ReadImagePrefix(path, kHeaderRead, UINT64_MAX, &bytes, &size)) return LoadStatus::kMissing;
  Format f = Sniff(bytes.data(), bytes.size(), path);
  if (PeekSize(f, bytes.data(), bytes.size(), w, h)) return LoadStatus::kOk;
  // A JPEG's size marker may follow long metadata segments: then the whole file is read.
  if (f != Format::kJpeg || size <= bytes.size()) return LoadStatus::kBad;
  if (!ReadImageFile(path, &bytes)) return LoadStatus::kBad;
  return PeekSize(f, bytes.data(), bytes.size(), w, h) ? LoadStatus::kOk : LoadStatus::kBad;
}

}  // namespace vel::image
