#include "tools/demo_assets/demo_pictures.h"

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/byte_io.h"
#include "vel/image/krx_format.h"

namespace demo_assets {

namespace {

struct Picture {
  int w, h;
  std::vector<uint32_t> px;  // straight ARGB
  Picture(int w_, int h_) : w(w_), h(h_), px(static_cast<size_t>(w_) * h_, 0u) {}
  uint32_t& At(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
};

uint32_t Argb(int a, int r, int g, int b) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}

int Mix(int a, int b, double t) { return static_cast<int>(std::lround(a + (b - a) * t)); }

// Fills an ellipse (antialiased edge) with a straight colour, "over" what is there.
void Ellipse(Picture& p, double cx, double cy, double rx, double ry, uint32_t colour) {
  for (int y = static_cast<int>(cy - ry) - 1; y <= static_cast<int>(cy + ry) + 1; ++y) {
    if (y < 0 || y >= p.h) continue;
    for (int x = static_cast<int>(cx - rx) - 1; x <= static_cast<int>(cx + rx) + 1; ++x) {
      if (x < 0 || x >= p.w) continue;
      const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
      const double edge = (1.0 - std::sqrt(dx * dx + dy * dy)) * std::min(rx, ry);
      if (edge <= 0) continue;
      const double cover = std::min(1.0, edge) * ((colour >> 24) / 255.0);
      uint32_t& d = p.At(x, y);
      const double da = (d >> 24) / 255.0;
      const double oa = cover + da * (1 - cover);
      auto ch = [&](int shift) {
        const double s = (colour >> shift) & 0xFF, t = (d >> shift) & 0xFF;
        return oa > 0 ? static_cast<int>(std::lround((s * cover + t * da * (1 - cover)) / oa)) : 0;
      };
      d = Argb(static_cast<int>(std::lround(oa * 255)), ch(16), ch(8), ch(0));
    }
  }
}

bool EncodePng(const Picture& p, std::vector<uint8_t>* out) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(p.w);
  img.height = static_cast<png_uint_32>(p.h);
  img.format = PNG_FORMAT_BGRA;  // ARGB words are B,G,R,A bytes in memory
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, p.px.data(), 0, nullptr)) return false;
  out->resize(size);
  if (!png_image_write_to_memory(&img, out->data(), &size, 0, p.px.data(), 0, nullptr)) return false;
  out->resize(size);
  return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

bool WriteKrx(const std::string& path, const Picture& p, vel::krx::Header h, std::string* error) {
  std::vector<uint8_t> png;
  if (!EncodePng(p, &png)) {
    *error = "PNG encoding failed for " + path;
    return false;
  }
  platform::ByteWriter w;
  vel::krx::HeaderLayout(w, h);
  w.Bytes(png.data(), png.size());
  return WriteFile(path, w.Take(), error);
}

Picture TitleBackground() {
  Picture p(1280, 720);
  for (int y = 0; y < p.h; ++y) {
    const double t = y / 719.0;
    for (int x = 0; x < p.w; ++x) p.At(x, y) = Argb(255, Mix(40, 236, t), Mix(52, 170, t), Mix(110, 150, t));
  }
  Ellipse(p, 980, 520, 260, 260, Argb(255, 250, 214, 150));  // a low sun
  for (int i = 0; i < 5; ++i)  // hills
    Ellipse(p, 160 + i * 260.0, 760, 260, 150 + 20 * (i % 2), Argb(255, 44 + 8 * i, 70, 60));
  return p;
}

// The character's base picture; the smile is drawn separately as the difference image.
Picture Character() {
  Picture p(400, 600);
  Ellipse(p, 200, 470, 150, 200, Argb(255, 70, 90, 170));   // body
  Ellipse(p, 200, 200, 110, 125, Argb(255, 60, 40, 40));    // hair
  Ellipse(p, 200, 215, 92, 105, Argb(255, 250, 222, 200));  // face
  Ellipse(p, 165, 205, 11, 15, Argb(255, 40, 40, 60));      // eyes
  Ellipse(p, 235, 205, 11, 15, Argb(255, 40, 40, 60));
  Ellipse(p, 200, 262, 16, 5, Argb(255, 170, 80, 80));      // a straight mouth
  return p;
}

// The second expression: a patch over the mouth (skin, then a smile), placed at (160, 240).
Picture Smile() {
  Picture p(80, 48);
  Ellipse(p, 40, 24, 40, 24, Argb(255, 250, 222, 200));
  Ellipse(p, 40, 24, 24, 12, Argb(255, 190, 70, 80));
  Ellipse(p, 40, 18, 26, 9, Argb(255, 250, 222, 200));
  return p;
}

// The second background, for the mask transition: a night over the same hills.
Picture NightBackground() {
  Picture p(1280, 720);
  for (int y = 0; y < p.h; ++y) {
    const double t = y / 719.0;
    for (int x = 0; x < p.w; ++x) p.At(x, y) = Argb(255, Mix(10, 40, t), Mix(14, 30, t), Mix(40, 80, t));
  }
  Ellipse(p, 300, 170, 70, 70, Argb(255, 240, 240, 220));  // the moon
  for (int i = 0; i < 5; ++i)
    Ellipse(p, 160 + i * 260.0, 760, 260, 150 + 20 * (i % 2), Argb(255, 20 + 4 * i, 30, 40));
  return p;
}

// The mask rule: grey, bright on the left fading to dark on the right, so a reveal sweeps
// from left to right.
Picture WipeRule() {
  Picture p(1280, 720);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const int g = 255 - (x * 255 / 1279);
      p.At(x, y) = Argb(255, g, g, g);
    }
  return p;
}

}  // namespace

bool WritePictures(const std::string& dir, std::string* error) {
  std::vector<uint8_t> png;
  if (!EncodePng(TitleBackground(), &png)) {
    *error = "PNG encoding failed for bg_title";
    return false;
  }
  if (!WriteFile(dir + "/bg_title.png", png, error)) return false;
  for (const auto& [name, picture] : {std::pair{"bg_night", NightBackground()}, std::pair{"rule_wipe", WipeRule()}}) {
    png.clear();
    if (!EncodePng(picture, &png)) {
      *error = std::string("PNG encoding failed for ") + name;
      return false;
    }
    if (!WriteFile(dir + "/" + name + ".png", png, error)) return false;
  }

  vel::krx::Header base = vel::krx::DefaultHeader();
  base.width = 400;
  base.height = 600;
  base.origin_x = 440;  // centred on a 1280-wide screen, standing on its bottom edge
  base.origin_y = 120;
  if (!WriteKrx(dir + "/chara_a.krx", Character(), base, error)) return false;

  vel::krx::Header diff = base;
  diff.flags |= vel::krx::kFlagDifference;
  std::memcpy(diff.base_name, "chara_a", 7);
  diff.diff_x = 160;
  diff.diff_y = 240;
  return WriteKrx(dir + "/chara_a_smile.krx", Smile(), diff, error);
}

}  // namespace demo_assets
