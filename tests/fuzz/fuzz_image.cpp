// Fuzz entry for the image decoders VEL runs on game files: TGA, BMP, PNG, JPEG and .krx (its
// header, its PNG stream, and difference images over the bases written beside the input).
// The first byte picks the file name, which decides TGA (it has no signature). No input may
// allocate more than a small multiple of its size plus the picture its data can fill.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/byte_io.h"
#include "tests/fuzz/alloc_watch.h"
#include "tests/fuzz/fuzz_folder.h"
#include "vel/image/krx_format.h"
#include "vel/render/render_control.h"

namespace {

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<uint8_t> Png(int w, int h, uint32_t argb) {
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, argb);
  std::vector<uint8_t> out(VelImageTestEncodePng(px.data(), w, h, nullptr, 0));
  VelImageTestEncodePng(px.data(), w, h, out.data(), out.size());
  return out;
}

std::vector<uint8_t> Krx(int w, int h, const char* base, const std::vector<uint8_t>& png) {
  vel::krx::Header hd = vel::krx::DefaultHeader();
  hd.width = static_cast<uint16_t>(w);
  hd.height = static_cast<uint16_t>(h);
  if (*base) hd.flags = vel::krx::kFlagDifference;
  std::strncpy(hd.base_name, base, vel::krx::kBaseNameSize - 1);
  platform::ByteWriter out;
  vel::krx::HeaderLayout(out, hd);
  out.Bytes(png.data(), png.size());
  return out.Take();
}

// The folder the inputs are named in, with the bases a difference image may name: "base"
// (.png, 16 x 16), "plain" (.krx, 16 x 16) and "diff" (.krx over base.png: a nested base).
const std::string& Folder() {
  static const std::string dir = [] {
    std::string d = fuzz_folder::Make("sorvane_fuzz_image_");
    Write(d + "/base.png", Png(16, 16, 0xFF336699));
    Write(d + "/plain.krx", Krx(16, 16, "", Png(16, 16, 0x80FFFFFF)));
    Write(d + "/diff.krx", Krx(16, 16, "base.png", Png(4, 4, 0xFFFF0000)));
    return d;
  }();
  return dir;
}

// The most pixels `size` bytes can describe: deflate reaches 1032 bytes a byte and a pixel
// can be one bit (PNG, .krx); a JPEG is held to 1024 pixels a byte; run-length TGA gives
// 128 pixels for a count byte and a grey one.
uint64_t FillablePixels(const uint8_t* d, size_t size) {
  if (size >= 4 && (d[0] == 0x89 || std::memcmp(d, "KRX3", 4) == 0)) return uint64_t{size} * 1032 * 8;
  if (size >= 2 && d[0] == 0xFF && d[1] == 0xD8) return uint64_t{size} * 1024;
  return uint64_t{size} * 64;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[3] = {"/fuzz.tga", "/fuzz.bmp", "/fuzz.krx"};
  static const std::string names[3] = {Folder() + kNames[0], Folder() + kNames[1], Folder() + kNames[2]};
  static std::vector<uint32_t> pixels(1 << 16);
  const std::string& name = names[data[0] % 3];
  int w = 0, h = 0;
  fuzz_alloc::Arm();
  VelImageTestDecode(data + 1, size - 1, name.c_str(), &w, &h, pixels.data(), pixels.size());
  // Two pictures at four bytes a pixel (a difference image and its base), and some room for
  // the bases beside the input and the decoders' own tables.
  fuzz_alloc::CheckAtMost(16 * size + 8 * FillablePixels(data + 1, size - 1) + (1u << 20), "fuzz_image", size);
  return 0;
}
