// PNG through libpng's simplified API: straight BGRA bytes, which is our pixel layout.
#include <png.h>

#include <cstring>

#include "vel/image/image.h"

namespace vel::image {

bool SideOk(int64_t w, int64_t h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

bool DecodePng(const uint8_t* data, size_t size, Image* out) {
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
