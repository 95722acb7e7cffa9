/*
 * Draws the button and slider sheets in memory, encodes each as a PNG behind a KRX header, and
 * assembles one looping animation. The drawing helpers work on a sheet of equal cells stacked
 * downwards, so a cell number selects a band of rows. Everything is drawn and assembled before the
 * first file is opened, and the writes then stop at the first failure.
 */
#include "tools/demo_assets/demo_btnprop.h"

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/byte_io.h"
#include "tools/ani/ani_asm.h"
#include "vel/image/krx_format.h"

namespace demo_assets {

namespace {

// n cells of w x h stacked downwards, straight ARGB.
struct Sheet {
  int w, h, n;
  std::vector<uint32_t> px;
  Sheet(int w_, int h_, int n_) : w(w_), h(h_), n(n_), px(static_cast<size_t>(w_) * h_ * n_, 0u) {}
  // The right and bottom edges are exclusive. Pixels are clipped to the cell, so a box cannot
  // spill into its neighbour, but the cell number itself is not checked and must be below n.
  void Box(int cell, int x0, int y0, int x1, int y1, uint32_t argb) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (x >= 0 && x < w && y >= 0 && y < h) px[(static_cast<size_t>(cell) * h + y) * w + x] = argb;
  }
  // A plate with a 2-pixel rim in a lighter tone.
  void Plate(int cell, uint32_t fill, uint32_t rim) {
    // The rim colour fills the whole cell first and the inner box then covers all but 2 pixels at
    // each edge, so the order matters.
    Box(cell, 0, 0, w, h, rim);
    Box(cell, 2, 2, w - 2, h - 2, fill);
  }
};

// Adds d to red, green and blue and keeps alpha. Without the clamp a sum could carry into the next
// channel: 0xD8 + 40 is 256, which becomes 255.
uint32_t Shade(uint32_t argb, int d) {
  auto ch = [&](int s) {
    int v = static_cast<int>((argb >> s) & 0xFF) + d;
    return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v) << s;
  };
  return (argb & 0xFF000000u) | ch(16) | ch(8) | ch(0);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
  // write.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) *error = "cannot write " + path;
  return ok;
}

bool WriteKrx(const std::string& path, const Sheet& s, std::string* error) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(s.w);
  img.height = static_cast<png_uint_32>(s.h * s.n);
  img.format = PNG_FORMAT_BGRA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call does the encoding.
  if (!png_image_write_to_memory(&img, nullptr, &size, 0, s.px.data(), 0, nullptr)) size = 0;
  std::vector<uint8_t> png(size);
  if (size == 0 || !png_image_write_to_memory(&img, png.data(), &size, 0, s.px.data(), 0, nullptr)) {
    *error = "PNG encoding failed for " + path;
    return false;
  }
  png.resize(size);
  vel::krx::Header h = vel::krx::DefaultHeader();
  // Width and height describe the whole stack, the cell fields one cell: the toggle's six 96 x 40
  // cells give a 96 x 240 picture. The fields are 16 bits wide, so a stack must stay below 65536
  // rows.
  h.width = static_cast<uint16_t>(s.w);
  h.height = static_cast<uint16_t>(s.h * s.n);
  h.cell_w = static_cast<uint16_t>(s.w);
  h.cell_h = static_cast<uint16_t>(s.h);
  h.cell_count = static_cast<uint16_t>(s.n);
  platform::ByteWriter w;
  vel::krx::HeaderLayout(w, h);
  w.Bytes(png.data(), png.size());
  return WriteFile(path, w.Take(), error);
}

// Cells normal, hover (lighter), pressed (darker); with `lit`, three more in the lit colour.
Sheet Button(int w, int h, uint32_t colour, uint32_t lit, bool with_lit) {
  Sheet s(w, h, with_lit ? 6 : 3);
  const int shade[3] = {0, 40, -40};
  // A lit cell sits three after its plain one, so the pressed lit plate is cell 5. Without
  // with_lit the lit colour is not used.
  for (int i = 0; i < 3; ++i) {
    s.Plate(i, Shade(colour, shade[i]), Shade(colour, shade[i] + 70));
    if (with_lit) s.Plate(3 + i, Shade(lit, shade[i]), Shade(lit, shade[i] + 60));
  }
  return s;
}

}  // namespace

bool WriteBtnpropPictures(const std::string& dir, std::string* error) {
  Sheet knob = Button(28, 40, 0xFFD8DCE8u, 0, false);
  for (int i = 0; i < 3; ++i) knob.Box(i, 12, 8, 16, 32, 0xFF505870u);  // a grip line
  Sheet track(428, 12, 1);
  track.Plate(0, 0xFF303848u, 0xFF6070A0u);
  Sheet toggle = Button(96, 40, 0xFF404858u, 0xFF40B070u, true);
  Sheet skip = Button(72, 28, 0xFF384050u, 0xFFE09030u, true);
  Sheet autob = Button(72, 28, 0xFF384050u, 0xFF3090E0u, true);
  Sheet settings = Button(240, 64, 0xFF405070u, 0, false);
  for (int i = 0; i < 3; ++i)  // three slider lines
    for (int k = 0; k < 3; ++k) {
      settings.Box(i, 84, 18 + k * 12, 156, 21 + k * 12, 0xFFE8ECF4u);
      // The handle overlaps its line and so is drawn after it. For k = 1 the line covers rows 30
      // to 32 and the handle rows 27 to 35, from x = 118 to 125.
      settings.Box(i, 96 + k * 22, 15 + k * 12, 104 + k * 22, 24 + k * 12, 0xFFF0D060u);
    }
  Sheet back = Button(160, 48, 0xFF604050u, 0, false);
  for (int i = 0; i < 3; ++i)  // a left arrow
    for (int k = 0; k < 12; ++k) back.Box(i, 62 + k, 24 - k, 64 + k, 25 + k, 0xFFF0E8E8u);
  std::vector<uint8_t> bounce;
  // The two moves cancel out, so each round ends where it began; the waits add up to 860 ms.
  if (!ani::Assemble("loop: move 0 -10 0 180\nwait 180\nmove 0 10 0 180\nwait 180\nwait 500\njump loop\n", &bounce,
                     error)) {
    *error = "btnprop_bounce.ani: " + *error;
    return false;
  }
  return WriteKrx(dir + "/btnprop_knob.krx", knob, error) && WriteKrx(dir + "/btnprop_track.krx", track, error) &&
         WriteKrx(dir + "/btnprop_toggle.krx", toggle, error) && WriteKrx(dir + "/btnprop_skip.krx", skip, error) &&
         WriteKrx(dir + "/btnprop_auto.krx", autob, error) && WriteKrx(dir + "/btnprop_back.krx", back, error) &&
         WriteKrx(dir + "/btnprop_settings.krx", settings, error) &&
         WriteFile(dir + "/btnprop_bounce.ani", bounce, error);
}

}  // namespace demo_assets
