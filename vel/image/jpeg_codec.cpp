// JPEG through TurboJPEG, decoded straight into BGRA (alpha 0xFF).
#include <turbojpeg.h>

#include "vel/image/image.h"

namespace vel::image {

namespace {
bool JpegHeader(tjhandle tj, const uint8_t* data, size_t size, int* w, int* h) {
  int sub = 0, cs = 0;
  if (size > 0xFFFFFFFFu) return false;
  if (tjDecompressHeader3(tj, data, static_cast<unsigned long>(size), w, h, &sub, &cs) != 0) return false;
  return SideOk(*w, *h);
}

// Huffman-coded JPEG needs at least a bit for each 8 x 8 block of a component (a
// progressive DC scan of a flat grey picture), about 512 pixels a byte; twice that is the
// most a file may claim before its picture (and the decoder's own buffers) is allocated.
// An arithmetic-coded flat picture could pack tighter; one that large is refused.
constexpr uint64_t kJpegPixelsPerByte = 1024;

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, Image* out) {
  tjhandle tj = tjInitDecompress();
  if (tj == nullptr) return false;
  int w = 0, h = 0;
  bool ok = JpegHeader(tj, data, size, &w, &h) &&
            static_cast<uint64_t>(w) * static_cast<uint64_t>(h) <= static_cast<uint64_t>(size) * kJpegPixelsPerByte;
  Image im;
  if (ok) {
    im.width = w;
    im.height = h;
    im.pixels.resize(static_cast<size_t>(w) * h);
    ok = tjDecompress2(tj, data, static_cast<unsigned long>(size), reinterpret_cast<unsigned char*>(im.pixels.data()),
                       w, w * 4, h, TJPF_BGRA, TJFLAG_ACCURATEDCT) == 0;
  }
  tjDestroy(tj);
  if (ok) *out = std::move(im);
  return ok;
}

bool PeekJpeg(const uint8_t* data, size_t size, int* w, int* h) {
  tjhandle tj = tjInitDecompress();
  if (tj == nullptr) return false;
  bool ok = JpegHeader(tj, data, size, w, h);
  tjDestroy(tj);
  return ok;
}

}  // namespace vel::image
