// Image decoding for sprites: PNG, JPEG, TGA, BMP and our .krx container, from bytes in memory.
// Every decoder checks sizes against what it was given and refuses rather than guess.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vel::image {

// The largest side a sprite may have (matches VelSpriteCreate).
constexpr int kMaxSide = 8192;

// Straight ARGB pixels, 0xAARRGGBB words (B,G,R,A bytes), pitch = width, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// What a .krx header adds to a plain image (zero / defaults for other formats).
struct ImageExtras {
  bool has_krx = false;
  int origin_x = 0, origin_y = 0;  // initial sprite position
  int cell_w = 0, cell_h = 0;      // 0 = no cell grid
  int cell_count = 0;
  int ms_per_frame = 0;
  uint32_t colour = 0xFFFFFFFFu;
};

enum class Format { kUnknown, kPng, kJpeg, kTga, kBmp, kKrx };
// By content (magic bytes); TGA, which has none, is the fallback when the name ends in .tga.
Format Sniff(const uint8_t* data, size_t size, const std::string& name);

bool SideOk(int64_t w, int64_t h);

bool DecodePng(const uint8_t* data, size_t size, Image* out);
bool DecodeJpeg(const uint8_t* data, size_t size, Image* out);
bool DecodeTga(const uint8_t* data, size_t size, Image* out);
bool DecodeBmp(const uint8_t* data, size_t size, Image* out);

// Header only: the size (and for PNG/JPEG/TGA/BMP nothing else). false when bad.
bool PeekSize(Format f, const uint8_t* data, size_t size, int* w, int* h);

// Reads a whole file by name through the file family (search locations for relative names).
// Returns false when the file does not exist or cannot be read.
bool ReadImageFile(const std::string& cp932_path, std::vector<uint8_t>* out);

// Encodes straight ARGB pixels as PNG (tests, the krx tool's library use).
bool EncodePng(const uint32_t* argb, int w, int h, std::vector<uint8_t>* out);

}  // namespace vel::image

namespace vel::image {

enum class LoadStatus { kOk, kMissing, kBad, kBaseMissing };

// Decodes bytes of any supported format. path names the file (its extension picks TGA, and a
// .krx difference image looks its base up beside it). For kBaseMissing, *base_name gets the
// base's name as stored. depth guards against difference images that name each other.
LoadStatus LoadImageBytes(const uint8_t* data, size_t size, const std::string& path, Image* out,
                          ImageExtras* extras, std::string* base_name, int depth = 0);
// Reads the file (ReadImageFile) and decodes it.
LoadStatus LoadImageFile(const std::string& path, Image* out, ImageExtras* extras, std::string* base_name,
                         int depth = 0);
// The size from the header alone.
LoadStatus PeekImageFile(const std::string& path, int* w, int* h);

// .krx: the header, then the PNG stream (krx_format.h).
LoadStatus DecodeKrx(const uint8_t* data, size_t size, const std::string& path, Image* out, ImageExtras* extras,
                     std::string* base_name, int depth);
bool PeekKrx(const uint8_t* data, size_t size, int* w, int* h);

}  // namespace vel::image
