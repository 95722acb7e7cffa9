/*
 * Picks BMP or TGA from the first two bytes, lets VEL decode, and hands the pixel buffer to the
 * caller, who owns it until AdvImageFree.
 */
#include "graphics/image_decode.h"

#include <cstdlib>

#include <vel/vel.h>

int AdvImageDecode(ArgbImage* out, const void* bytes, size_t size) {
  *out = {};
  const auto* d = static_cast<const uint8_t*>(bytes);
  const bool bmp = d != nullptr && size >= 2 && d[0] == 'B' && d[1] == 'M';
  // A colour-mapped TGA gets its own text: the picture is valid, just not a kind we read.
  if (!bmp && d != nullptr && size >= 2 && d[1] == 1) {
    VelDebugPrintf(16, 0, "err : match / tga index color");
    return 0;
  }
  int w = 0, h = 0;
  uint32_t* px = nullptr;
  if (!VelImageDecode(bytes, size, bmp ? VEL_IMAGE_BMP : VEL_IMAGE_TGA, &w, &h, &px)) {
    VelDebugPrintf(16, 0, "err : load memory / bloken?");
    return 0;
  }
  out->dwWidth = static_cast<uint32_t>(w);
  out->dwHeight = static_cast<uint32_t>(h);
  out->lpPixels = px;
  out->dwSize = static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4u;
  return 1;
}

void AdvImageFree(ArgbImage* image) {
  if (image == nullptr) return;
  // A failed decode leaves a null pointer, which free accepts; zeroing afterwards makes a second
  // call harmless.
  std::free(image->lpPixels);
  *image = {};
}
