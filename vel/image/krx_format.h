// The .krx header layout (see KRX.md), shared by the loader and tools/krx. Header-only so the
// converter can use it without linking libvel.
#pragma once

#include <cstdint>
#include <cstring>

namespace vel::krx {

constexpr char kMagic[4] = {'K', 'R', 'X', '3'};
constexpr uint16_t kVersion = 1;
constexpr uint16_t kHeaderSize = 66;  // of version 1; readers skip to the stored header size
constexpr uint16_t kFlagDifference = 0x1;
constexpr size_t kBaseNameSize = 32;
constexpr size_t kBaseNameOffset = 14;

struct Header {
  uint8_t magic[4];
  uint16_t version;
  uint16_t flags;
  uint16_t width, height;       // the finished picture (a difference image: its base's size)
  uint16_t header_size;         // where the PNG stream starts
  char base_name[kBaseNameSize];  // "" = none; the base of a difference image
  uint16_t origin_x, origin_y;  // signed: the sprite's initial position
  uint16_t cell_w, cell_h;      // 0 = the whole picture is one cell
  uint16_t cell_count;
  uint16_t ms_per_frame;
  uint32_t colour;              // initial colour modulator; 0 = none (0xFFFFFFFF)
  uint16_t diff_x, diff_y;      // signed: where a difference image goes on its base
};

// One layout for reading and writing (ByteReader / ByteWriter of platform/byte_io.h).
template <class IO, class H>
void HeaderLayout(IO& io, H& h) {
  io.Field(h.magic, 4);
  io.Field(h.version);
  io.Field(h.flags);
  io.Field(h.width);
  io.Field(h.height);
  io.Field(h.header_size);
  io.Field(h.base_name, kBaseNameSize);
  io.Field(h.origin_x);
  io.Field(h.origin_y);
  io.Field(h.cell_w);
  io.Field(h.cell_h);
  io.Field(h.cell_count);
  io.Field(h.ms_per_frame);
  io.Field(h.colour);
  io.Field(h.diff_x);
  io.Field(h.diff_y);
}

inline Header DefaultHeader() {
  Header h{};
  std::memcpy(h.magic, kMagic, 4);
  h.version = kVersion;
  h.header_size = kHeaderSize;
  h.colour = 0xFFFFFFFFu;
  return h;
}

inline int Signed16(uint16_t v) { return static_cast<int16_t>(v); }

}  // namespace vel::krx
