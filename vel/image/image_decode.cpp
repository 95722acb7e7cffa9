// The decoders made public for the program's own pixel work: the same readers sprites use, so
// a mask decoded here lines up with the picture VelSpriteLoad made from the same file.
#include <cstdlib>
#include <cstring>

#include <vel/sprite.h>
#include "vel/image/image.h"

VEL_API int VelImageDecode(const void* bytes, size_t size, int kind, int* width, int* height, uint32_t** pixels) {
  if (bytes == nullptr || width == nullptr || height == nullptr || pixels == nullptr) return 0;
  const auto* d = static_cast<const uint8_t*>(bytes);
  vel::image::Image img;
  bool ok = false;
  switch (kind) {
    case VEL_IMAGE_BMP: ok = vel::image::DecodeBmp(d, size, &img); break;
    case VEL_IMAGE_TGA: ok = vel::image::DecodeTga(d, size, &img); break;
    case VEL_IMAGE_ANY: {
      vel::image::ImageExtras ex;
      std::string base;
      ok = vel::image::LoadImageBytes(d, size, "", &img, &ex, &base) == vel::image::LoadStatus::kOk;
      break;
    }
    default: return 0;
  }
  if (!ok || img.pixels.empty()) return 0;
  const size_t bytes_out = img.pixels.size() * sizeof(uint32_t);
  auto* out = static_cast<uint32_t*>(std::malloc(bytes_out));
  if (out == nullptr) return 0;
  std::memcpy(out, img.pixels.data(), bytes_out);
  *width = img.width;
  *height = img.height;
  *pixels = out;
  return 1;
}
