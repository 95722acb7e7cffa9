// Small image files built in memory for the loader and decoder tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "vel/image/krx_format.h"
#include "vel/render/render_control.h"

namespace graphics_test {

inline std::vector<uint8_t> Png(int w, int h, uint32_t argb) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, argb);
  std::vector<uint8_t> out(VelImageTestEncodePng(px.data(), w, h, nullptr, 0));
  VelImageTestEncodePng(px.data(), w, h, out.data(), out.size());
  return out;
}

// An uncompressed TGA: rows as given (bytes per pixel from depth), bottom row first in the file.
inline std::vector<uint8_t> Tga(int w, int h, int depth, const std::vector<uint8_t>& rows, int type = -1,
                                uint8_t map_type = 0) {
  platform::ByteWriter o;
  o.U8(0);
  o.U8(map_type);
  o.U8(static_cast<uint8_t>(type >= 0 ? type : depth == 8 ? 3 : 2));
  o.Zeros(9);
  o.U16(static_cast<uint16_t>(w));
  o.U16(static_cast<uint16_t>(h));
  o.U8(static_cast<uint8_t>(depth));
  o.U8(0);
  o.Bytes(rows.data(), rows.size());
  return o.Take();
}

inline std::vector<uint8_t> SolidTga(int w, int h, uint8_t grey) {
  return Tga(w, h, 8, std::vector<uint8_t>(static_cast<size_t>(w) * h, grey));
}

// A BMP with a 40-byte header; rows as given (already padded), bottom row first.
inline std::vector<uint8_t> Bmp(int w, int h, int depth, const std::vector<uint8_t>& rows,
                                const std::vector<uint32_t>& palette = {}) {
  platform::ByteWriter o;
  const uint32_t data_at = 54 + static_cast<uint32_t>(palette.size()) * 4;
  o.U8('B');
  o.U8('M');
  o.U32(data_at + static_cast<uint32_t>(rows.size()));
  o.U32(0);
  o.U32(data_at);
  o.U32(40);
  o.I32(w);
  o.I32(h);
  o.U16(1);
  o.U16(static_cast<uint16_t>(depth));
  o.U32(0);
  o.U32(static_cast<uint32_t>(rows.size()));
  o.U32(0);
  o.U32(0);
  o.U32(static_cast<uint32_t>(palette.size()));
  o.U32(0);
  for (uint32_t p : palette) o.U32(p);
  o.Bytes(rows.data(), rows.size());
  return o.Take();
}

// A .krx: a whole picture with an origin, or a difference image over `base`.
inline std::vector<uint8_t> Krx(int w, int h, uint32_t argb, const char* base = nullptr, int ox = 0, int oy = 0) {
  vel::krx::Header hd = vel::krx::DefaultHeader();
  hd.width = static_cast<uint16_t>(w);
  hd.height = static_cast<uint16_t>(h);
  hd.origin_x = static_cast<uint16_t>(ox);
  hd.origin_y = static_cast<uint16_t>(oy);
  if (base) {
    hd.flags |= vel::krx::kFlagDifference;
    std::memcpy(hd.base_name, base, std::strlen(base));
  }
  platform::ByteWriter o;
  vel::krx::HeaderLayout(o, hd);
  std::vector<uint8_t> png = Png(base ? 1 : w, base ? 1 : h, argb);
  o.Bytes(png.data(), png.size());
  return o.Take();
}

}  // namespace graphics_test
