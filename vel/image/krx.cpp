// The .krx container (KRX.md): our header, then a PNG stream. A difference image is drawn
// over its base image, which is looked up beside it by name.
#include <cstring>

#include "platform/byte_io.h"
#include "vel/image/image.h"
#include "vel/image/krx_format.h"

namespace vel::image {

namespace {

constexpr int kMaxBaseDepth = 4;

bool ReadHeader(const uint8_t* data, size_t size, krx::Header* h) {
  platform::ByteReader r(data, size);
  krx::HeaderLayout(r, *h);
  if (!r.Ok() || std::memcmp(h->magic, krx::kMagic, 4) != 0) return false;
  if (h->version < 1 || h->header_size < krx::kHeaderSize || h->header_size > size) return false;
  return SideOk(h->width, h->height);
}

// The folder part of a CP932 path, with its separator ("" when none). A trail byte can be 0x5C,
// so lead bytes are stepped over rather than searched.
std::string FolderOf(const std::string& path) {
  size_t cut = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/') cut = i + 1;
  }
  return path.substr(0, cut);
}

// Straight-alpha "over" of one pixel (the patch over its base).
uint32_t OverStraight(uint32_t dst, uint32_t src) {
  uint32_t sa = src >> 24;
  if (sa == 255) return src;
  if (sa == 0) return dst;
  uint32_t da = dst >> 24;
  // out_a = sa + da (1 - sa); out_c = (sc sa + dc da (1 - sa)) / out_a, in 1/255 units.
  uint32_t db = da * (255 - sa);  // up to 65025
  uint32_t oa255 = sa * 255 + db;
  uint32_t out = ((oa255 + 127) / 255) << 24;
  for (int sh = 0; sh <= 16; sh += 8) {
    uint32_t sc = (src >> sh) & 255, dc = (dst >> sh) & 255;
    uint32_t c = (sc * sa * 255 + dc * db + oa255 / 2) / oa255;
    out |= (c > 255 ? 255 : c) << sh;
  }
  return out;
}

}  // namespace

bool PeekKrx(const uint8_t* data, size_t size, int* w, int* h) {
  krx::Header hd;
  if (!ReadHeader(data, size, &hd)) return false;
  *w = hd.width;
  *h = hd.height;
  return true;
}

LoadStatus DecodeKrx(const uint8_t* data, size_t size, const std::string& path, Image* out, ImageExtras* extras,
                     std::string* base_name, int depth) {
  krx::Header hd;
  if (!ReadHeader(data, size, &hd)) return LoadStatus::kBad;
  Image patch;
  if (!DecodePng(data + hd.header_size, size - hd.header_size, &patch)) return LoadStatus::kBad;

  ImageExtras ex;
  ex.has_krx = true;
  ex.origin_x = krx::Signed16(hd.origin_x);
  ex.origin_y = krx::Signed16(hd.origin_y);
  ex.cell_w = hd.cell_w;
  ex.cell_h = hd.cell_h;
  ex.cell_count = hd.cell_count;
  ex.ms_per_frame = hd.ms_per_frame;
  ex.colour = hd.colour == 0 ? 0xFFFFFFFFu : hd.colour;

  char name[krx::kBaseNameSize + 1] = {};
  std::memcpy(name, hd.base_name, krx::kBaseNameSize);
  bool difference = (hd.flags & krx::kFlagDifference) != 0 || name[0] != 0;
  if (!difference) {
    if (patch.width != hd.width || patch.height != hd.height) return LoadStatus::kBad;
    *out = std::move(patch);
    *extras = ex;
    return LoadStatus::kOk;
  }

  auto base_missing = [&] {
    if (base_name) *base_name = name;
    return LoadStatus::kBaseMissing;
  };
  // The base is a plain file name beside this one: a name from a file never picks a folder.
  bool plain = name[0] != 0 && name[0] != '.' && std::strpbrk(name, "/\\:") == nullptr;
  if (!plain || depth >= kMaxBaseDepth) return base_missing();
  std::string base_path = FolderOf(path) + name;
  Image base;
  ImageExtras base_ex;
  std::string nested;
  LoadStatus st;
  if (std::strchr(name, '.') != nullptr) {
    st = LoadImageFile(base_path, &base, &base_ex, &nested, depth + 1);
  } else {
    st = LoadImageFile(base_path + ".krx", &base, &base_ex, &nested, depth + 1);
    if (st == LoadStatus::kMissing) st = LoadImageFile(base_path + ".png", &base, &base_ex, &nested, depth + 1);
  }
  if (st != LoadStatus::kOk) return base_missing();
  if (base.width != hd.width || base.height != hd.height) return LoadStatus::kBad;

  // The patch goes over the base at the difference position, clipped to the base.
  int dx = krx::Signed16(hd.diff_x), dy = krx::Signed16(hd.diff_y);
  for (int y = 0; y < patch.height; ++y) {
    int ty = y + dy;
    if (ty < 0 || ty >= base.height) continue;
    for (int x = 0; x < patch.width; ++x) {
      int tx = x + dx;
      if (tx < 0 || tx >= base.width) continue;
      uint32_t& d = base.pixels[static_cast<size_t>(ty) * base.width + tx];
      d = OverStraight(d, patch.pixels[static_cast<size_t>(y) * patch.width + x]);
    }
  }
  *out = std::move(base);
  *extras = ex;
  return LoadStatus::kOk;
}

}  // namespace vel::image
