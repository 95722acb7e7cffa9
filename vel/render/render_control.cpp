// Test and benchmark controls of the render family.
#include "vel/render/render_control.h"

#include <cstring>
#include <string>
#include <vector>

#include <turbojpeg.h>

#include <vel/sprite.h>
#include "vel/image/image.h"
#include "vel/render/band_pool.h"
#include "vel/render/blend.h"
#include "vel/render/sprite.h"

// Gives tests direct access to the sprite count, the thread cap, the pixel row loops and the image
// codecs. The row calls check their arguments, then run the reference loop for impl 0 and the
// production loop for any other value. The image calls work on memory and copy their result only
// when the buffer is large enough, so a caller can ask for the size with a null buffer and call
// again.
VEL_API int VelRenderTestSpriteCount() { return static_cast<int>(vel::render::Sprites().Count()); }

VEL_API void VelRenderSetThreads(int n) { vel::render::PoolSetThreads(n); }
VEL_API int VelRenderGetThreads() { return vel::render::PoolThreads(); }

VEL_API void VelRenderTestBlendRow(int impl, int mode, uint32_t* dst, const uint32_t* src, int n, uint32_t opacity) {
  if (dst == nullptr || src == nullptr || n <= 0 || mode < 3 || mode > 5 || opacity > 255) return;
  if (impl == 0)
    vel::render::BlendRowRef(mode, dst, src, n, opacity);
  else
    vel::render::BlendRow(mode, dst, src, n, opacity);
}

VEL_API int VelRenderTestPremultiplyRow(int impl, uint32_t* dst, const uint32_t* src, int n, uint32_t rgb) {
  // Refused arguments give 0, the same answer as a row that is not fully opaque.
  if (dst == nullptr || src == nullptr || n <= 0) return 0;
  return (impl == 0 ? vel::render::PremultiplyRowRef(dst, src, n, rgb) : vel::render::PremultiplyRow(dst, src, n, rgb)) ? 1 : 0;
}

VEL_API void VelRenderTestFilterRow(int impl, uint32_t filters, uint32_t* px, int n) {
  if (px == nullptr || n <= 0) return;
  if (impl == 0)
    vel::render::FilterRowRef(filters, px, n);
  else
    vel::render::FilterRow(filters, px, n);
}

VEL_API int VelImageTestDecode(const void* data, size_t size, const char* name, int* width, int* height,
                               uint32_t* pixels, size_t capacity) {
  // Null data with size 0 goes on to the decoder, which picks the status for empty input.
  if (data == nullptr && size != 0) return VEL_LOAD_BAD;
  vel::image::Image img;
  vel::image::ImageExtras ex;
  std::string base;
  vel::image::LoadStatus st = vel::image::LoadImageBytes(static_cast<const uint8_t*>(data), size, name ? name : "",
                                                         &img, &ex, &base);
  switch (st) {
    case vel::image::LoadStatus::kOk: break;
    case vel::image::LoadStatus::kMissing: return VEL_LOAD_MISSING;
    case vel::image::LoadStatus::kBad: return VEL_LOAD_BAD;
    case vel::image::LoadStatus::kBaseMissing: return VEL_LOAD_BASE_MISSING;
  }
  if (width) *width = img.width;
  if (height) *height = img.height;
  // Capacity counts pixels while memcpy counts bytes: a 2x2 image needs capacity 4 and copies 16
  // bytes. A smaller buffer is left untouched and the call still returns VEL_LOAD_OK.
  if (pixels && capacity >= img.pixels.size()) std::memcpy(pixels, img.pixels.data(), img.pixels.size() * 4);
  return VEL_LOAD_OK;
}

VEL_API size_t VelImageTestEncodePng(const uint32_t* argb, int width, int height, void* out, size_t capacity) {
  std::vector<uint8_t> png;
  if (!vel::image::EncodePng(argb, width, height, &png)) return 0;
  if (out && capacity >= png.size()) std::memcpy(out, png.data(), png.size());
  return png.size();
}

VEL_API size_t VelImageTestEncodeJpeg(const uint32_t* argb, int width, int height, int quality, void* out,
                                      size_t capacity) {
  if (argb == nullptr || !vel::image::SideOk(width, height)) return 0;
  tjhandle tj = tjInitCompress();
  if (tj == nullptr) return 0;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // An ARGB word lies in little-endian memory as B, G, R, A, hence TJPF_BGRA. With jpeg null,
  // TurboJPEG allocates the output itself, so it must be freed with tjFree.
  int rc = tjCompress2(tj, reinterpret_cast<const unsigned char*>(argb), width, width * 4, height, TJPF_BGRA, &jpeg,
                       &size, TJSAMP_444, quality, TJFLAG_ACCURATEDCT);
  // A failed compression becomes size 0 instead of an early return, so the buffer and the
  // compressor are still released below.
  size_t n = rc == 0 ? size : 0;
  if (n && out && capacity >= n) std::memcpy(out, jpeg, n);
  tjFree(jpeg);
  tjDestroy(tj);
  return n;
}
