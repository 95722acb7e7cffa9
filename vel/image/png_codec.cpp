// PNG through libpng's simplified API: straight BGRA bytes, which is our pixel layout.
#include <png.h>

#include <cstring>

#include "vel/image/image.h"

namespace vel::image {

bool SideOk(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

namespace {

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
         p[3];
}

// True when the IDAT chunks hold enough compressed bytes for the picture the header claims:
// deflate reaches at most 1032 bytes per byte, and the filtered rows take at least a filter
// byte per row and w x h x (bits per pixel) bits (interlaced passes only add to that).
bool PngDataCanFill(const uint8_t* d, size_t size) {
  if (size < 33 || Be32(d + 8) != 13 || std::memcmp(d + 12, "IHDR", 4) != 0) return false;
  uint64_t w = Be32(d + 16), h = Be32(d + 20);
  int depth = d[24], type = d[25];
  int channels = type == 0 || type == 3 ? 1 : type == 2 ? 3 : type == 4 ? 2 : type == 6 ? 4 : 0;
  if (channels == 0 || depth < 1 || depth > 16 || !SideOk(static_cast<int64_t>(w), static_cast<int64_t>(h)))
    return false;
  uint64_t raw = h + w * h * static_cast<uint64_t>(channels * depth) / 8;
  uint64_t idat = 0;
  for (size_t at = 8; size - at >= 8;) {
    uint32_t len = Be32(d + at);
    bool is_idat = std::memcmp(d + at + 4, "IDAT", 4) == 0;
    size_t room = size - at - 8;
    if (is_idat) idat += len < room ? len : room;
    if (std::memcmp(d + at + 4, "IEND", 4) == 0 || len >= room || room - len < 4) break;
    at += 12 + static_cast<size_t>(len);
  }
  return idat * 1032 + 1024 >= raw;
}

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Image* out) {
  if (data == nullptr || !PngDataCanFill(data, size)) return false;
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, data, size)) return false;
  if (!SideOk(img.width, img.height)) {
    png_image_free(&img);
    return false;
  }
  img.format = PNG_FORMAT_BGRA;
  Image im;
  im.width = static_cast<int>(img.width);
  im.height = static_cast<int>(img.height);
  im.pixels.resize(static_cast<size_t>(im.width) * im.height);
  if (!png_image_finish_read(&img, nullptr, im.pixels.data(), im.width * 4, nullptr)) {
    png_image_free(&img);
    return false;
  }
  png_image_free(&img);
  *out = std::move(im);
  return true;
}

bool EncodePng(const uint32_t* argb, int w, int h, std::vector<uint8_t>* out) {
  if (!SideOk(w, h) || argb == nullptr) return false;
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(w);
  img.height = static_cast<png_uint_32>(h);
  img.format = PNG_FORMAT_BGRA;
  png_alloc_size_t bytes = 0;
  if (!png_image_write_get_memory_size(img, bytes, 0, argb, w * 4, nullptr)) return false;
  out->resize(bytes);
  if (!png_image_write_to_memory(&img, out->data(), &bytes, 0, argb, w * 4, nullptr)) return false;
  out->resize(bytes);
  return true;
}

}  // namespace vel::image
