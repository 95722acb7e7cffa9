// Test and benchmark controls of the render family (never included by engine code).
#pragma once

#include <cstddef>
#include <cstdint>

#include <vel/api.h>

// Caps the threads a draw may use; 0 = the machine's (at most 8), 1 = no splitting.
VEL_API void VelRenderSetThreads(int n);
VEL_API int VelRenderGetThreads();

// The compositor's own pixel loops, for checking the SSE2 versions against the scalar
// references. impl 0 = reference, 1 = production.
// dst (opaque) combined with premultiplied src at opacity; mode 3 subtract, 4 multiply, 5 screen.
VEL_API void VelRenderTestBlendRow(int impl, int mode, uint32_t* dst, const uint32_t* src, int n, uint32_t opacity);
// Straight -> premultiplied with the RGB modulator; returns 1 when all pixels are opaque.
VEL_API int VelRenderTestPremultiplyRow(int impl, uint32_t* dst, const uint32_t* src, int n, uint32_t rgb);
// Colour options (bit n = option n, 1..4) on straight pixels in place.
VEL_API void VelRenderTestFilterRow(int impl, uint32_t filters, uint32_t* px, int n);

// Sprites alive now, of every render target (leak checks).
VEL_API int VelRenderTestSpriteCount();

// Decodes bytes as VelSpriteLoad would (name picks TGA, which has no signature). Returns a
// VEL_LOAD_* code; on success *width, *height get the size and, when pixels is not null and
// capacity (in pixels) is enough, the straight ARGB pixels are copied out.
VEL_API int VelImageTestDecode(const void* data, size_t size, const char* name, int* width, int* height,
                               uint32_t* pixels, size_t capacity);

// Encodes straight ARGB pixels as PNG (fixtures are built by the tests). Returns the encoded
// size (0 on failure); the bytes are copied to out when capacity is enough.
VEL_API size_t VelImageTestEncodePng(const uint32_t* argb, int width, int height, void* out, size_t capacity);

// Encodes straight ARGB pixels as a JPEG of the given quality (alpha dropped), as above.
VEL_API size_t VelImageTestEncodeJpeg(const uint32_t* argb, int width, int height, int quality, void* out,
                                      size_t capacity);
