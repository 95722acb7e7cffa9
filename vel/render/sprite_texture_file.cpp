// A sprite's pixels to and from image files (the script's layer pictures).
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <vel/vel.h>
#include "platform/file_io.h"
#include "vel/image/image.h"

namespace {

// Larger files are no picture a sprite could hold.
constexpr size_t kMaxImageFile = size_t{512} << 20;

// In memory a little-endian 0xAARRGGBB pixel lies as B, G, R, A, which is what TJPF_BGRX reads.
// The alpha byte is ignored, so transparent pixels are saved with their stored colour.
bool EncodeJpeg(const uint32_t* argb, int w, int h, std::vector<uint8_t>* out) {
  tjhandle tj = tjInitCompress();
  if (tj == nullptr) return false;
  // Starting from null lets TurboJPEG allocate the buffer, which must go back through tjFree after
  // the bytes are copied out.
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const bool ok = tjCompress2(tj, reinterpret_cast<const unsigned char*>(argb), w, w * 4, h, TJPF_BGRX, &jpeg, &size,
                              TJSAMP_420, 90, TJFLAG_ACCURATEDCT) == 0;
  if (ok) out->assign(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(tj);
  return ok;
}

int SaveAs(VelHandle sprite, const char* path, bool png) {
  if (path == nullptr || *path == 0) return 0;
  int w = 0, h = 0;
  // The lock gives no pointer for movies or sprites without pixels, so those are not saved. Though
  // nothing is written, the lock and unlock still drop the remembered paint and touch the sprite,
  // so the next whole paint fills every pixel again.
  const uint32_t* px = VelSpriteLock(sprite, &w, &h);
  if (px == nullptr || w <= 0 || h <= 0) return 0;
  std::vector<uint8_t> bytes;
  const bool encoded = png ? vel::image::EncodePng(px, w, h, &bytes) : EncodeJpeg(px, w, h, &bytes);
  // Unlocked whether or not encoding worked, and before the file is written, since bytes holds its
  // own data.
  VelSpriteUnlock(sprite);
  return encoded && platform::AtomicFileWrite(path, bytes.data(), bytes.size()) ? 1 : 0;
}

}  // namespace

VEL_API int VelSpriteSaveTextureToFile(VelHandle sprite, const char* native_path) {
  return SaveAs(sprite, native_path, false);
}

VEL_API int VelSpriteSaveTextureToPngFile(VelHandle sprite, const char* native_path) {
  return SaveAs(sprite, native_path, true);
}

// Despite its name this reads the file into the sprite, whose own size never changes.
VEL_API int VelSpriteLoadTextureToFile(VelHandle sprite, const char* native_path) {
  if (native_path == nullptr || *native_path == 0 || VelSpriteGetWidth(sprite) <= 0) return 0;
  std::vector<uint8_t> bytes;
  if (!platform::FileReadAll(native_path, &bytes, kMaxImageFile) || bytes.empty()) return 0;
  // The header's size first: a picture larger than any sprite is refused before decoding.
  using namespace vel::image;
  const Format f = Sniff(bytes.data(), bytes.size(), native_path);
  if (f == Format::kUnknown) return 0;
  int pw = 0, ph = 0;
  if (!PeekSize(f, bytes.data(), bytes.size(), &pw, &ph) || !SideOk(pw, ph)) return 0;
  Image im;
  ImageExtras extras;
  std::string base;
  // Decoding finishes before the lock is taken, so a broken file leaves the sprite's pixels as
  // they were.
  if (LoadImageBytes(bytes.data(), bytes.size(), native_path, &im, &extras, &base) != LoadStatus::kOk) return 0;
  int w = 0, h = 0;
  uint32_t* px = VelSpriteLock(sprite, &w, &h);
  if (px == nullptr) return 0;
  if (im.width == w && im.height == h) {
    std::copy(im.pixels.begin(), im.pixels.end(), px);
  } else {
    VelDebugPrintf(16, 0, "texture load: %s is %dx%d, the sprite %dx%d; drawn at the top left, clipped", native_path,
                   im.width, im.height, w, h);
    // Cleared first, so no old pixels remain beside a smaller picture. A 120x50 picture in a
    // 100x80 sprite fills 100x50 and leaves the lower 30 rows transparent.
    std::fill_n(px, static_cast<size_t>(w) * h, 0u);
    const int cw = std::min(w, im.width), ch = std::min(h, im.height);
    for (int y = 0; y < ch; ++y)
      std::memcpy(px + static_cast<size_t>(y) * w, im.pixels.data() + static_cast<size_t>(y) * im.width,
                  static_cast<size_t>(cw) * 4);
  }
  VelSpriteUnlock(sprite);
  return 1;
}
