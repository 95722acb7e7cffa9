#include "tools/demo_assets/demo_pictures.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <tuple>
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

// Fills an axis-aligned rectangle with rounded corners (radius r, antialiased), "over".
void RoundRect(Picture& p, double x0, double y0, double x1, double y1, double r, uint32_t colour) {
  for (int y = static_cast<int>(y0); y < static_cast<int>(std::ceil(y1)); ++y) {
    if (y < 0 || y >= p.h) continue;
    for (int x = static_cast<int>(x0); x < static_cast<int>(std::ceil(x1)); ++x) {
      if (x < 0 || x >= p.w) continue;
      const double px = x + 0.5, py = y + 0.5;
      const double dx = std::max({x0 + r - px, 0.0, px - (x1 - r)});
      const double dy = std::max({y0 + r - py, 0.0, py - (y1 - r)});
      const double inside = r > 0 ? r - std::sqrt(dx * dx + dy * dy) : std::min({px - x0, x1 - px, py - y0, y1 - py});
      if (inside <= 0) continue;
      const double cover = std::min(1.0, inside) * ((colour >> 24) / 255.0);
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

void VerticalGradient(Picture& p, int top_r, int top_g, int top_b, int bottom_r, int bottom_g, int bottom_b) {
  for (int y = 0; y < p.h; ++y) {
    const double t = y / static_cast<double>(p.h - 1);
    const uint32_t c = Argb(255, Mix(top_r, bottom_r, t), Mix(top_g, bottom_g, t), Mix(top_b, bottom_b, t));
    for (int x = 0; x < p.w; ++x) p.At(x, y) = c;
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

// Scene 1: a clear morning over green hills, clouds and a tree by a path.
Picture DayBackground() {
  Picture p(1280, 720);
  VerticalGradient(p, 90, 150, 230, 200, 228, 250);
  for (const auto& [cx, cy, s] : {std::tuple{220.0, 140.0, 1.0}, {760.0, 90.0, 1.3}, {1080.0, 190.0, 0.8}})
    for (int k = 0; k < 4; ++k)
      Ellipse(p, cx + (k - 1.5) * 55 * s, cy + (k % 2) * 12 * s, 70 * s, 38 * s, Argb(235, 255, 255, 255));
  for (int i = 0; i < 5; ++i)
    Ellipse(p, 160 + i * 260.0, 780, 280, 190 + 25 * (i % 2), Argb(255, 90 + 10 * i, 160 - 6 * i, 80));
  // The path winds down to the front edge.
  for (int y = 560; y < 720; ++y) {
    const double t = (y - 560) / 160.0;
    RoundRect(p, 600 - 40 - 200 * t, y, 600 + 40 + 200 * t, y + 1, 0, Argb(255, 214, 190, 140));
  }
  RoundRect(p, 1010, 300, 1040, 600, 6, Argb(255, 110, 76, 50));  // trunk
  Ellipse(p, 1025, 280, 120, 110, Argb(255, 60, 130, 70));
  Ellipse(p, 975, 320, 80, 70, Argb(255, 70, 145, 75));
  Ellipse(p, 1080, 330, 80, 70, Argb(255, 52, 118, 62));
  return p;
}

// Scene 2a: a café, warm wall, wooden floor, a window onto the sky, a table and a lamp.
Picture CafeBackground() {
  Picture p(1280, 720);
  VerticalGradient(p, 150, 100, 70, 220, 170, 120);
  for (int y = 520; y < 720; ++y)  // floor boards
    for (int x = 0; x < 1280; ++x) {
      const int board = (x + (y / 40) * 90) / 180;
      const int v = (board % 3) * 10 + ((y % 40) == 0 ? -30 : 0);
      p.At(x, y) = Argb(255, 120 + v, 80 + v, 50 + v);
    }
  RoundRect(p, 0, 505, 1280, 522, 0, Argb(255, 90, 60, 40));  // skirting
  RoundRect(p, 150, 110, 530, 400, 8, Argb(255, 90, 60, 40));  // window frame
  RoundRect(p, 166, 126, 514, 384, 4, Argb(255, 150, 200, 240));
  Ellipse(p, 300, 260, 90, 40, Argb(220, 255, 255, 255));
  RoundRect(p, 336, 126, 344, 384, 0, Argb(255, 90, 60, 40));
  RoundRect(p, 166, 251, 514, 259, 0, Argb(255, 90, 60, 40));
  Ellipse(p, 980, 120, 60, 34, Argb(255, 250, 230, 170));  // the lamp
  RoundRect(p, 976, 0, 984, 90, 0, Argb(255, 60, 40, 30));
  Ellipse(p, 980, 150, 220, 120, Argb(50, 255, 240, 200));
  RoundRect(p, 760, 470, 1200, 500, 6, Argb(255, 100, 64, 40));  // table
  RoundRect(p, 960, 500, 1000, 660, 4, Argb(255, 80, 52, 34));
  Ellipse(p, 880, 462, 36, 12, Argb(255, 250, 250, 245));  // two cups
  Ellipse(p, 1060, 462, 36, 12, Argb(255, 250, 250, 245));
  return p;
}

// The dissolve's rule: diagonal bands broken by a fine pattern, so the new scene appears in
// soft streaks from the top-left corner.
Picture DissolveRule() {
  Picture p(1280, 720);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const double d = (x + y * 1.2) / (1280 + 720 * 1.2);
      const double wave = 0.08 * std::sin(x * 0.05) * std::cos(y * 0.07);
      const int g = std::clamp(static_cast<int>(std::lround((d + wave) * 255)), 0, 255);
      p.At(x, y) = Argb(255, g, g, g);
    }
  return p;
}

// The message window's frame: a translucent plate with a light rim and a name plate above
// the text, 992 x 196 (the window is cut to this size).
Picture WindowFrame() {
  Picture p(992, 196);
  RoundRect(p, 0, 28, 992, 196, 18, Argb(200, 200, 220, 255));
  RoundRect(p, 3, 31, 989, 193, 15, Argb(255, 16, 24, 48));
  for (int y = 31; y < 193; ++y)  // a soft gradient inside, more opaque at the bottom
    for (int x = 0; x < 992; ++x) {
      uint32_t& d = p.At(x, y);
      if ((d & 0x00FFFFFF) != 0x00101830) continue;
      d = Argb(Mix(190, 225, (y - 31) / 162.0), 16, 24, 48);
    }
  RoundRect(p, 10, 0, 210, 40, 10, Argb(230, 60, 80, 140));  // the name plate
  RoundRect(p, 12, 2, 208, 38, 8, Argb(240, 30, 40, 80));
  return p;
}

// The second character: short dark hair, a green jacket; the second expression (surprise,
// an open mouth and raised brows) is a difference patch.
Picture CharacterB() {
  Picture p(400, 600);
  Ellipse(p, 200, 480, 160, 210, Argb(255, 50, 110, 80));    // jacket
  Ellipse(p, 200, 430, 50, 120, Argb(255, 230, 230, 220));   // shirt
  Ellipse(p, 200, 190, 112, 118, Argb(255, 30, 30, 40));     // hair
  Ellipse(p, 200, 220, 90, 100, Argb(255, 240, 208, 180));   // face
  Ellipse(p, 200, 132, 96, 40, Argb(255, 30, 30, 40));       // fringe
  Ellipse(p, 166, 210, 10, 13, Argb(255, 30, 30, 50));       // eyes
  Ellipse(p, 234, 210, 10, 13, Argb(255, 30, 30, 50));
  RoundRect(p, 150, 182, 182, 188, 3, Argb(255, 30, 30, 40));  // brows
  RoundRect(p, 218, 182, 250, 188, 3, Argb(255, 30, 30, 40));
  Ellipse(p, 200, 266, 18, 4, Argb(255, 160, 90, 80));        // mouth
  return p;
}

Picture SurpriseB() {
  Picture p(120, 110);  // placed at (140, 170): brows to mouth
  RoundRect(p, 0, 0, 120, 110, 0, Argb(255, 240, 208, 180));
  Ellipse(p, 26, 40, 10, 13, Argb(255, 30, 30, 50));
  Ellipse(p, 94, 40, 10, 13, Argb(255, 30, 30, 50));
  RoundRect(p, 10, 4, 42, 10, 3, Argb(255, 30, 30, 40));
  RoundRect(p, 78, 4, 110, 10, 3, Argb(255, 30, 30, 40));
  Ellipse(p, 60, 96, 12, 12, Argb(255, 120, 50, 50));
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
  for (const auto& [name, picture] :
       {std::pair{"bg_night", NightBackground()}, std::pair{"rule_wipe", WipeRule()}, std::pair{"bg_day", DayBackground()},
        std::pair{"bg_cafe", CafeBackground()}, std::pair{"rule001", DissolveRule()},
        std::pair{"window", WindowFrame()}}) {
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
  if (!WriteKrx(dir + "/chara_a_smile.krx", Smile(), diff, error)) return false;

  if (!WriteKrx(dir + "/chara_b.krx", CharacterB(), base, error)) return false;
  vel::krx::Header diff_b = base;
  diff_b.flags |= vel::krx::kFlagDifference;
  std::memcpy(diff_b.base_name, "chara_b", 7);
  diff_b.diff_x = 140;
  diff_b.diff_y = 170;
  return WriteKrx(dir + "/chara_b_surprised.krx", SurpriseB(), diff_b, error);
}

}  // namespace demo_assets
