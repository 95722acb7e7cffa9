// In-memory BMP and TGA images decoded to 32-bit ARGB for the engine's own pixel work (masks).
#pragma once

#include <cstddef>
#include <cstdint>

struct ArgbImage {
  uint32_t dwWidth;
  uint32_t dwHeight;
  uint32_t* lpPixels;  // 0xAARRGGBB, top row first; C heap, freed with AdvImageFree
  uint32_t dwSize;     // width x height x 4
};

// "BM" first is a BMP, anything else a TGA. 1 decoded; 0 failed (out holds no pixels).
int AdvImageDecode(ArgbImage* out, const void* bytes, size_t size);
void AdvImageFree(ArgbImage* image);
