// TGA and BMP readers. Both check every size against the bytes given before reading a pixel:
// truncated data, unsupported depths, palette indexes past the palette and absurd sizes are
// refused (false), never read past.
#include <algorithm>
#include <cstring>

#include "vel/image/image.h"

namespace vel::image {

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

constexpr size_t kTgaHeader = 18;

// One TGA pixel of `bpp` bytes (1 grey, 3 BGR, 4 BGRA) as ARGB.
inline uint32_t TgaPixel(const uint8_t* p, int bpp) {
  switch (bpp) {
    case 1: return 0xFF000000u | p[0] * 0x010101u;
    case 3: return 0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    default: return Le32(p);
  }
}

struct TgaInfo {
  int w, h, bpp;
  bool rle, top_down;
  size_t data_at;
};

bool TgaParse(const uint8_t* d, size_t size, TgaInfo* t) {
  if (d == nullptr || size < kTgaHeader) return false;
  uint8_t id_len = d[0];
  uint8_t map_type = d[1];
  uint8_t type = d[2];
  // Colour-mapped images (and any colour map) are not supported.
  if (map_type != 0) return false;
  if (type != 2 && type != 3 && type != 10 && type != 11) return false;
  t->w = Le16(d + 12);
  t->h = Le16(d + 14);
  int depth = d[16];
  if (!SideOk(t->w, t->h)) return false;
  bool grey = type == 3 || type == 11;
  if (grey ? depth != 8 : (depth != 24 && depth != 32)) return false;
  t->bpp = depth / 8;
  t->rle = type >= 9;
  t->top_down = (d[17] & 0x20) != 0;
  t->data_at = kTgaHeader + id_len;
  return t->data_at <= size;
}

}  // namespace

bool DecodeTga(const uint8_t* d, size_t size, Image* out) {
  TgaInfo t;
  if (!TgaParse(d, size, &t)) return false;
  size_t count = static_cast<size_t>(t.w) * t.h;
  const uint8_t* p = d + t.data_at;
  size_t left = size - t.data_at;
  // The data must be able to hold the picture before the picture is allocated: raw pixels
  // one by one, run-length packets at most 128 pixels for a count byte and one pixel.
  if (!t.rle ? left / t.bpp < count : left / (1u + t.bpp) < (count + 127) / 128) return false;
  std::vector<uint32_t> px(count);
  if (!t.rle) {
    for (size_t i = 0; i < count; ++i) px[i] = TgaPixel(p + i * t.bpp, t.bpp);
  } else {
    size_t i = 0;
    while (i < count) {
      if (left < 1) return false;
      uint8_t c = *p++;
      --left;
      size_t n = (c & 0x7F) + 1u;
      if (n > count - i) return false;  // a packet may not run past the image
      if (c & 0x80) {
        if (left < static_cast<size_t>(t.bpp)) return false;
        uint32_t v = TgaPixel(p, t.bpp);
        p += t.bpp;
        left -= t.bpp;
        for (size_t k = 0; k < n; ++k) px[i++] = v;
      } else {
        if (left / t.bpp < n) return false;
        for (size_t k = 0; k < n; ++k, p += t.bpp) px[i++] = TgaPixel(p, t.bpp);
        left -= n * t.bpp;
      }
    }
  }
  // Stored bottom row first unless the origin bit says otherwise: turned over in place.
  if (!t.top_down)
    for (int y = 0; y < t.h / 2; ++y) {
      uint32_t* top = &px[static_cast<size_t>(y) * t.w];
      std::swap_ranges(top, top + t.w, &px[static_cast<size_t>(t.h - 1 - y) * t.w]);
    }
  out->width = t.w;
  out->height = t.h;
  out->pixels = std::move(px);
  return true;
}

namespace {

struct BmpInfo {
  int w, h, depth;
  bool top_down;
  size_t data_at, palette_at;
  uint32_t palette_count;
};

bool BmpParse(const uint8_t* d, size_t size, BmpInfo* b) {
  if (d == nullptr || size < 54 || d[0] != 'B' || d[1] != 'M') return false;
  uint32_t info_size = Le32(d + 14);
  // The 40-byte header and its longer successors; the old 12-byte core header is refused.
  if (info_size < 40 || info_size > 256 || 14u + info_size > size) return false;
  int32_t w = static_cast<int32_t>(Le32(d + 18));
  int32_t h = static_cast<int32_t>(Le32(d + 22));
  uint16_t planes = Le16(d + 26);
  b->depth = Le16(d + 28);
  uint32_t compression = Le32(d + 30);
  if (planes != 1 || compression != 0) return false;  // BI_RGB only
  if (b->depth != 8 && b->depth != 24 && b->depth != 32) return false;
  b->top_down = h < 0;
  int64_t ah = h < 0 ? -static_cast<int64_t>(h) : h;
  if (!SideOk(w, ah)) return false;
  b->w = w;
  b->h = static_cast<int>(ah);
  b->data_at = Le32(d + 10);
  b->palette_at = 14u + info_size;
  b->palette_count = 0;
  if (b->depth == 8) {
    uint32_t n = Le32(d + 46);
    if (n == 0 || n > 256) n = 256;
    // The palette must lie inside the file (entries past it cannot be used).
    size_t room = size > b->palette_at ? (size - b->palette_at) / 4 : 0;
    b->palette_count = n < room ? n : static_cast<uint32_t>(room);
    if (b->palette_count == 0) return false;
  }
  return true;
}

}  // namespace

bool DecodeBmp(const uint8_t* d, size_t size, Image* out) {
  BmpInfo b;
  if (!BmpParse(d, size, &b)) return false;
  size_t row_bytes = ((static_cast<size_t>(b.w) * b.depth + 31) / 32) * 4;  // rows padded to 4 bytes
  if (b.data_at > size || (size - b.data_at) / row_bytes < static_cast<size_t>(b.h)) return false;
  Image im;
  im.width = b.w;
  im.height = b.h;
  im.pixels.resize(static_cast<size_t>(b.w) * b.h);
  uint32_t palette[256] = {};
  for (uint32_t i = 0; i < b.palette_count; ++i) {
    const uint8_t* e = d + b.palette_at + i * 4;
    palette[i] = 0xFF000000u | static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[0];
  }
  bool any_alpha = false;
  for (int y = 0; y < b.h; ++y) {
    const uint8_t* row = d + b.data_at + row_bytes * static_cast<size_t>(y);
    int dy = b.top_down ? y : b.h - 1 - y;
    uint32_t* o = &im.pixels[static_cast<size_t>(dy) * b.w];
    for (int x = 0; x < b.w; ++x) {
      if (b.depth == 8) {
        uint8_t idx = row[x];
        if (idx >= b.palette_count) return false;
        o[x] = palette[idx];
      } else if (b.depth == 24) {
        const uint8_t* p = row + x * 3;
        o[x] = 0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
      } else {
        o[x] = Le32(row + x * 4);
        any_alpha = any_alpha || (o[x] >> 24) != 0;
      }
    }
  }
  // Most writers leave the fourth byte of 32-bit BMPs at 0: an all-zero alpha means opaque.
  if (b.depth == 32 && !any_alpha)
    for (uint32_t& v : im.pixels) v |= 0xFF000000u;
  *out = std::move(im);
  return true;
}

bool PeekTga(const uint8_t* d, size_t size, int* w, int* h) {
  TgaInfo t;
  if (!TgaParse(d, size, &t)) return false;
  *w = t.w;
  *h = t.h;
  return true;
}

bool PeekBmp(const uint8_t* d, size_t size, int* w, int* h) {
  BmpInfo b;
  if (!BmpParse(d, size, &b)) return false;
  *w = b.w;
  *h = b.h;
  return true;
}

}  // namespace vel::image
