// Writes a composed frame as PNG (VEL_SHOTS screenshots and tests).
#include <png.h>

#include <cstdio>
#include <vector>

#include "vel/core/internal.h"

namespace vel {

// Encodes a frame's 32-bit pixels as an 8-bit RGB PNG, one converted row at a time. An empty frame
// is refused before the file is opened, so an existing file is not truncated for it.
bool WriteFramePng(const std::string& path, const FrameBuffer& frame) {
  if (frame.width <= 0 || frame.height <= 0 || frame.pixels.empty()) return false;
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  std::vector<png_byte> row(static_cast<size_t>(frame.width) * 3);
  // libpng reports errors by jumping back here. row is built before this point, so the jump skips
  // no constructor and the return frees it.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    return false;
  }
  png_init_io(png, fp);
  png_set_IHDR(png, info, frame.width, frame.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_write_info(png, info);
  for (int y = 0; y < frame.height; ++y) {
    const uint32_t* src = frame.pixels.data() + static_cast<size_t>(y) * frame.width;
    for (int x = 0; x < frame.width; ++x) {
      // The top byte is dropped: 0x00112233 is stored as 11 22 33.
      row[x * 3 + 0] = static_cast<png_byte>(src[x] >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(src[x]);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Closing flushes buffered bytes, so a full disk may show only here.
  return std::fclose(fp) == 0;
}

}  // namespace vel
